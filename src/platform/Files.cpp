#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

std::string read_file(const std::filesystem::path& path) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) throw FileError(describe(path, "cannot open", errno));
    std::string out;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(describe(path, "cannot read", errno));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    // A short fixed name, so any file name the folder can hold also has room for its temporary.
    std::string tmpl = (dir / ".tmp-XXXXXX").string();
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
