#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file could not be read, listed or written; what() names the file and the reason.
class FileError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
};

// Which file a path named when it was looked at, and in which state: the same identity later means
// the same bytes, unless another program rewrote the file in place within one tick of the file
// system's clock and kept its size. Good enough to skip re-checking a 30 MB file that a check has
// already passed; never a reason to skip reading a file that may have changed.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0, changed_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file the path names now; nullopt when it cannot be looked at.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);
// The identity of an open file.
std::optional<FileIdentity> file_identity(int fd);

// An open file descriptor, closed when this is dropped.
class OpenFile {
   public:
    OpenFile() = default;
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(OpenFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();
    int fd() const { return fd_; }

   private:
    int fd_ = -1;
};

// The most any reader takes from one file, in bytes: a layer file, the largest kind (the High
// level's polygons are some 75 MB). The readers of smaller kinds pass bounds of their own.
inline constexpr std::size_t kMaxReadBytes = std::size_t{512} << 20;

// Opens a file for reading, following links, and makes sure that it is a regular file of at most
// `max_bytes` bytes (as the file system gives its size now). Anything else is refused before a byte
// is read: a named pipe would hold the reader until some other program wrote into it, and a device
// such as /dev/zero never ends. Throws FileError naming the file ("cannot open <file>: <reason>",
// "<file>: not a regular file (...)", "<file>: too large: ..."). With `identity`, also the identity
// of the opened file.
OpenFile open_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                           std::optional<FileIdentity>* identity = nullptr);

// The whole file as bytes, refused as open_regular_file refuses it; reading stops at `max_bytes`,
// so a file that grows while it is read is refused too. Throws FileError. With `identity`, also the
// identity of the file that was read (taken from the open file, so it describes exactly these bytes).
std::string read_file(const std::filesystem::path& path, std::optional<FileIdentity>* identity = nullptr,
                      std::size_t max_bytes = kMaxReadBytes);

// Replaces the file's content all at once: the bytes go to a temporary file in the same folder,
// which is flushed to disk and then renamed over the target. A failure at any step (full disk,
// read-only folder) throws FileError and leaves the old file as it was, with no temporary left.
//
// A process killed part-way leaves its temporary behind (the target is then old or new, never
// half-written). Each write first removes the temporaries in its folder that are over an hour old:
// no write takes that long, and a younger one may belong to a write still under way in another game.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Several files replaced together, each as write_file_atomic replaces one. Every new content is
// written to its temporary and flushed before the first rename, so a failure while writing (a full
// disk, a read-only folder) leaves every target as it was and no temporary behind. The renames then
// go in the order the files were added; only a failing rename (which the checks before it make
// unlikely) can leave the earlier targets replaced and the later ones not.
//
// A file's content may be given in pieces, which are written one after the other: a 30 MB layer
// file with one member changed need not be put together in memory first. The pieces must stay valid
// until commit() returns. Disk writing of each file starts as soon as it is written, so the flushes
// of large files overlap with the writing of the next ones.
class AtomicWriteBatch {
   public:
    AtomicWriteBatch() = default;
    AtomicWriteBatch(const AtomicWriteBatch&) = delete;
    AtomicWriteBatch& operator=(const AtomicWriteBatch&) = delete;
    // Removes any temporary a failed commit() could not get to.
    ~AtomicWriteBatch();

    void add(const std::filesystem::path& path, std::vector<std::string_view> pieces);
    // Throws FileError naming the file that failed; replaced() then says how many targets (in the
    // order added) already hold their new content.
    void commit();
    std::size_t replaced() const { return replaced_; }
    // The files the renames replaced, in the order added, still open. The file system frees a file's
    // space when its last name and descriptor are gone, which for a 30 MB file takes it 15 to 40 ms;
    // held here, that happens when the caller drops these, not inside commit(). Dropped with the
    // batch unless taken.
    std::vector<OpenFile> take_replaced_files() { return std::move(replaced_files_); }

   private:
    struct Entry {
        std::filesystem::path path;
        std::vector<std::string_view> pieces;
        std::string temporary;  // empty until written, and again once renamed or removed
        int fd = -1;            // the temporary, open from its creation until it is flushed
    };
    void write_temporary(Entry& entry);
    void remove_temporaries();

    std::vector<Entry> entries_;
    std::size_t replaced_ = 0;
    std::vector<OpenFile> replaced_files_;
};

// Whether a folder entry is one of write_file_atomic's temporaries (".tmp-" and six letters or
// digits). Such a file may hold a whole copy of a data file, so whatever reads every file of a
// folder must pass over these.
bool is_write_temporary(std::string_view file_name);

// Names of the entries of a folder in the order the file system lists them (not sorted).
// Throws FileError.
std::vector<std::string> list_directory(const std::filesystem::path& dir);
