#pragma once

#include <string_view>

#include "mapdata/MapData.h"
#include "platform/ResourcePath.h"

// Reads the layer files of one detail level ("maps/<directory>/<file>" below `root`) whose flags are
// set in `changes` (file-name order: cities, custom_polygons, lakes, polygons, rivers) and replaces
// those tables of `out`; tables of unset flags stay as they are. Returns `out`.
//
// All or nothing: every flagged file is read into fresh tables first and only then moved into `out`,
// so a missing or malformed file (FileError or DataError, naming the file) leaves `out` exactly as it
// was, and a reload after the term creator never shows a level half old and half new.
MapData& load_data(const ResourceRoot& root, std::string_view directory, const ChangeMask& changes,
                   MapData& out);

// A fresh level with all five files.
MapData load_data(const ResourceRoot& root, std::string_view directory);

// Whether the game draws the level of this folder thinned (rank_for_thinning after each load): the
// medium level, whose points suit its finest scale, twelve times its coarsest, and the high level,
// which the term creator shows from scale 60.
bool drawn_thinned(std::string_view directory);

// A level as the game holds it: load_data, then, where the game draws the level thinned, the ranks
// of the parts read anew.
MapData& load_level(const ResourceRoot& root, std::string_view directory, const ChangeMask& changes,
                    MapData& out);
MapData load_level(const ResourceRoot& root, std::string_view directory);
