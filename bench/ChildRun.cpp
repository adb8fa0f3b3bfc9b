/*
 * Runs a child program with its standard output on a pipe, stamps its lines as they arrive, then
 * collects its exit status. The lookups search the stored lines for the first one that carries a
 * key. Two helpers read /proc/self, for the path of the running program and for a field of its
 * status.
 */
#include "ChildRun.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The key must end the line or be followed by a space, so "points" finds "points 120" but not
// "points_high 80". The pointer refers into the given vector.
const ChildRun::Line* find_line(const std::vector<ChildRun::Line>& lines, std::string_view key) {
    for (const ChildRun::Line& line : lines) {
        std::string_view text = line.text;
        if (text.starts_with(key) && (text.size() == key.size() || text[key.size()] == ' ')) return &line;
    }
    return nullptr;
}

}  // namespace

ChildRun ChildRun::run(const std::vector<std::string>& argv) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order added: the write end has to become standard output before its
    // original descriptor is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    // Failure comes back as the return value, not through errno, hence strerror(error) below.
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent's write end is closed before reading, since read reports the end only when no
    // writer is left; kept open, it would block the loop for ever.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (error != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    }

    ChildRun result;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // One stamp per read: lines that come together share it, and a line split over two reads
        // gets the time its newline came.
        const double now = ms_between(start, Clock::now());
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            result.lines.push_back({now, pending.substr(0, end)});
            pending.erase(0, end + 1);
        }
    }
    // A last line without a newline still counts.
    if (!pending.empty()) result.lines.push_back({ms_between(start, Clock::now()), pending});
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.total_ms = ms_between(start, Clock::now());
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ChildRun::value(std::string_view key) const {
    const Line* line = find_line(lines, key);
    if (!line) throw std::runtime_error("the child reported no \"" + std::string(key) + "\"");
    // For "points 120" and key "points", substr(7) gives "120". A line of the key alone gives an
    // empty string, on which number() throws.
    return line->text.size() > key.size() ? line->text.substr(key.size() + 1) : std::string();
}

double ChildRun::number(std::string_view key) const { return std::stod(value(key)); }

double ChildRun::arrival_ms(std::string_view key) const {
    const Line* line = find_line(lines, key);
    if (!line) throw std::runtime_error("the child reported no \"" + std::string(key) + "\"");
    return line->ms_since_spawn;
}

std::string self_executable() {
    char path[4096];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw std::runtime_error("cannot find the running program's file");
    return std::string(path, static_cast<std::size_t>(n));
}

long status_kib(std::string_view field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    }
    throw std::runtime_error("no " + std::string(field) + " in /proc/self/status");
}
