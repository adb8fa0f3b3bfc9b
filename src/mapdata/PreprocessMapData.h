#pragma once

#include "mapdata/JsonValue.h"

// Turns a freshly drawn line or area into its stored form, in place: a "geometry" that is a plain
// list of one or more [x, y] points becomes [{"points": that list, "bbox": [min_x, min_y, max_x,
// max_y]}]. The bbox holds the very coordinate values of the points (an integer stays an integer; of
// equal values the first one met is taken), so the file shows what was drawn.
// Throws std::invalid_argument when the record is not an object or "geometry" is not such a list.
void preprocess_map_data(json::Value& record);
