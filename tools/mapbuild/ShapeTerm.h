#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Box.h"
#include "PlanarMath.h"
#include "geometry/Point.h"
#include "mapdata/MapData.h"

// A term of a shape layer in the making, or one source feature's contribution to it.
struct ShapeTerm {
    std::string name;            // unique within the layer once assembled; empty for a lone piece
    std::string base;            // the Czech (or source) name before any qualifier
    std::vector<Polygon> parts;  // map units, rounded; rings or polylines
    Box box;                     // over all parts
};

// The record a layer file holds for these parts: each with its box.
inline ShapeRecord record_of(const std::vector<Polygon>& parts) {
    ShapeRecord record;
    for (const Polygon& part : parts) {
        const Box b = bounds(part);
        ShapePart& out = record.geometry.emplace_back();
        out.points = part;
        out.bbox = {b.min_x, b.min_y, b.max_x, b.max_y};
    }
    return record;
}

inline double shape_area(const ShapeTerm& t) {
    double sum = 0;
    for (const Polygon& p : t.parts) sum += ring_area(p);
    return sum;
}

inline double shape_length(const ShapeTerm& t) {
    double sum = 0;
    for (const Polygon& p : t.parts) sum += polyline_length(p);
    return sum;
}

// Stable sort by decreasing size: enclosed countries and lakes come after what surrounds them, so
// they are drawn over it.
inline void sort_by_decreasing(std::vector<ShapeTerm>& terms, double (*size)(const ShapeTerm&)) {
    std::vector<std::pair<double, std::size_t>> keys;
    for (std::size_t i = 0; i < terms.size(); ++i) keys.emplace_back(size(terms[i]), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ShapeTerm> sorted;
    sorted.reserve(terms.size());
    for (const auto& [s, i] : keys) sorted.push_back(std::move(terms[i]));
    terms = std::move(sorted);
}
