#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
// minus the land must come as pieces that leave the island out and still cover all of the sea.
TEST(PolygonOps, ResultsWithHolesComeAsPiecesWithout) {
    const Rings island = polygon_ops::subtract({square(2, 2, 6)}, {square(4, 4, 2)});
    const Rings islet = {square(4.5, 4.5, 1)};
    Rings all_land = island;
    all_land.insert(all_land.end(), islet.begin(), islet.end());
    EXPECT_DOUBLE_EQ(total_area(island), 36 - 4);
    const Rings sea = polygon_ops::subtract({square(0, 0, 10)}, all_land);
    expect_valid(sea);
    EXPECT_NEAR(total_area(sea), 100 - 36 + 4 - 1, 1e-9) << "the island's lake, minus the islet, is sea";
    for (Point on_land : {Point{3, 3}, Point{7.5, 5}, Point{5, 5}})
        EXPECT_FALSE(covered(sea, on_land)) << on_land.x << " " << on_land.y;
    for (Point at_sea : {Point{1, 1}, Point{9, 5}, Point{5, 9.5}, Point{4.2, 4.2}})
        EXPECT_TRUE(covered(sea, at_sea)) << at_sea.x << " " << at_sea.y;
}

// Neighbouring outlines leave slivers between them; a hole that thin shows at no zoom and is filled over
// rather than cut around.
TEST(PolygonOps, SliverHolesAreFilledOver) {
    const Polygon sliver = {{0.5, 0.2}, {0.5003, 0.2}, {0.5003, 0.8}, {0.5, 0.8}, {0.5, 0.2}};
    const Rings filled = polygon_ops::subtract({square(0, 0, 1)}, {sliver});
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_DOUBLE_EQ(total_area(filled), 1.0);
    const Polygon lake = {{0.5, 0.2}, {0.6, 0.2}, {0.6, 0.8}, {0.5, 0.8}, {0.5, 0.2}};
    const Rings cut = polygon_ops::subtract({square(0, 0, 1)}, {lake});
    EXPECT_GT(cut.size(), 1u);
    EXPECT_NEAR(total_area(cut), 1.0 - 0.06, 1e-9);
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

TEST(PolygonOps, DegenerateInputGivesNothingRatherThanBadRings) {
    EXPECT_TRUE(polygon_ops::unite({}).empty());
    EXPECT_TRUE(polygon_ops::unite({Polygon{{0, 0}, {1, 1}, {0, 0}}}).empty()) << "a ring of two points";
    EXPECT_TRUE(polygon_ops::intersect({square(0, 0, 1)}, {}).empty());
    // A bow tie: read by the non-zero rule it is two triangles, each a valid ring.
    const Rings bow = polygon_ops::unite({Polygon{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}});
    expect_valid(bow);
    EXPECT_DOUBLE_EQ(total_area(bow), 2.0);
}

}  // namespace
