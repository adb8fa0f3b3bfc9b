#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/LearningSet.h"
#include "mapdata/MapData.h"
#include "mapdata/TermCatalog.h"

// Everything the builder makes, ready to be written.
struct BuiltMaps {
    std::array<MapData, 3> levels;  // indexed as kLevelFolders: 0 Low, 1 Medium, 2 High
    TermCatalog catalog;
    std::vector<std::pair<std::string, LearningSet>> learning_sets;  // set name -> set
};

// Writes the maps folder: the three level folders with their five layer files (indented layout),
// "terms.json" and "learning_sets/" (one-line layout). `out_dir` must not exist yet or be empty, so a
// build never writes over a player's own sets and terms. Returns the size in bytes of every file
// written, by path relative to `out_dir`, in the order written. Throws FileError.
std::vector<std::pair<std::string, std::uintmax_t>> write_maps(const BuiltMaps& maps,
                                                               const std::filesystem::path& out_dir);
