#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file could not be read, listed or written; what() names the file and the reason.
class FileError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
};

// The whole file as bytes. Throws FileError.
std::string read_file(const std::filesystem::path& path);

// Replaces the file's content all at once: the bytes go to a temporary file in the same folder,
// which is flushed to disk and then renamed over the target. A failure at any step (full disk,
// read-only folder) throws FileError and leaves the old file as it was, with no temporary left.
//
// A process killed part-way leaves its temporary behind (the target is then old or new, never
// half-written). Each write first removes the temporaries in its folder that are over an hour old:
// no write takes that long, and a younger one may belong to a write still under way in another game.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Whether a folder entry is one of write_file_atomic's temporaries (".tmp-" and six letters or
// digits). Such a file may hold a whole copy of a data file, so whatever reads every file of a
// folder must pass over these.
bool is_write_temporary(std::string_view file_name);

// Names of the entries of a folder in the order the file system lists them (not sorted).
// Throws FileError.
std::vector<std::string> list_directory(const std::filesystem::path& dir);
