#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "PlanarMath.h"
#include "PolygonOps.h"

namespace {

using polygon_ops::Rings;

Polygon square(double x, double y, double size, bool clockwise = false) {
    Polygon ring = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
    if (clockwise) std::reverse(ring.begin(), ring.end());
    return ring;
}

double total_area(const Rings& rings) {
    double sum = 0;
    for (const Polygon& r : rings) sum += ring_area(r);
    return sum;
}

bool segments_cross(Point a, Point b, Point c, Point d) {
    auto side = [](Point p, Point q, Point r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// What every result must be: closed, at least three other points, no two edges crossing.
std::string ring_fault(const Polygon& ring) {
    if (ring.size() < 4) return "fewer than three points";
    if (!(ring.front() == ring.back())) return "not closed";
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        for (std::size_t j = i + 2; j + 1 < ring.size(); ++j)
            if (segments_cross(ring[i], ring[i + 1], ring[j], ring[j + 1])) return "edges cross";
    return {};
}

void expect_valid(const Rings& rings) {
    for (const Polygon& r : rings) EXPECT_EQ(ring_fault(r), "");
}

bool covered(const Rings& rings, Point p) {
    for (const Polygon& r : rings)
        if (ring_contains(r, p)) return true;
    return false;
}

TEST(PolygonOps, IntersectAndSubtractCoverWhatTheyShould) {
    const Rings a = {square(0, 0, 2)}, b = {square(1, 1, 2)};
    const Rings both = polygon_ops::intersect(a, b);
    expect_valid(both);
    EXPECT_DOUBLE_EQ(total_area(both), 1.0);
    EXPECT_TRUE(covered(both, {1.5, 1.5}));
    const Rings rest = polygon_ops::subtract(a, b);
    expect_valid(rest);
    EXPECT_DOUBLE_EQ(total_area(rest), 3.0);
    EXPECT_FALSE(covered(rest, {1.5, 1.5}));
    EXPECT_TRUE(covered(rest, {0.5, 0.5}));
    EXPECT_TRUE(polygon_ops::intersect(a, {square(5, 5, 1)}).empty()) << "apart: nothing in common";
}

TEST(PolygonOps, RingsOfEitherDirectionAreAreaAlike) {
    // A clockwise ring over a counter-clockwise one must not cancel it where they overlap.
    const Rings u = polygon_ops::unite({square(0, 0, 2), square(1, 0, 2, /*clockwise=*/true)});
    expect_valid(u);
    EXPECT_DOUBLE_EQ(total_area(u), 6.0);
    EXPECT_TRUE(covered(u, {1.5, 1}));
}

// A sea with an island, and in the island a lake with an islet: the map holds no holes, so the sea
// minus the land must come as rings that leave the island out and still cover all of the sea. Each
// hole is opened by a slit 1/10 000 degree wide, so the sea stays one ring (pieces cut apart would show
// a seam where they meet) and loses only the slit's width.
TEST(PolygonOps, ResultsWithHolesComeAsRingsWithout) {
    const Rings island = polygon_ops::subtract({square(2, 2, 6)}, {square(3.5, 4, 2)});
    const Rings islet = {square(4.3, 4.5, 1)};
    Rings all_land = island;
    all_land.insert(all_land.end(), islet.begin(), islet.end());
    expect_valid(island);
    EXPECT_EQ(island.size(), 1u);
    EXPECT_NEAR(total_area(island), 36 - 4, 3 * 1e-4);
    const Rings sea = polygon_ops::subtract({square(0, 0, 10)}, all_land);
    expect_valid(sea);
    // The island's slit joins its lake to the open sea, as one ring.
    EXPECT_EQ(sea.size(), 1u);
    EXPECT_NEAR(total_area(sea), 100 - 36 + 4 - 1, 8 * 1e-4) << "the island's lake, minus the islet, is sea";
    for (Point on_land : {Point{3, 3}, Point{7.5, 5}, Point{4.8, 5}})
        EXPECT_FALSE(covered(sea, on_land)) << on_land.x << " " << on_land.y;
    for (Point at_sea : {Point{1, 1}, Point{9, 5}, Point{5.25, 9.5}, Point{3.7, 4.2}, Point{5.4, 4.2}})
        EXPECT_TRUE(covered(sea, at_sea)) << at_sea.x << " " << at_sea.y;
}

// Holes side by side and one above another: each slit climbs to the next hole or to the open, and
// together they part nothing.
TEST(PolygonOps, ManyHolesOpenIntoOneRing) {
    Rings islands;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) islands.push_back(square(1 + 2 * i, 1 + 3 * j, 1));
    const Rings sea = polygon_ops::subtract({square(0, 0, 9)}, islands);
    expect_valid(sea);
    EXPECT_EQ(sea.size(), 1u);
    EXPECT_NEAR(total_area(sea), 81 - 12, 12 * 3 * 1e-4);
    for (const Polygon& island : islands) EXPECT_FALSE(covered(sea, {island[0].x + 0.7, island[0].y + 0.5}));
    EXPECT_TRUE(covered(sea, {0.5, 0.5}));
    EXPECT_TRUE(covered(sea, {8.5, 8.5}));
}

// Drawing keeps the first point of a ring in each pixel: a slit's two sides must carry points at the
// same heights, or thinned they would part along the whole slit and show as a line.
TEST(PolygonOps, SlitSidesCarryPointsAtTheSameHeights) {
    const Rings sea = polygon_ops::subtract({square(0, 0, 10)}, {square(4.02, 2, 2)});
    ASSERT_EQ(sea.size(), 1u);
    std::map<double, std::set<double>> heights;  // x -> y of the points there
    for (const Point& p : sea[0])
        if (p.x > 4.02 && p.x < 6.02) heights[p.x].insert(p.y);
    ASSERT_EQ(heights.size(), 2u) << "the slit's two sides, inside the hole's width";
    const auto& [left_x, left] = *heights.begin();
    const auto& [right_x, right] = *heights.rbegin();
    EXPECT_NEAR(right_x - left_x, 1e-4, 1e-9);
    auto between = [](const std::set<double>& ys) {
        std::set<double> out;
        for (double y : ys)
            if (y > 4.05 && y < 9.95) out.insert(y);
        return out;
    };
    EXPECT_EQ(between(left), between(right));
    EXPECT_GE(between(left).size(), 55u) << "a point at least every 0.1 degree";
}

// Neighbouring outlines leave slivers between them; a hole that thin shows at no zoom and is filled over
// rather than opened.
TEST(PolygonOps, SliverHolesAreFilledOver) {
    const Polygon sliver = {{0.5, 0.2}, {0.5003, 0.2}, {0.5003, 0.8}, {0.5, 0.8}, {0.5, 0.2}};
    const Rings filled = polygon_ops::subtract({square(0, 0, 1)}, {sliver});
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_DOUBLE_EQ(total_area(filled), 1.0);
    const Polygon lake = {{0.5, 0.2}, {0.6, 0.2}, {0.6, 0.8}, {0.5, 0.8}, {0.5, 0.2}};
    const Rings cut = polygon_ops::subtract({square(0, 0, 1)}, {lake});
    EXPECT_FALSE(covered(cut, {0.57, 0.5}));
    EXPECT_NEAR(total_area(cut), 1.0 - 0.06, 1e-4);
}

TEST(PolygonOps, PointsOnTheGridStayWhereTheyAre) {
    const Polygon coast = {{14.1234, 50.0001}, {14.9999, 50.0002}, {14.5678, 50.9876}, {14.1234, 50.0001}};
    const Rings cut = polygon_ops::intersect({coast}, {square(14, 50, 1)});
    ASSERT_EQ(cut.size(), 1u);
    const std::set<std::pair<double, double>> want = {
        {14.1234, 50.0001}, {14.9999, 50.0002}, {14.5678, 50.9876}};
    std::set<std::pair<double, double>> got;
    for (const Point& p : cut[0]) got.emplace(p.x, p.y);
    EXPECT_EQ(got, want);
}

TEST(PolygonOps, ShrinkMovesInwardAndDropsWhatIsTooNarrow) {
    const Rings in = polygon_ops::shrink({square(0, 0, 1)}, 0.1);
    ASSERT_EQ(in.size(), 1u);
    expect_valid(in);
    EXPECT_NEAR(total_area(in), 0.64, 1e-9);
    EXPECT_EQ(bounds(in[0]).min_x, 0.1);
    EXPECT_EQ(bounds(in[0]).max_y, 0.9);
    // Two touching squares shrink as one shape, not each on its own.
    EXPECT_NEAR(total_area(polygon_ops::shrink({square(0, 0, 1), square(1, 0, 1)}, 0.1)), 1.8 * 0.8, 1e-9);
    EXPECT_TRUE(polygon_ops::shrink({Polygon{{0, 0}, {5, 0}, {5, 0.15}, {0, 0.15}, {0, 0}}}, 0.1).empty());
}

TEST(PolygonOps, GrowMovesOutwardAndJoinsWhatComesClose) {
    const Rings out = polygon_ops::grow({square(0, 0, 1)}, 0.1);
    ASSERT_EQ(out.size(), 1u);
    expect_valid(out);
    EXPECT_NEAR(total_area(out), 1.44, 1e-9) << "mitred corners keep a square square";
    EXPECT_EQ(bounds(out[0]).min_x, -0.1);
    EXPECT_EQ(bounds(out[0]).max_y, 1.1);
    // 0.1 apart: grown by 0.1 they overlap and come as one ring.
    const Rings joined = polygon_ops::grow({square(0, 0, 1), square(1.1, 0, 1)}, 0.1);
    EXPECT_EQ(joined.size(), 1u);
    EXPECT_NEAR(total_area(joined), 2.3 * 1.2, 1e-9);
}

TEST(PolygonOps, DegenerateInputGivesNothingRatherThanBadRings) {
    EXPECT_TRUE(polygon_ops::unite({}).empty());
    EXPECT_TRUE(polygon_ops::unite({Polygon{{0, 0}, {1, 1}, {0, 0}}}).empty()) << "a ring of two points";
    EXPECT_TRUE(polygon_ops::intersect({square(0, 0, 1)}, {}).empty());
    // Three points on one line, as a tiny islet of the source is: Clipper takes no edge of it and would
    // report the operation failed.
    const Polygon flat = {{73.0357, 6.223}, {73.0285, 6.2196}, {73.0321, 6.2213}, {73.0357, 6.223}};
    EXPECT_TRUE(polygon_ops::shrink({flat}, 0.04).empty());
    EXPECT_TRUE(polygon_ops::subtract({flat}, {square(0, 0, 1)}).empty());
    // A bow tie: read by the non-zero rule it is two triangles, each a valid ring.
    const Rings bow = polygon_ops::unite({Polygon{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}});
    expect_valid(bow);
    EXPECT_DOUBLE_EQ(total_area(bow), 2.0);
}

}  // namespace
