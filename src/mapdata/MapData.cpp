#include "mapdata/MapData.h"

#include <algorithm>
#include <atomic>

#include "geometry/Thinning.h"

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

namespace {

// The map builder opens a hole of a lake or sea by a slit a grid step (1/10 000 degree) wide, two
// vertical edges running opposite ways: where thinning moved either one, the slit would widen into a
// wedge of sea colour. Marks the ends of every vertical edge that has another one that close beside it.
void mark_slits(const Polygon& ring, std::vector<bool>& fixed) {
    constexpr double kSlitWidth = 1.5e-4;
    std::vector<std::pair<double, std::size_t>> vertical;  // x, first point of the edge
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point &a = ring[i], &b = ring[(i + 1) % n];
        if (a.x == b.x && a.y != b.y) vertical.emplace_back(a.x, i);
    }
    std::sort(vertical.begin(), vertical.end());
    for (std::size_t k = 0; k + 1 < vertical.size(); ++k) {
        for (std::size_t j = k + 1; j < vertical.size() && vertical[j].first - vertical[k].first <= kSlitWidth;
             ++j) {
            if (vertical[j].first == vertical[k].first) continue;
            for (std::size_t edge : {vertical[k].second, vertical[j].second}) {
                fixed[edge] = true;
                fixed[(edge + 1) % n] = true;
            }
        }
    }
}

}  // namespace

void rank_for_thinning(MapData& data) {
    // Each part is thinned on its own: where two countries' thinned borders part, their outlines
    // cover the gap; where two seas' do, the pixels of sea colour between them are as few as those a
    // thinned coast leaves anyway. Only the sides of the slits that open the holes of lakes and seas
    // stay.
    for (auto [table, closed] : {std::pair{&data.polygons, true}, std::pair{&data.lines, false}}) {
        // Copied into a plain variable: clang before 16 cannot capture a structured binding.
        const bool ring = closed;
        table->update_records([ring](ShapeRecord& record) {
            for (ShapePart& part : record.geometry)
                if (part.ranks.size() != part.points.size())
                    part.ranks = rank_codes(thinning_ranks(part.points, ring));
        });
    }
    std::vector<bool> fixed;
    data.blue_polygons.update_records([&](ShapeRecord& record) {
        for (ShapePart& part : record.geometry) {
            if (part.ranks.size() == part.points.size()) continue;
            fixed.assign(part.points.size(), false);
            mark_slits(part.points, fixed);
            part.ranks = rank_codes(thinning_ranks(part.points, true, &fixed));
        }
    });
    // What the base map draws of these tables has changed.
    data.generation = MapData::next_generation();
}
