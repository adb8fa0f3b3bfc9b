#pragma once

#include <string>
#include <vector>

#include "Box.h"
#include "geometry/Point.h"

// A term of a shape layer in the making, or one source feature's contribution to it.
struct ShapeTerm {
    std::string name;            // unique within the layer once assembled; empty for a lone piece
    std::string base;            // the Czech (or source) name before any qualifier
    std::vector<Polygon> parts;  // map units, rounded; rings or polylines
    Box box;                     // over all parts
};
