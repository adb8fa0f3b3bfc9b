#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/Point.h"

// One feature of a TopoJSON geometry collection, its arcs resolved into coordinates.
struct TopoFeature {
    std::optional<std::string> id;  // as written (world-atlas: ISO 3166-1 numeric, "040")
    std::string name;               // properties.name, empty when absent
    // Each polygon is its rings: the outer ring first, then holes. Rings are closed.
    std::vector<std::vector<Polygon>> polygons;
};

// Reads the polygons and multipolygons of the geometry collection `object_name` of a topology.
// Handles quantised, delta-encoded arcs (with a "transform") and plain ones. Other geometry types are
// skipped. Throws DataError naming `source_name` when the text is not such a topology.
std::vector<TopoFeature> read_topojson(std::string_view text, std::string_view source_name,
                                       std::string_view object_name);
