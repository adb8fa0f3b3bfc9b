/*
 * Turns a finished set of maps into files in one output folder. A single helper makes the parent
 * folder, writes the bytes and records path and size, so the returned list follows the order of
 * writing. The level folders come first, then the term catalogue, then the learning sets.
 */
#include "BuiltMaps.h"

#include "LayerJson.h"
#include "mapdata/JsonWriter.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

std::vector<std::pair<std::string, std::uintmax_t>> write_maps(const BuiltMaps& maps,
                                                               const fs::path& out_dir) {
    std::error_code ec;
    // A failed is_empty returns false, so a folder that cannot be inspected is refused as well.
    if (fs::exists(out_dir, ec) && !fs::is_empty(out_dir, ec))
        throw FileError(out_dir.string() + ": exists and is not empty; the builder writes only a new folder");
    std::vector<std::pair<std::string, std::uintmax_t>> written;
    auto put = [&](const std::string& relative, const std::string& bytes) {
        fs::path file = out_dir / relative;
        fs::create_directories(file.parent_path(), ec);
        if (ec) throw FileError(file.parent_path().string() + ": cannot create folder: " + ec.message());
        write_file_atomic(file, bytes);
        written.emplace_back(relative, bytes.size());
    };
    for (std::size_t level = 0; level < kLevelFolders.size(); ++level) {
        const MapData& data = maps.levels[level];
        std::string folder = std::string(kLevelFolders[level]) + "/";
        // Alphabetical, as the loader's change mask lists them.
        for (LayerKey key : kMaskLayers) {
            // Points have a table of their own; any other key in kMaskLayers needs a shape table,
            // because the pointer is dereferenced.
            json::Value value = key == LayerKey::Points ? point_table_to_json(data.points)
                                                        : shape_table_to_json(*data.shapes(key));
            put(folder + std::string(layer_file_name(key)), json::dump_indented(value));
        }
    }
    put("terms.json", json::dump_compact(maps.catalog.to_json()));
    for (const auto& [name, set] : maps.learning_sets)
        put("learning_sets/" + name + ".json", json::dump_compact(learning_set_to_json(set)));
    return written;
}
