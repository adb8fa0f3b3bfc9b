/*
 * Converts quiz sets between their JSON form and LearningSet, and reads and writes their files.
 * Reading loads the file under a size limit and then checks the value member by member, stopping
 * at the first fault with an error that names the source. Writing builds the JSON value with the
 * layers in a fixed order and replaces the file in one step, after making sure its folder exists.
 */
#include "mapdata/LearningSet.h"

#include <array>

#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "platform/Files.h"

namespace {

// The order in which quiz-set files list their keys.
constexpr std::array<LayerKey, 5> kWrittenOrder = {LayerKey::Polygons, LayerKey::BluePolygons,
                                                   LayerKey::Points, LayerKey::Lines, LayerKey::NewPolygons};

// A member given twice counts as written last, as in every other file we read (and as Python's json
// module reads it); Value::find would give the first.
const json::Value* last_member(const json::Value& object, std::string_view name) {
    // Runs through to the end instead of stopping at the first match, so a later member overrides
    // an earlier one; null when the name does not occur.
    const json::Value* found = nullptr;
    for (const auto& [key, value] : object.as_object())
        if (key == name) found = &value;
    return found;
}

}  // namespace

LearningSet learning_set_from_json(const json::Value& value, std::string_view source) {
    // Always throws, which is why the pointers and values checked with it are used right after
    // without a further test.
    auto fail = [&](const std::string& fault) { throw DataError(std::string(source) + ": " + fault); };
    if (!value.is_object()) fail("a quiz set must be one object with \"Continent\" and \"items\"");
    LearningSet set;
    const json::Value* continent = last_member(value, "Continent");
    if (!continent) fail("the quiz set has no \"Continent\"");
    if (!continent->is_string()) fail("\"Continent\" must be a text");
    set.continent = continent->as_string();
    const json::Value* items = last_member(value, "items");
    if (!items) fail("the quiz set has no \"items\"");
    if (!items->is_object()) fail("\"items\" must be an object mapping layer keys to lists of term names");
    for (const auto& [key_name, list] : items->as_object()) {
        auto key = layer_key_from_name(key_name);
        if (!key)
            fail("\"items\": \"" + key_name +
                 "\" is not a layer key (points, polygons, blue_polygons, lines, new_polygons)");
        if (!list.is_array()) fail("\"items\": \"" + key_name + "\" must map to an array of term names");
        // Filled completely before it goes into the set, so a layer key that comes twice ends up
        // with the second list alone and not with both joined. Names are taken as they stand:
        // nothing here checks them against the map or drops repeats.
        ItemSet::Names names;
        const auto& elements = list.as_array();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            // The message counts items from 1, so a fault at index 0 is reported as item 1.
            if (!elements[i].is_string())
                fail("\"items\": \"" + key_name + "\", item " + std::to_string(i + 1) +
                     ": a term name must be a text");
            names.push_back(elements[i].as_string());
        }
        set.items.set(*key, std::move(names));
    }
    return set;
}

LearningSet read_learning_set(const std::filesystem::path& file) {
    return learning_set_from_json(json::load_file(file, kMaxLearningSetBytes), file.string());
}

json::Value learning_set_to_json(const LearningSet& set) {
    json::Object items;
    // Follows the fixed order rather than the set's own, so sets with the same names per layer
    // give the same text however their keys were added.
    for (LayerKey key : kWrittenOrder) {
        const auto& names = set.items.names(key);
        items.emplace_back(std::string(layer_key_name(key)),
                           json::Value(json::Array(names.begin(), names.end())));
    }
    return json::Value(
        json::Object{{"Continent", json::Value(set.continent)}, {"items", json::Value(std::move(items))}});
}

void write_learning_set(const std::filesystem::path& file, const LearningSet& set) {
    // The quiz-set folder may be missing (removed by hand, or a map folder laid out without it): the
    // first set saved brings it back rather than every save failing.
    const std::filesystem::path folder = file.parent_path();
    std::error_code error;
    // A bare file name has an empty parent path and needs no folder. If the check itself fails,
    // is_directory returns false and the creation below is tried, which sets the error code anew.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error)
            throw FileError(folder.string() + ": cannot create the folder (" + error.message() + ")");
    }
    write_file_atomic(file, json::dump_compact(learning_set_to_json(set)));
}
