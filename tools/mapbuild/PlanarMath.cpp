#include "PlanarMath.h"

#include <cmath>

Box bounds(const Polygon& points) {
    Box b;
    for (const Point& p : points) b.add(p);
    return b;
}

Box bounds(const std::vector<Polygon>& parts) {
    Box b;
    for (const Polygon& part : parts) b.add(bounds(part));
    return b;
}

double ring_area(const Polygon& ring) {
    double twice = 0;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % n];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

double polyline_length(const Polygon& line) {
    double sum = 0;
    for (std::size_t i = 1; i < line.size(); ++i)
        sum += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    return sum;
}

bool ring_contains(const Polygon& ring, Point p) {
    bool inside = false;
    for (std::size_t i = 0, n = ring.size(), j = n - 1; i < n; j = i++) {
        const Point& a = ring[i];
        const Point& b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

double round4(double v) {
    double r = std::round(v * 10000.0) / 10000.0;
    return r == 0 ? 0.0 : r;
}

Polygon rounded(const Polygon& points) {
    Polygon out;
    out.reserve(points.size());
    for (const Point& p : points) {
        Point q{round4(p.x), round4(p.y)};
        if (out.empty() || !(out.back() == q)) out.push_back(q);
    }
    return out;
}

bool is_usable_ring(const Polygon& ring) {
    std::size_t n = ring.size();
    if (n >= 2 && ring.front() == ring.back()) --n;
    // Three points in a row enclose nothing and would only draw as a line.
    return n >= 3 && ring_area(ring) > 0;
}
