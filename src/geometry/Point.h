#pragma once

#include <vector>

// A position in whichever frame the caller says: map units (x east, y north) or
// surface pixels (x right, y down).
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

using Polygon = std::vector<Point>;
