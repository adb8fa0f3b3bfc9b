#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

std::string describe(const std::filesystem::path& path, std::string_view what, int err) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

// RAII for a raw descriptor, so every early exit closes it.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A short fixed name, so any file name the folder can hold also has room for its temporary.
constexpr std::string_view kTemporaryPrefix = ".tmp-";
constexpr std::size_t kTemporaryRandomLength = 6;  // mkstemp's XXXXXX
// Older than this, a temporary is what a killed write left: no write takes that long.
constexpr std::time_t kStaleTemporarySeconds = 60 * 60;

// Best effort: a folder we cannot list or a file we cannot remove only means the leftover stays, and
// must not stop the write that follows.
void remove_stale_temporaries(const std::filesystem::path& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::time_t now = std::time(nullptr);
    while (dirent* e = ::readdir(d)) {
        if (!is_write_temporary(e->d_name)) continue;
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime >= kStaleTemporarySeconds) ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

}  // namespace

bool is_write_temporary(std::string_view file_name) {
    if (file_name.size() != kTemporaryPrefix.size() + kTemporaryRandomLength) return false;
    if (file_name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return false;
    for (char c : file_name.substr(kTemporaryPrefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string read_file(const std::filesystem::path& path) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) throw FileError(describe(path, "cannot open", errno));
    // Straight into the string, sized from the file's length: a layer file of 30 MB read through a
    // small buffer would be copied twice and regrown a dozen times. The size is only a first guess
    // (the file may change while it is read); the loop reads whatever is there.
    std::string out;
    struct stat st;
    std::size_t used = 0;
    if (::fstat(f.fd, &st) == 0 && st.st_size > 0) out.resize(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        if (used == out.size()) out.resize(std::max<std::size_t>(out.size() * 2, 1 << 16));
        ssize_t n = ::read(f.fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(describe(path, "cannot read", errno));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    out.resize(used);
    return out;
}

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    // First, so that on a full disk the space of old leftovers goes to this write.
    remove_stale_temporaries(dir);
    std::string tmpl =
        (dir / (std::string(kTemporaryPrefix) + std::string(kTemporaryRandomLength, 'X'))).string();
    Fd f{::mkstemp(tmpl.data())};
    if (f.fd < 0) throw FileError(describe(path, "cannot create a temporary file for", errno));
    auto fail = [&](std::string_view what) {
        int err = errno;
        ::unlink(tmpl.c_str());
        throw FileError(describe(path, what, err));
    };
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(f.fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // mkstemp makes the file 0600; data files are meant to be readable like any other.
    if (::fchmod(f.fd, 0644) != 0) fail("cannot set permissions of");
    if (::fsync(f.fd) != 0) fail("cannot flush");
    int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) fail("cannot close");
    if (::rename(tmpl.c_str(), path.c_str()) != 0) fail("cannot replace");
    // Make the rename itself durable; a failure here no longer risks the content.
    Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd >= 0) ::fsync(d.fd);
}

std::vector<std::string> list_directory(const std::filesystem::path& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) throw FileError(describe(dir, "cannot list", errno));
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(d);
    return names;
}
