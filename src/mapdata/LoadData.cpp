/*
 * Loads the chosen layers of one map folder into a MapData, and ranks them for thinned drawing
 * where the folder calls for it. The marked files are sized, then all read into a temporary, and
 * only then moved into the caller's data, so a file that fails to read leaves that data as it was.
 * Layers not marked in the mask keep their contents.
 */
#include "mapdata/LoadData.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include "mapdata/LayerReader.h"

MapData& load_data(const ResourceRoot& root, std::string_view directory, const ChangeMask& changes,
                   MapData& out) {
    MapData fresh;
    LayerReader reader;
    // Runs parallel to the change mask, kMaskLayers and loaded_from: index i means the same layer
    // in all four, and places of unmarked layers stay empty.
    std::array<std::filesystem::path, kMaskLayers.size()> files;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!changes[i]) continue;
        files[i] = root.path("maps/" + std::string(directory) + "/" +
                             std::string(layer_file_name(kMaskLayers[i])));
        std::error_code error;  // a file that cannot be sized is reported when it is read
        const auto size = std::filesystem::file_size(files[i], error);
        if (!error) largest = std::max<std::size_t>(largest, size);
    }
    // Room for the largest file serves them all, since they are parsed one after another in the
    // same buffers.
    reader.reserve(largest);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!changes[i]) continue;
        LayerKey key = kMaskLayers[i];
        const auto& file = files[i];
        if (key == LayerKey::Points)
            fresh.points = reader.read_points(file, &fresh.loaded_from[i]);
        else
            *fresh.shapes(key) = reader.read_shapes(file, &fresh.loaded_from[i]);
    }
    // Separate from the reading loop because reads can throw; by now every marked layer has been
    // read.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!changes[i]) continue;
        LayerKey key = kMaskLayers[i];
        if (key == LayerKey::Points)
            out.points = std::move(fresh.points);
        else
            *out.shapes(key) = std::move(*fresh.shapes(key));
        out.loaded_from[i] = fresh.loaded_from[i];
    }
    // Set anew on every successful load, even when the mask marks nothing.
    out.generation = MapData::next_generation();
    return out;
}

MapData load_data(const ResourceRoot& root, std::string_view directory) {
    MapData out;
    load_data(root, directory, kAllFiles, out);
    return out;
}

// True for every folder but the first of kLevelFolders.
bool drawn_thinned(std::string_view directory) { return directory != kLevelFolders[0]; }

MapData& load_level(const ResourceRoot& root, std::string_view directory, const ChangeMask& changes,
                    MapData& out) {
    load_data(root, directory, changes, out);
    // Comes after the load because the ranking works on the merged data, newly read layers and
    // kept ones together.
    if (drawn_thinned(directory)) rank_for_thinning(out);
    return out;
}

MapData load_level(const ResourceRoot& root, std::string_view directory) {
    MapData out;
    load_level(root, directory, kAllFiles, out);
    return out;
}
