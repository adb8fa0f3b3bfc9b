/*
 * Checks the whole point list before changing anything, so a refused record stays as it was, then
 * finds the extremes and wraps list and box as the only part of a new list.
 */
#include "mapdata/PreprocessMapData.h"

#include <stdexcept>

namespace {

bool is_xy(const json::Value& point) {
    if (!point.is_array()) return false;
    const auto& xy = point.as_array();
    return xy.size() == 2 && xy[0].is_number() && xy[1].is_number();
}

}  // namespace

void preprocess_map_data(json::Value& record) {
    json::Value* geometry = record.find("geometry");
    if (!geometry || !geometry->is_array() || geometry->as_array().empty())
        throw std::invalid_argument(
            "preprocess_map_data: \"geometry\" must be a non-empty list of [x, y] points");
    const json::Array& points = geometry->as_array();
    for (const auto& point : points)
        if (!is_xy(point))
            throw std::invalid_argument("preprocess_map_data: every point of \"geometry\" must be [x, y]");

    // Pointers to the values rather than doubles, so the box can take over the numbers themselves:
    // [[3, 5], [1, 7.5]] gives [1, 5, 3, 7.5].
    const json::Value* min_x = &points[0].as_array()[0];
    const json::Value* min_y = &points[0].as_array()[1];
    const json::Value* max_x = min_x;
    const json::Value* max_y = min_y;
    for (const auto& point : points) {
        const json::Value& x = point.as_array()[0];
        const json::Value& y = point.as_array()[1];
        if (x.as_double() < min_x->as_double()) min_x = &x;
        if (y.as_double() < min_y->as_double()) min_y = &y;
        if (x.as_double() > max_x->as_double()) max_x = &x;
        if (y.as_double() > max_y->as_double()) max_y = &y;
    }
    // Must come before the list is moved into the part: the four pointers reach into it, and the
    // box takes copies.
    json::Value bbox(json::Array{*min_x, *min_y, *max_x, *max_y});
    json::Value part(json::Object{{"points", std::move(*geometry)}, {"bbox", std::move(bbox)}});
    *geometry = json::Value(json::Array{std::move(part)});
}
