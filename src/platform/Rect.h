#pragma once

// A rectangle in whole pixels; contains (x, y) when left <= x < left + w and top <= y < top + h.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(double px, double py) const { return x <= px && px < x + w && y <= py && py < y + h; }
    bool operator==(const Rect&) const = default;
};
