#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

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

namespace {

FileIdentity identity_of(const struct stat& st) {
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::int64_t>(st.st_size),
                        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                        static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return identity_of(st);
}

std::optional<FileIdentity> file_identity(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return identity_of(st);
}

namespace {

// What a file that is not a regular one is, for the message.
std::string_view kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "of an unknown kind";
}

// "4 MiB" for a whole number of mebibytes, else the bytes.
std::string describe_bound(std::size_t max_bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    if (max_bytes >= kMiB && max_bytes % kMiB == 0) return std::to_string(max_bytes / kMiB) + " MiB";
    return std::to_string(max_bytes) + " bytes";
}

FileError too_large(const std::filesystem::path& path, std::string_view size, std::size_t max_bytes) {
    return FileError(path.string() + ": too large: " + std::string(size) + " bytes, more than the " +
                     describe_bound(max_bytes) + " such a file may hold");
}

}  // namespace

OpenFile open_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                           std::optional<FileIdentity>* identity) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer, possibly for ever. For a regular
    // file the flag changes nothing, so it stays set for the reads that follow.
    OpenFile f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (f.fd() < 0) throw FileError(describe(path, "cannot open", errno));
    struct stat st;
    if (::fstat(f.fd(), &st) != 0) throw FileError(describe(path, "cannot read", errno));
    if (!S_ISREG(st.st_mode))
        throw FileError(path.string() + ": not a regular file (" + std::string(kind_of(st.st_mode)) + ")");
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes)
        throw too_large(path, std::to_string(st.st_size), max_bytes);
    if (identity) *identity = identity_of(st);
    return f;
}

std::string read_file(const std::filesystem::path& path, std::optional<FileIdentity>* identity,
                      std::size_t max_bytes) {
    std::optional<FileIdentity> opened;
    const OpenFile f = open_regular_file(path, max_bytes, &opened);
    // Straight into the string, sized from the file's length: a layer file of 30 MB read through a
    // small buffer would be copied twice and regrown a dozen times. The size is only a first guess
    // (the file may change while it is read); the loop reads whatever is there, up to one byte past
    // the bound, which tells a file that grew beyond it.
    std::string out;
    std::size_t used = 0;
    const std::size_t limit = max_bytes < std::numeric_limits<std::size_t>::max() ? max_bytes + 1 : max_bytes;
    if (opened->size > 0) out.resize(static_cast<std::size_t>(opened->size) + 1);
    for (;;) {
        if (used == out.size()) out.resize(std::min(std::max<std::size_t>(out.size() * 2, 1 << 16), limit));
        if (used == out.size()) throw too_large(path, "at least " + std::to_string(used), max_bytes);
        ssize_t n = ::read(f.fd(), out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(describe(path, "cannot read", errno));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    out.resize(used);
    // Taken after the read: a file that grew or changed meanwhile then shows an identity that a later
    // look at the same state matches, and any change after it shows as a different one.
    if (identity) *identity = file_identity(f.fd());
    return out;
}

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    AtomicWriteBatch batch;
    batch.add(path, {bytes});
    batch.commit();
}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

AtomicWriteBatch::~AtomicWriteBatch() { remove_temporaries(); }

void AtomicWriteBatch::add(const std::filesystem::path& path, std::vector<std::string_view> pieces) {
    entries_.push_back(Entry{path, std::move(pieces), {}, -1});
}

void AtomicWriteBatch::remove_temporaries() {
    for (Entry& e : entries_) {
        if (e.fd >= 0) ::close(e.fd);
        e.fd = -1;
        if (e.temporary.empty()) continue;
        ::unlink(e.temporary.c_str());
        e.temporary.clear();
    }
}

void AtomicWriteBatch::write_temporary(Entry& entry) {
    std::filesystem::path dir = entry.path.parent_path();
    if (dir.empty()) dir = ".";
    std::string tmpl =
        (dir / (std::string(kTemporaryPrefix) + std::string(kTemporaryRandomLength, 'X'))).string();
    entry.fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (entry.fd < 0) throw FileError(describe(entry.path, "cannot create a temporary file for", errno));
    entry.temporary = tmpl;
    auto fail = [&](std::string_view what) { throw FileError(describe(entry.path, what, errno)); };
    for (std::string_view piece : entry.pieces) {
        const char* p = piece.data();
        std::size_t left = piece.size();
        while (left > 0) {
            ssize_t n = ::write(entry.fd, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("cannot write");
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // mkstemp makes the file 0600; data files are meant to be readable like any other.
    if (::fchmod(entry.fd, 0644) != 0) fail("cannot set permissions of");
    // Start the disk writing now: the flush before the renames then mostly waits for writes already
    // under way while the next file was being written. Only a hint; where it is not supported, the
    // flush does it all.
    ::sync_file_range(entry.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void AtomicWriteBatch::commit() {
    replaced_ = 0;
    std::vector<std::filesystem::path> dirs;
    for (const Entry& e : entries_) {
        std::filesystem::path dir = e.path.parent_path();
        if (dir.empty()) dir = ".";
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
    }
    try {
        // First, so that on a full disk the space of old leftovers goes to these writes.
        for (const auto& dir : dirs) remove_stale_temporaries(dir);
        for (Entry& e : entries_) write_temporary(e);
        // Every content is on disk before any target is replaced: a crash or a failure up to here
        // leaves every target old. Each file is flushed through the descriptor it was written by, so
        // a disk error met by the early writing is reported here.
        for (Entry& e : entries_) {
            if (::fsync(e.fd) != 0) throw FileError(describe(e.path, "cannot flush", errno));
            const int fd = e.fd;
            e.fd = -1;
            if (::close(fd) != 0) throw FileError(describe(e.path, "cannot close", errno));
        }
        for (Entry& e : entries_) {
            // Held, so that freeing the old file's space is not part of the rename (a missing target,
            // or one we may not read, is simply replaced).
            OpenFile old(::open(e.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            if (::rename(e.temporary.c_str(), e.path.c_str()) != 0)
                throw FileError(describe(e.path, "cannot replace", errno));
            if (old.fd() >= 0) replaced_files_.push_back(std::move(old));
            e.temporary.clear();
            ++replaced_;
        }
    } catch (const FileError&) {
        remove_temporaries();
        throw;
    }
    // Make the renames themselves durable; a failure here no longer risks any content.
    for (const auto& dir : dirs) {
        Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (d.fd >= 0) ::fsync(d.fd);
    }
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
