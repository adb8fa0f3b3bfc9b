#pragma once

#include <algorithm>
#include <limits>

#include "geometry/Point.h"

// An axis-aligned box in map units; empty until a point is added.
struct Box {
    double min_x = std::numeric_limits<double>::infinity();
    double min_y = std::numeric_limits<double>::infinity();
    double max_x = -std::numeric_limits<double>::infinity();
    double max_y = -std::numeric_limits<double>::infinity();

    bool empty() const { return min_x > max_x; }
    void add(Point p) {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
    }
    void add(const Box& b) {
        if (b.empty()) return;
        add(Point{b.min_x, b.min_y});
        add(Point{b.max_x, b.max_y});
    }
    bool contains(Point p) const { return p.x >= min_x && p.x <= max_x && p.y >= min_y && p.y <= max_y; }
    Point centre() const { return {(min_x + max_x) / 2, (min_y + max_y) / 2}; }
    // Gap between the two boxes along the wider-apart axis; 0 when they touch or overlap.
    double gap(const Box& o) const {
        double dx = std::max({0.0, o.min_x - max_x, min_x - o.max_x});
        double dy = std::max({0.0, o.min_y - max_y, min_y - o.max_y});
        return std::max(dx, dy);
    }
};
