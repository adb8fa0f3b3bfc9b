#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/Files.h"

// Helpers of the screen tests that look at files: a folder's contents, and running a step as a user
// the file permissions hold for.
namespace screen_files {

// The uid and gid of "nobody" on Debian.
inline constexpr int kNobody = 65534;

// Every regular file below `dir` with its bytes.
inline std::map<std::filesystem::path, std::string> snapshot(const std::filesystem::path& dir) {
    std::map<std::filesystem::path, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[e.path()] = read_file(e.path());
    return out;
}

// Runs `body` as a user the file permissions apply to. Tests run as root, which writes into read-only
// folders regardless, so then a forked child gives root up and reports body's result as its exit
// status; its changes to the screen stay in the child, its changes to files are seen by everyone.
inline int as_unprivileged(const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return 254;
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(253);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 252;
    return WEXITSTATUS(status);
}

inline void chown_tree(const std::filesystem::path& dir, uid_t uid) {
    ASSERT_EQ(::chown(dir.c_str(), uid, uid), 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        ASSERT_EQ(::chown(e.path().c_str(), uid, uid), 0);
}

}  // namespace screen_files
