#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mapdata/JsonValue.h"
#include "mapdata/MapData.h"

// The catalogue of every term the set creator offers ("maps/terms.json"): layer key -> names, keys
// and names in file order (the creator lists its search hits in that order). A file written by an
// older game may list a name twice; the term creator appends a name only where it is not listed yet.
//
// Keys are kept as written. A key that is no layer key is carried along and written back untouched
// rather than refused: readers look up the keys they know, so a stray key harms nobody, and
// unknown_keys() lets a caller mention it.
class TermCatalog {
 public:
    using Names = std::vector<std::string>;
    using Entry = std::pair<std::string, Names>;

    std::vector<Entry> entries;

    // The largest catalogue read, in bytes. Every term of the shipped map takes some 150 kB; room for
    // a map hundreds of times richer, and still no more than a moment's reading.
    static constexpr std::size_t kMaxFileBytes = std::size_t{32} << 20;

    // Throws DataError naming `source` when the value is not an object of arrays of texts. A key given
    // twice keeps its first place and its last list (what a rewrite of such a file would give).
    static TermCatalog from_json(const json::Value& value, std::string_view source);
    // Throws FileError or DataError naming the file; a file that is not a regular one, or larger than
    // kMaxFileBytes, is refused unread.
    static TermCatalog read(const std::filesystem::path& file);

    json::Value to_json() const;
    // The one-line layout, replacing the file at once. Throws FileError.
    void write(const std::filesystem::path& file) const;

    // nullptr when the key is absent.
    const Names* find(LayerKey key) const;
    // Adds the name at the end of the key's list, the key at the end of the catalogue if absent.
    void append(LayerKey key, std::string name);
    // Whether the key's list holds the name.
    bool lists(LayerKey key, std::string_view name) const;
    // Whether any list, under any key, holds the name.
    bool lists(std::string_view name) const;
    // Keys as written that name no layer.
    std::vector<std::string> unknown_keys() const;

    bool operator==(const TermCatalog&) const = default;
};
