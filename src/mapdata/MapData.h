#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/Point.h"
#include "platform/Files.h"

// The five kinds of map term; each lives in a layer file of its own.
enum class LayerKey { Points, Polygons, BluePolygons, Lines, NewPolygons };

inline constexpr std::array<LayerKey, 5> kAllLayerKeys = {
    LayerKey::Points, LayerKey::Polygons, LayerKey::BluePolygons, LayerKey::Lines, LayerKey::NewPolygons};

// "points", "polygons", "blue_polygons", "lines", "new_polygons".
std::string_view layer_key_name(LayerKey key);
std::optional<LayerKey> layer_key_from_name(std::string_view name);
// "cities.json", "polygons.json", "lakes.json", "rivers.json", "custom_polygons.json".
std::string_view layer_file_name(LayerKey key);

// A point term: position in map units, prominence, capital flag.
struct PointRecord {
    Point geometry;
    double rank = 0;
    bool capital = false;
};

// One piece of an area or line term; bbox = [min_x, min_y, max_x, max_y] in map units.
struct ShapePart {
    std::vector<Point> points;
    std::array<double, 4> bbox{};
    // For a level the base map draws thinned: each point's thinning rank (thinning_ranks, as a byte:
    // rank_code), one per point; empty when the part is drawn with all its points. Never read from or
    // written to a file: rank_for_thinning fills them after a load.
    std::vector<std::uint8_t> ranks;
};

struct ShapeRecord {
    std::vector<ShapePart> geometry;
    // The term lies wholly under the terms its layer draws after it (the map builder's physical
    // regions, cut inside the countries that follow them; file member "covered": true): the base map
    // looks the same without it, and skips drawing it where it would draw it whole. The modes'
    // enumerations, highlights and clicks take it like any other term.
    bool covered = false;
};

// One layer's table: term name -> record, in file order, with lookup by name.
template <class Record>
class LayerTable {
 public:
    using Entry = std::pair<std::string, Record>;

    // Replaces the record of an existing name in place; a new name goes at the end.
    void set(std::string name, Record record) {
        auto it = index_.find(name);
        if (it != index_.end()) {
            entries_[it->second].second = std::move(record);
            return;
        }
        index_.emplace(name, entries_.size());
        entries_.emplace_back(std::move(name), std::move(record));
    }
    const Record* find(std::string_view name) const {
        auto it = index_.find(std::string(name));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    const std::vector<Entry>& entries() const { return entries_; }
    // Every record in file order, to change in place (the names stay).
    template <class Visit>
    void update_records(Visit visit) {
        for (Entry& entry : entries_) visit(entry.second);
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

 private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

using PointTable = LayerTable<PointRecord>;
using ShapeTable = LayerTable<ShapeRecord>;

// The five tables of one detail level.
struct MapData {
    PointTable points;         // "points", cities.json
    ShapeTable polygons;       // "polygons", polygons.json
    ShapeTable blue_polygons;  // "blue_polygons", lakes.json
    ShapeTable lines;          // "lines", rivers.json
    ShapeTable new_polygons;   // "new_polygons", custom_polygons.json
    // Which file each table was read from, by mask position (see kMaskLayers): a layer file that
    // still has this identity is known to read as these tables, so a save into it can skip checking
    // it again. Empty for tables not read from a file.
    std::array<std::optional<FileIdentity>, 5> loaded_from{};
    // A number no other loading of any level had, taken by every (re)load: what the tables hold is
    // known by it, so a drawing of them may be kept as long as it stays (see MapView::draw_base_map).
    // Whoever changes the tables otherwise must take a new one (next_generation).
    std::uint64_t generation = 0;
    static std::uint64_t next_generation();

    // The shape table of a shape layer; nullptr for LayerKey::Points.
    const ShapeTable* shapes(LayerKey key) const;
    ShapeTable* shapes(LayerKey key);
    // Whether the layer of `key` holds a term of that name.
    bool contains(LayerKey key, std::string_view name) const;
};

// Ranks every part of the polygons, lakes and rivers of `data` for thinning (ShapePart::ranks) that
// has no ranks yet: after a reload, the parts of the tables read anew. The user-drawn areas stay as
// they are.
void rank_for_thinning(MapData& data);

// Which layer files of a level to (re)read, in file-name order:
// cities.json, custom_polygons.json, lakes.json, polygons.json, rivers.json.
using ChangeMask = std::array<bool, 5>;
inline constexpr ChangeMask kAllFiles = {true, true, true, true, true};
// The layer held at each mask position.
inline constexpr std::array<LayerKey, 5> kMaskLayers = {
    LayerKey::Points, LayerKey::NewPolygons, LayerKey::BluePolygons, LayerKey::Polygons, LayerKey::Lines};

// Detail-level folders, indexed as the map view does: 0 low, 1 medium, 2 high.
inline constexpr std::array<std::string_view, 3> kLevelFolders = {"Low_quality", "Medium_quality",
                                                                  "High_quality"};

// [layer key, name]: identifies one term.
struct TermRef {
    LayerKey layer;
    std::string name;
    bool operator==(const TermRef&) const = default;
};
