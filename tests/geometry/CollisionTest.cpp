#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/Collision.h"

namespace {

struct CircleCase {
    std::string name;
    Point center;
    double radius;
    std::vector<Point> points;
    bool expected;
};

const Polygon kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// The notch of the U spans 10 < x < 20 above y = 10.
const Polygon kU = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};

const std::vector<CircleCase> kPolygonCases = {
    {"edge at exactly the radius", {15, 5}, 5, kSquare, true},
    {"just beyond the radius", {15.1, 5}, 5, kSquare, false},
    {"centre inside", {5, 5}, 5, kSquare, true},
    {"centre inside, far from every edge", {5, 5}, 1, kSquare, true},
    {"centre inside with radius zero", {5, 5}, 0, kSquare, true},
    // (13, 14) is 3 right of and 4 below the corner (10, 10): 9 + 16 = 25. Measured to the lines
    // through the edges instead of the edges it would be 3 or 4 away.
    {"corner at exactly the radius", {13, 14}, 5, kSquare, true},
    {"past the end of both edges at the corner", {13, 14.1}, 5, kSquare, false},
    {"the closing edge counts", {-3, 5}, 4, kSquare, true},
    {"in the notch of a concave ring", {15, 25}, 1, kU, false},
    {"in the notch, reaching both arms", {15, 25}, 5, kU, true},
    {"in the left arm", {5, 20}, 1, kU, true},
    {"in the right arm", {25, 20}, 1, kU, true},
    // The ray from (-5, 5) passes through the vertex (10, 5): the upper edge counts the crossing and
    // the lower one, with both ends at y <= 5, does not; with the left edge that makes two: outside.
    {"ray through a vertex, outside", {-5, 5}, 1, {{0, 0}, {10, 5}, {0, 10}}, false},
    {"ray through a vertex, inside", {2, 5}, 0.5, {{0, 0}, {10, 5}, {0, 10}}, true},
    // The ring runs round the square twice: the ray crosses the right edge twice, so even-odd
    // calls the middle outside.
    {"ring wound twice is outside by even-odd",
     {5, 5},
     1,
     {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}},
     false},
    {"one point at exactly the radius", {0, 0}, 5, {{3, 4}}, true},
    {"one point out of reach", {0, 0}, 4.9, {{3, 4}}, false},
    {"empty ring", {0, 0}, 100, {}, false},
    // Edge (0, 0)-(1e6, 1) crosses y = 0.5 at x = 5e5. With 1e-12 added to its y difference the
    // crossing moves to 5e5 / (1 + 1e-12), about 5e5 - 5e-7, left of the centre at 5e5 - 2.5e-7,
    // so the ray misses it: the centre counts as outside although it lies just inside.
    {"the 1e-12 guard shifts every crossing", {5e5 - 2.5e-7, 0.5}, 0, {{0, 0}, {1e6, 1}, {0, 1}}, false},
    // Edge (100, 1e-12)-(200, 0): its y difference plus 1e-12 is exactly zero. The centre is
    // outside the triangle (it is left of x = 100) and the other edge the ray crosses already
    // says so; the flat edge must not add a crossing of its own at -infinity or skip one.
    {"y difference cancelling the guard", {0, 0.5e-12}, 1, {{100, 1e-12}, {200, 0}, {200, -50}}, false},
};

// The same ring listed backwards, or with its first point repeated at the end, is the same shape.
std::vector<Polygon> ring_variants(const Polygon& ring) {
    Polygon reversed(ring.rbegin(), ring.rend());
    Polygon closed = ring;
    if (!ring.empty()) closed.push_back(ring.front());
    return {ring, reversed, closed};
}

TEST(CirclePolygonCollision, MatchesHandCheckedCases) {
    for (const CircleCase& c : kPolygonCases) {
        const std::vector<Polygon> variants = ring_variants(c.points);
        for (std::size_t v = 0; v < variants.size(); ++v) {
            SCOPED_TRACE(c.name + (v == 0 ? "" : v == 1 ? " (reversed)" : " (first point repeated)"));
            EXPECT_EQ(circle_polygon_collision(c.center, c.radius, variants[v]), c.expected);
        }
    }
}

const std::vector<Point> kOpenSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

const std::vector<CircleCase> kPolylineCases = {
    {"empty", {0, 0}, 100, {}, false},
    {"one point under the centre", {3, 4}, 10, {{3, 4}}, false},
    {"two equal points at exactly the radius", {0, 0}, 5, {{3, 4}, {3, 4}}, true},
    {"two equal points out of reach", {0, 0}, 4.99, {{3, 4}, {3, 4}}, false},
    {"beside the middle at exactly the radius", {5, 5}, 5, {{0, 0}, {10, 0}}, true},
    {"beside the middle, just out of reach", {5, 5.01}, 5, {{0, 0}, {10, 0}}, false},
    // Beyond an end the distance is to the end point: 3-4-5 triangles again.
    {"past the far end at exactly the radius", {13, 4}, 5, {{0, 0}, {10, 0}}, true},
    {"past the far end, out of reach", {13, 4.1}, 5, {{0, 0}, {10, 0}}, false},
    {"before the start at exactly the radius", {-3, -4}, 5, {{0, 0}, {10, 0}}, true},
    {"a later segment reaches", {25, 5}, 5, {{0, 0}, {10, 0}, {20, 0}, {20, 10}}, true},
    // (-3, 5) is 3 from the missing closing segment x = 0 but sqrt(34), about 5.83, from the
    // open ends (0, 0) and (0, 10).
    {"by the gap between last and first point", {-3, 5}, 4, kOpenSquare, false},
    {"by the gap, reaching the open ends", {-3, 5}, 5.9, kOpenSquare, true},
    {"no inside test for a polyline", {5, 5}, 1, kOpenSquare, false},
};

TEST(CirclePolylineCollision, MatchesHandCheckedCases) {
    for (const CircleCase& c : kPolylineCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(circle_polyline_collision(c.center, c.radius, c.points), c.expected);
        std::vector<Point> reversed(c.points.rbegin(), c.points.rend());
        EXPECT_EQ(circle_polyline_collision(c.center, c.radius, reversed), c.expected) << "reversed";
    }
}

struct PointCase {
    std::string name;
    Point center;
    double radius;
    Point point;
    bool expected;
};

const std::vector<PointCase> kPointCases = {
    {"at exactly the radius", {0, 0}, 5, {3, 4}, true},
    {"just beyond the radius", {0, 0}, 4.999, {3, 4}, false},
    {"same point, radius zero", {7, -2}, 0, {7, -2}, true},
    {"negative coordinates at exactly the radius", {-10, -10}, 10, {-16, -18}, true},
    {"negative coordinates out of reach", {-10, -10}, 10, {-16, -18.1}, false},
    // The click radius of the game: 6 and 8 from the pointer is 10 away.
    {"click radius, on the rim", {960, 540}, 10, {966, 548}, true},
    {"click radius, outside", {960, 540}, 10, {966, 548.5}, false},
};

TEST(CirclePointCollision, MatchesHandCheckedCases) {
    for (const PointCase& c : kPointCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(circle_point_collision(c.center, c.radius, c.point), c.expected);
        // Swapping centre and point keeps the distance; a point ring and a two-point line are the
        // same test.
        EXPECT_EQ(circle_point_collision(c.point, c.radius, c.center), c.expected);
        EXPECT_EQ(circle_polygon_collision(c.center, c.radius, Polygon{c.point}), c.expected);
        EXPECT_EQ(circle_polyline_collision(c.center, c.radius, {c.point, c.point}), c.expected);
    }
}

}  // namespace
