#include "PhysicalFeatures.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "Antimeridian.h"
#include "PlanarMath.h"

using polygon_ops::Rings;

namespace {

// Natural Earth writes some names with a double space ("Caribbean  Sea"); the tables hold one.
std::string single_spaced(std::string_view raw) {
    std::string out;
    bool space = false;
    for (char c : raw) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The polygons of a feature laid flat and rounded. A hole of a region is a region of its own that lies
// in it (the highlands of New Guinea, the Ahaggar in the Sahara) and belongs to it as much: a region keeps
// its holes filled. A hole of a sea is an island, or a sea of its own.
Rings feature_rings(const GeoFeature& feature, bool with_holes) {
    Rings out;
    for (const std::vector<Polygon>& polygon : feature.polygons) {
        Rings outer, holes;
        const std::size_t kept = with_holes ? polygon.size() : std::min<std::size_t>(polygon.size(), 1);
        for (std::size_t i = 0; i < kept; ++i) {
            for (const Polygon& piece : flatten_ring(polygon[i])) {
                Polygon ring = rounded(piece);
                if (is_usable_ring(ring)) (i == 0 ? outer : holes).push_back(std::move(ring));
            }
        }
        if (outer.empty()) continue;
        if (!holes.empty()) outer = polygon_ops::subtract(outer, holes);
        out.insert(out.end(), std::make_move_iterator(outer.begin()), std::make_move_iterator(outer.end()));
    }
    return out;
}

struct Named {
    std::string name;  // Czech
    Rings rings;       // of every feature of that name
};

// The features the table names, one entry per Czech name in the order the names first appear.
std::vector<Named> named_features(const std::vector<GeoFeature>& features, ExonymTable& table,
                                  bool with_holes) {
    std::vector<Named> out;
    std::map<std::string, std::size_t> index;
    for (const GeoFeature& feature : features) {
        const std::string source = single_spaced(feature.text_of("name"));
        if (source.empty()) continue;
        Rings rings = feature_rings(feature, with_holes);
        if (rings.empty()) continue;
        const std::optional<ExonymTable::Result> czech = table.lookup(source, bounds(rings).centre());
        if (!czech || czech->drop) continue;
        auto [it, fresh] = index.try_emplace(czech->name, out.size());
        if (fresh) out.push_back({czech->name, {}});
        Named& named = out[it->second];
        named.rings.insert(named.rings.end(), std::make_move_iterator(rings.begin()),
                           std::make_move_iterator(rings.end()));
    }
    return out;
}

ShapeTerm make_term(const std::string& name, Rings rings) {
    ShapeTerm term;
    term.name = term.base = name;
    term.box = bounds(rings);
    term.parts = std::move(rings);
    return term;
}

}  // namespace

Land::Land(const ShapeTable& countries, double tolerance, double inset) {
    for (const auto& [name, record] : countries) {
        for (const ShapePart& part : record.geometry) {
            // Each part on its own: its outline is drawn on its own, and a part that meets another (the
            // two halves of a country around an enclave) shows their meeting as a line. Moved inward by
            // the thinning's reach too, and thinned only then: what is cut by it is no denser than
            // needed, and no nearer the outline drawn than `inset`.
            Rings rings =
                inset > 0 ? polygon_ops::shrink({part.points}, inset + tolerance) : Rings{part.points};
            for (Polygon& ring : thinned(rings, tolerance)) {
                boxes_.push_back(bounds(ring));
                rings_.push_back(std::move(ring));
            }
        }
    }
}

Rings Land::near(const Rings& rings) const {
    std::vector<Box> boxes;
    for (const Polygon& ring : rings) boxes.push_back(bounds(ring));
    Rings out;
    for (std::size_t i = 0; i < rings_.size(); ++i)
        if (std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return boxes_[i].gap(b) == 0; }))
            out.push_back(rings_[i]);
    return out;
}

PhysicalFeatures::PhysicalFeatures(const TsvTable& region_names, const TsvTable& sea_names)
    : region_names_(region_names), sea_names_(sea_names) {}

void PhysicalFeatures::take_land(const MapData& high, const MapData& medium) {
    high_land_ = Land(high.polygons, kHighTolerance);
    medium_land_ = Land(medium.polygons);
    high_inland_ = Land(high.polygons, kRegionTolerance, kInset);
}

void PhysicalFeatures::add_regions(MapData& high, const std::vector<GeoFeature>& features,
                                   BuildReport& report) {
    const std::string table(kRegionTable);
    std::vector<ShapeTerm> terms;
    for (Named& region : named_features(features, region_names_, /*with_holes=*/false)) {
        // The country (or region) teaches that name already; a second term of it would be an answer two
        // ways right.
        if (high.polygons.contains(region.name)) {
            report.warn(table + ": \"" + region.name + "\" is a country's or a region's name; left out");
            continue;
        }
        Rings inland =
            polygon_ops::intersect(thinned(region.rings, kRegionTolerance), high_inland_.near(region.rings));
        if (inland.empty()) {
            report.warn(table + ": \"" + region.name + "\" keeps nothing inland; left out");
            continue;
        }
        terms.push_back(make_term(region.name, std::move(inland)));
    }
    sort_by_decreasing(terms, shape_area);
    put_in_front(high.polygons, terms);
}

void PhysicalFeatures::add_seas(MapData& high, MapData& medium, const std::vector<GeoFeature>& features,
                                double medium_tolerance, BuildReport& report) {
    const std::string table(kSeaTable);
    std::vector<ShapeTerm> high_terms, medium_terms;
    for (Named& sea : named_features(features, sea_names_, /*with_holes=*/true)) {
        if (high.blue_polygons.contains(sea.name)) {
            report.warn(table + ": \"" + sea.name + "\" is the name of a lake; left out");
            continue;
        }
        // Nothing, where nothing of the sea itself is off the land: its overlap alone is no sea.
        auto water_of = [&](const Land& land, double overlap, double tolerance) -> Rings {
            if (polygon_ops::subtract(sea.rings, land.near(sea.rings)).empty()) return {};
            const Rings wide = polygon_ops::grow(thinned(sea.rings, tolerance), overlap);
            return polygon_ops::subtract(wide, land.near(wide));
        };
        Rings water = water_of(high_land_, kSeaOverlap[0], 0);
        if (water.empty()) {
            report.warn(table + ": \"" + sea.name + "\" keeps nothing off the land; left out");
            continue;
        }
        high_terms.push_back(make_term(sea.name, std::move(water)));
        // A coarser level never holds a name High lacks.
        Rings coarse = water_of(medium_land_, kSeaOverlap[1], medium_tolerance);
        if (!coarse.empty()) medium_terms.push_back(make_term(sea.name, std::move(coarse)));
    }
    for (auto [level, terms] : {std::pair{&high, &high_terms}, std::pair{&medium, &medium_terms}}) {
        sort_by_decreasing(*terms, shape_area);
        for (const ShapeTerm& t : *terms) level->blue_polygons.set(t.name, record_of(t.parts));
    }
}

void PhysicalFeatures::report_tables(BuildReport& report) const {
    for (const auto& [file, names] :
         {std::pair{kRegionTable, &region_names_}, std::pair{kSeaTable, &sea_names_}}) {
        report.table_names.emplace_back(std::string(file), names->used());
        for (const std::string& source : names->unused())
            report.warn(std::string(file) + ": \"" + source + "\" matched no feature");
    }
}

void put_in_front(ShapeTable& table, const std::vector<ShapeTerm>& terms) {
    ShapeTable rebuilt;
    for (const ShapeTerm& t : terms) {
        if (table.contains(t.name)) continue;
        ShapeRecord record = record_of(t.parts);
        record.covered = true;
        rebuilt.set(t.name, std::move(record));
    }
    for (const auto& [name, record] : table) rebuilt.set(name, record);
    table = std::move(rebuilt);
}
