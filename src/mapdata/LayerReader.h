#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "mapdata/MapData.h"
#include "platform/Files.h"

// Reads layer files straight into typed tables, with no general JSON value in between: the High
// level's polygons alone are some 70 MB, read at every start.
//
// Validated as it goes; a fault throws DataError naming the file, the position, the term and what is
// wrong. Members of records and parts that we do not know are skipped. Not checked here: short rings
// and lines (drawing skips them) and whether "bbox" matches "points" (the data builder's promise).
// A name that occurs twice in one file keeps the first one's place and the second one's record, as
// LayerTable::set does for any later write of an existing name.
//
// One reader keeps its parse buffers between files, so reading a level's five files allocates once.
class LayerReader {
 public:
    // The largest layer file read, in bytes (kMaxReadBytes): the High level's polygons take some 75 MB.
    // A larger file, or one that is not a regular file, is refused unread with a FileError.
    static constexpr std::size_t kMaxFileBytes = kMaxReadBytes;

    LayerReader();
    ~LayerReader();
    LayerReader(const LayerReader&) = delete;
    LayerReader& operator=(const LayerReader&) = delete;

    // The "points" layer (cities.json). Throws FileError or DataError. With `identity`, also the
    // identity of the file that was read (of these very bytes; nullopt if it could not be taken).
    PointTable read_points(const std::filesystem::path& file, std::optional<FileIdentity>* identity = nullptr);
    // Any other layer. Throws FileError or DataError.
    ShapeTable read_shapes(const std::filesystem::path& file, std::optional<FileIdentity>* identity = nullptr);

    // Makes room to parse a file of `bytes` bytes (a hint: too small a room only grows later). The
    // parse buffers are fresh memory, and on first use every page of them costs the kernel a fault:
    // growing them file by file pays again for the pages of each smaller file before.
    void reserve(std::size_t bytes);

    // The same from text already in memory; `source_name` goes into error messages.
    PointTable parse_points(std::string_view text, std::string_view source_name);
    ShapeTable parse_shapes(std::string_view text, std::string_view source_name);

 private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
