#pragma once

#include "mapdata/JsonValue.h"
#include "mapdata/MapData.h"

// Layer tables as the JSON values the layer files hold, members in table order: a shape term is
// {"geometry": [{"points": [[x, y], ...], "bbox": [min_x, min_y, max_x, max_y]}, ...]} (with "covered":
// true after it for a term the terms after it hide), a point term
// {"geometry": [x, y], "rank": <integer>, "capital": <bool>}. Coordinates are written as floats
// (2.0, never 2) and ranks, which are whole class numbers, as integers.
json::Value shape_table_to_json(const ShapeTable& table);
json::Value point_table_to_json(const PointTable& table);
