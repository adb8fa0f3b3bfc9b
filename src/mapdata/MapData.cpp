#include "mapdata/MapData.h"

#include <atomic>

namespace {
struct LayerNames {
    LayerKey key;
    std::string_view name;
    std::string_view file;
};
constexpr LayerNames kNames[] = {
    {LayerKey::Points, "points", "cities.json"},
    {LayerKey::Polygons, "polygons", "polygons.json"},
    {LayerKey::BluePolygons, "blue_polygons", "lakes.json"},
    {LayerKey::Lines, "lines", "rivers.json"},
    {LayerKey::NewPolygons, "new_polygons", "custom_polygons.json"},
};
const LayerNames& names_of(LayerKey key) { return kNames[static_cast<int>(key)]; }
}  // namespace

std::string_view layer_key_name(LayerKey key) { return names_of(key).name; }

std::string_view layer_file_name(LayerKey key) { return names_of(key).file; }

std::optional<LayerKey> layer_key_from_name(std::string_view name) {
    for (const auto& n : kNames)
        if (n.name == name) return n.key;
    return std::nullopt;
}

const ShapeTable* MapData::shapes(LayerKey key) const {
    switch (key) {
        case LayerKey::Polygons:
            return &polygons;
        case LayerKey::BluePolygons:
            return &blue_polygons;
        case LayerKey::Lines:
            return &lines;
        case LayerKey::NewPolygons:
            return &new_polygons;
        case LayerKey::Points:
            break;
    }
    return nullptr;
}

ShapeTable* MapData::shapes(LayerKey key) {
    return const_cast<ShapeTable*>(static_cast<const MapData&>(*this).shapes(key));
}

bool MapData::contains(LayerKey key, std::string_view name) const {
    if (key == LayerKey::Points) return points.contains(name);
    return shapes(key)->contains(name);
}

std::uint64_t MapData::next_generation() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
