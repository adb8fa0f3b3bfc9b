#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geometry/Point.h"

// One feature of a GeoJSON FeatureCollection, reduced to what the builder reads.
struct GeoFeature {
    std::size_t index = 0;  // position in the collection, for messages
    // Properties that are strings or numbers; null and other values are left out.
    std::unordered_map<std::string, std::string> text;
    std::unordered_map<std::string, double> numbers;
    std::optional<Point> point;                  // Point
    std::vector<Polygon> lines;                  // LineString, MultiLineString
    std::vector<std::vector<Polygon>> polygons;  // Polygon, MultiPolygon: outer ring first, then holes

    // The string property, or "" when absent.
    const std::string& text_of(const std::string& key) const;
    // The numeric property, or `fallback` when absent.
    double number_of(const std::string& key, double fallback) const;
};

// Reads every feature; a feature with a null geometry keeps its properties and no shapes.
// Throws DataError naming `source_name` (and the feature index) when the text is not GeoJSON.
std::vector<GeoFeature> read_geojson(std::string_view text, std::string_view source_name);
