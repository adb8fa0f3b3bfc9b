#include "geometry/Collision.h"

#include <algorithm>
#include <cstddef>

namespace {

double squared_distance(const Point& a, const Point& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Squared distance from c to the segment a-b; a zero-length segment is its one point.
double squared_distance_to_segment(const Point& c, const Point& a, const Point& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (dx == 0 && dy == 0) return squared_distance(c, a);
    double t = ((c.x - a.x) * dx + (c.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return squared_distance(c, Point{a.x + t * dx, a.y + t * dy});
}

// Even-odd rule with a ray towards +x. The 1e-12 keeps flat edges from dividing by zero; it goes into
// every edge's divisor, not only the small ones, so each crossing sits a hair off the exact one, and
// hit results right at an edge depend on that.
bool ring_contains(const Point& c, const Polygon& ring) {
    const std::size_t n = ring.size();
    bool is_inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p1 = ring[i];
        const Point& p2 = ring[i + 1 == n ? 0 : i + 1];
        if ((p1.y > c.y) == (p2.y > c.y)) continue;
        const double divisor = p2.y - p1.y + 1e-12;
        // A y difference of exactly -1e-12 cancels the guard: such an edge is flat at any scale
        // that matters, so it is taken to cross the ray halfway between its ends.
        const double crossing_x =
            divisor == 0 ? (p1.x + p2.x) / 2 : (p2.x - p1.x) * (c.y - p1.y) / divisor + p1.x;
        if (c.x < crossing_x) is_inside = !is_inside;
    }
    return is_inside;
}

}  // namespace

bool circle_polygon_collision(const Point& circle_center, double circle_radius,
                              const Polygon& polygon_points) {
    if (ring_contains(circle_center, polygon_points)) return true;
    const double r2 = circle_radius * circle_radius;
    const std::size_t n = polygon_points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p2 = polygon_points[i + 1 == n ? 0 : i + 1];
        if (squared_distance_to_segment(circle_center, polygon_points[i], p2) <= r2) return true;
    }
    return false;
}

bool circle_polyline_collision(const Point& circle_center, double circle_radius,
                               const std::vector<Point>& line_points) {
    const double r2 = circle_radius * circle_radius;
    for (std::size_t i = 1; i < line_points.size(); ++i) {
        if (squared_distance_to_segment(circle_center, line_points[i - 1], line_points[i]) <= r2) return true;
    }
    return false;
}

bool circle_point_collision(const Point& circle_center, double circle_radius, const Point& point_pos) {
    return squared_distance(circle_center, point_pos) <= circle_radius * circle_radius;
}
