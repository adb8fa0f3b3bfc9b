#include "Antimeridian.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

bool jumps(const Point& a, const Point& b) { return std::abs(b.x - a.x) > 180; }

bool crosses(const Polygon& points) {
    for (std::size_t i = 1; i < points.size(); ++i)
        if (jumps(points[i - 1], points[i])) return true;
    return false;
}

// Unwraps in place, so consecutive points never differ by more than 180 in x; returns the shift (a
// multiple of 360) that the last point received.
double unwrap(Polygon& points) {
    double offset = 0;
    double previous = points.empty() ? 0 : points.front().x;
    for (std::size_t i = 1; i < points.size(); ++i) {
        double x = points[i].x;
        double dx = x - previous;
        previous = x;
        if (dx > 180) offset -= 360;
        if (dx < -180) offset += 360;
        points[i].x = x + offset;
    }
    return offset;
}

void shift(Polygon& points, double dx) {
    for (Point& p : points) p.x += dx;
}

Point on_meridian(const Point& a, const Point& b, double x) {
    double t = (x - a.x) / (b.x - a.x);
    return {x, a.y + t * (b.y - a.y)};
}

// Sutherland-Hodgman against one half-plane: keeps x <= edge (west) or x >= edge (east). The result is
// closed when not empty.
Polygon clip_ring(const Polygon& closed, double edge, bool keep_west) {
    auto inside = [&](const Point& p) { return keep_west ? p.x <= edge : p.x >= edge; };
    Polygon out;
    std::size_t n = closed.size() - 1;  // the last point repeats the first
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = closed[i];
        const Point& b = closed[i + 1];
        bool in_a = inside(a), in_b = inside(b);
        if (in_a) out.push_back(a);
        if (in_a != in_b && a.x != b.x) {
            Point c = on_meridian(a, b, edge);
            if (out.empty() || !(out.back() == c)) out.push_back(c);
        }
    }
    if (!out.empty()) out.push_back(out.front());
    return out;
}

// Moves an unwrapped shape by a multiple of 360 so that its westmost point lies in [-180, 180).
void bring_west_edge_on_map(Polygon& points) {
    double west = std::min_element(points.begin(), points.end(), [](const Point& a, const Point& b) {
                      return a.x < b.x;
                  })->x;
    shift(points, -360 * std::floor((west + 180) / 360));
}

}  // namespace

std::vector<Polygon> flatten_ring(const Polygon& ring) {
    if (std::all_of(ring.begin(), ring.end(), [](const Point& p) { return std::abs(p.y) >= 89.9; }))
        return {};
    if (!crosses(ring)) return {ring};

    Polygon open = ring;
    if (open.size() > 1 && open.front() == open.back()) open.pop_back();
    Polygon flat = open;
    flat.push_back(open.front());
    if (unwrap(flat) == 0) {
        bring_west_edge_on_map(flat);
        std::vector<Polygon> pieces;
        for (bool west : {true, false}) {
            Polygon piece = clip_ring(flat, 180, west);
            if (!west) shift(piece, -360);
            if (piece.size() >= 4) pieces.push_back(std::move(piece));
        }
        return pieces;
    }

    // Round a pole: start right after a crossing so the ring runs once from one edge of the map to the
    // other, then close it along the map's edge on the pole's side.
    std::size_t n = open.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (jumps(open[(i + n - 1) % n], open[i])) {
            start = i;
            break;
        }
    }
    Polygon polar;
    polar.reserve(n + 3);
    for (std::size_t k = 0; k < n; ++k) polar.push_back(open[(start + k) % n]);
    unwrap(polar);
    double sum_y = 0;
    for (const Point& p : polar) sum_y += p.y;
    double pole_y = sum_y < 0 ? -90 : 90;
    Point first = polar.front();
    Point last = polar.back();
    polar.push_back({last.x, pole_y});
    polar.push_back({first.x, pole_y});
    polar.push_back(first);
    return {polar};
}

std::vector<Polygon> flatten_line(const Polygon& line) {
    if (!crosses(line)) return {line};
    std::vector<Polygon> pieces(1);
    pieces.back().push_back(line.front());
    for (std::size_t i = 1; i < line.size(); ++i) {
        Point a = line[i - 1];
        Point b = line[i];
        if (jumps(a, b)) {
            // Leave through one edge of the map and come back in at the other.
            double edge = a.x > 0 ? 180 : -180;
            Point b_unwrapped{b.x + (a.x > 0 ? 360 : -360), b.y};
            Point c = on_meridian(a, b_unwrapped, edge);
            if (!(pieces.back().back() == c)) pieces.back().push_back(c);
            pieces.emplace_back();
            pieces.back().push_back({-edge, c.y});
        }
        if (!(pieces.back().back() == b)) pieces.back().push_back(b);
    }
    std::erase_if(pieces, [](const Polygon& p) { return p.size() < 2; });
    return pieces;
}
