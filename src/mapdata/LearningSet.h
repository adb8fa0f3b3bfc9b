#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "mapdata/ItemSet.h"
#include "mapdata/JsonValue.h"

// A quiz set: its region, shown in the menu, and the terms it asks. The set's name is its file name
// less ".json" and is not stored inside.
struct LearningSet {
    std::string continent;  // "Continent" in the file
    ItemSet items;

    bool operator==(const LearningSet&) const = default;
};

// Throws DataError naming `source` when the value is not an object with a text "Continent" and an
// "items" object of layer keys mapped to arrays of texts. Other members are ignored. A member or a layer
// key given twice counts as written last (a key keeps its first place).
LearningSet learning_set_from_json(const json::Value& value, std::string_view source);
// The largest quiz-set file read, in bytes. A set of every term of the shipped map would take some
// 200 kB; the sets made by hand hold tens of names.
inline constexpr std::size_t kMaxLearningSetBytes = std::size_t{4} << 20;

// Throws FileError or DataError naming the file; a file that is not a regular one (a named pipe, a
// link to a device), or larger than kMaxLearningSetBytes, is refused unread.
LearningSet read_learning_set(const std::filesystem::path& file);

// "Continent", then "items" with all five keys in the order "polygons", "blue_polygons", "points",
// "lines", "new_polygons"; a key the set lacks gets an empty array.
json::Value learning_set_to_json(const LearningSet& set);
// The one-line layout, replacing the file at once; a missing folder is created. Throws FileError.
void write_learning_set(const std::filesystem::path& file, const LearningSet& set);
