#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mapdata/SetLayerMember.h"
#include "platform/Files.h"

// The layer files a save may write, read and checked for the writer's layout ahead of the save, a
// little at a time. A term-creator save rewrites files of up to 30 MB inside one frame; reading and
// checking them there would stall the game for several frames, while spread over the frames in which
// the player draws it costs about a millisecond in each. The save then takes a prepared text only if
// its file still has the identity it was read with, and reads the file itself otherwise.
class SavePreparation {
 public:
    struct Prepared {
        std::filesystem::path path;
        std::string text;
        std::optional<FileIdentity> identity;  // of the file the text was read from
        IndentedLayoutScan scan;
        bool complete = false;  // read whole and scanned
    };

    explicit SavePreparation(std::vector<std::filesystem::path> files);

    // Reads and scans on for about `budget` bytes, the files in the order given. A file that cannot
    // be read is passed over: the save meets it again and says why. Returns true once every file is
    // complete.
    bool step(std::size_t budget);
    bool done() const { return current_ >= files_.size(); }

    // The complete preparation of `path` when the file still has its identity (`now`, taken by the
    // caller just before); nullptr otherwise.
    const Prepared* find(const std::filesystem::path& path, const std::optional<FileIdentity>& now) const;

    // The file was replaced: prepare it again from the start.
    void forget(const std::filesystem::path& path);

 private:
    enum class ReadState { More, Done, Changed, Unreadable };
    ReadState read_some(Prepared& file, std::size_t& budget);

    std::vector<Prepared> files_;
    std::size_t current_ = 0;  // the first file not complete
    int fd_ = -1;              // open while files_[current_] is being read
    std::optional<FileIdentity> opened_identity_;

 public:
    ~SavePreparation();
    SavePreparation(const SavePreparation&) = delete;
    SavePreparation& operator=(const SavePreparation&) = delete;
};

// Why a file of a save could not be read or written, in Czech words for the screen: the reasons a
// player can act on (a full disk, a read-only folder, a folder where the file should be) by name,
// any other as the system words it. `writing` tells a missing permission to write from one to read.
std::string file_error_words(const std::exception& error, bool writing);
