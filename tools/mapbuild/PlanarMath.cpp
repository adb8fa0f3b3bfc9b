/*
 * Gives the map builder its plane geometry: boxes, areas, lengths, a containment test, rounding to
 * the grid and line thinning. The functions share no state and leave their inputs untouched, so
 * they can be called in any order. Thinning builds on the rest: `thinned` runs `simplified` on
 * each ring, which measures with `segment_distance`, and then asks `is_usable_ring`, and through
 * it `ring_area`, whether the result still encloses anything.
 */
#include "PlanarMath.h"

#include <algorithm>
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

// Shoelace sum: for the unit square the cross products add up to 2, so the area is 1. The closing
// edge from last to first point adds nothing when the ring already repeats its first point.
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
        // Counting an end as above only when strictly above `p` makes a vertex at the height of
        // `p` count once where the ring passes through it. It also skips horizontal edges, so the
        // division never sees b.y == a.y.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

double round4(double v) {
    double r = std::round(v * 10000.0) / 10000.0;
    // -0.00004 rounds to -0.0, which compares equal to 0 and is replaced by plain 0.0.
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

namespace {

double segment_distance(const Point& p, const Point& a, const Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    // Beyond either end the nearest place is the end itself; a segment of no length keeps t at 0
    // and measures to `a`.
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

Polygon simplified(const Polygon& points, double tolerance) {
    const std::size_t n = points.size();
    if (n <= 2) return points;
    std::vector<bool> keep(n, false);
    keep.front() = keep.back() = true;
    // A closed ring's end points coincide, so its first span is split at its farthest point instead.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    if (points.front() == points.back()) {
        std::size_t far = 1;
        double best = -1;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double d = std::hypot(points[i].x - points[0].x, points[i].y - points[0].y);
            if (d > best) best = d, far = i;
        }
        keep[far] = true;
        spans = {{0, far}, {far, n - 1}};
    } else {
        spans = {{0, n - 1}};
    }
    // An explicit stack: river lines run to tens of thousands of points.
    while (!spans.empty()) {
        auto [first, last] = spans.back();
        spans.pop_back();
        if (last <= first + 1) continue;
        std::size_t far = first;
        double best = -1;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = segment_distance(points[i], points[first], points[last]);
            if (d > best) best = d, far = i;
        }
        // The farthest point is near enough, so all points between the two ends go; otherwise it
        // stays and both halves are tested again.
        if (best <= tolerance) continue;
        keep[far] = true;
        spans.push_back({first, far});
        spans.push_back({far, last});
    }
    Polygon out;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(points[i]);
    return out;
}

// Each ring thinned; one too small to keep its shape when thinned stays as it is.
std::vector<Polygon> thinned(const std::vector<Polygon>& rings, double tolerance) {
    if (tolerance <= 0) return rings;
    std::vector<Polygon> out;
    for (const Polygon& ring : rings) {
        Polygon thin = simplified(ring, tolerance);
        // A closed square of side 0.01 thinned at 0.02 keeps only two opposite corners and the
        // closing point, so the original ring is used.
        out.push_back(is_usable_ring(thin) ? std::move(thin) : ring);
    }
    return out;
}
