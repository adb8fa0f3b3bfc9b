#pragma once

#include <string>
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
        record.geometry.push_back({part, {b.min_x, b.min_y, b.max_x, b.max_y}});
    }
    return record;
}
