/*
 * Converts the shape and point tables of a layer to JSON objects, one member per term. Both
 * functions walk their table in its own order and append, so the order of terms carries over to
 * the output.
 */
#include "LayerJson.h"

#include <cmath>
#include <cstdint>

namespace {

json::Value xy(const Point& p) { return json::Array{json::Value(p.x), json::Value(p.y)}; }

}  // namespace

json::Value shape_table_to_json(const ShapeTable& table) {
    json::Object layer;
    layer.reserve(table.size());
    for (const auto& [name, record] : table) {
        json::Array parts;
        parts.reserve(record.geometry.size());
        for (const ShapePart& part : record.geometry) {
            json::Array points;
            points.reserve(part.points.size());
            for (const Point& p : part.points) points.push_back(xy(p));
            json::Array bbox{json::Value(part.bbox[0]), json::Value(part.bbox[1]), json::Value(part.bbox[2]),
                             json::Value(part.bbox[3])};
            parts.push_back(json::Object{{"points", std::move(points)}, {"bbox", std::move(bbox)}});
        }
        json::Object members{{"geometry", std::move(parts)}};
        // Written only when set; a term without the member is not covered.
        if (record.covered) members.emplace_back("covered", json::Value(true));
        layer.emplace_back(name, std::move(members));
    }
    return layer;
}

json::Value point_table_to_json(const PointTable& table) {
    json::Object layer;
    layer.reserve(table.size());
    for (const auto& [name, record] : table) {
        // A rank without a fraction becomes an integer: 7.0 is written as 7, because trunc leaves
        // it unchanged, while 7.5 would differ from its truncated 7 and stay a float.
        json::Value rank = std::trunc(record.rank) == record.rank
                               ? json::Value(static_cast<std::int64_t>(record.rank))
                               : json::Value(record.rank);
        layer.emplace_back(name, json::Object{{"geometry", xy(record.geometry)},
                                              {"rank", std::move(rank)},
                                              {"capital", json::Value(record.capital)}});
    }
    return layer;
}
