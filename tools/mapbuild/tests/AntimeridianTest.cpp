#include <gtest/gtest.h>

#include <cmath>

#include "Antimeridian.h"
#include "PlanarMath.h"

namespace {

bool all_on_map(const std::vector<Polygon>& shapes) {
    for (const Polygon& s : shapes)
        for (const Point& p : s)
            if (p.x < -180 || p.x > 180) return false;
    return true;
}

bool no_edge_sweeps(const Polygon& points) {
    for (std::size_t i = 1; i < points.size(); ++i)
        if (std::abs(points[i].x - points[i - 1].x) > 180 &&
            !(std::abs(points[i].y) == 90 && std::abs(points[i - 1].y) == 90))
            return false;
    return true;
}

TEST(FlattenRing, LeavesARingAwayFromTheAntimeridianAsItIs) {
    Polygon ring{{10, 10}, {20, 10}, {20, 20}, {10, 10}};
    std::vector<Polygon> flat = flatten_ring(ring);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0], ring);
}

struct CrossingCase {
    const char* name;
    Polygon ring;      // on the sphere, closed
    double east_area;  // of the part between the west edge of the crossing and 180
    double west_area;  // of the part between -180 and the east edge
};

class CrossingRing : public ::testing::TestWithParam<CrossingCase> {};

// An island astride the antimeridian (Fiji's Vanua Levu, Chukotka) becomes two rings that meet at the
// map's edges, with nothing lost and nothing sweeping across the map.
TEST_P(CrossingRing, IsCutIntoTwoRingsAtTheMapEdges) {
    const CrossingCase& c = GetParam();
    std::vector<Polygon> flat = flatten_ring(c.ring);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_TRUE(all_on_map(flat));
    for (const Polygon& r : flat) {
        EXPECT_TRUE(no_edge_sweeps(r));
        EXPECT_EQ(r.front(), r.back()) << "rings stay closed";
    }
    Box east = bounds(flat[0].front().x > 0 ? flat[0] : flat[1]);
    Box west = bounds(flat[0].front().x > 0 ? flat[1] : flat[0]);
    EXPECT_EQ(east.max_x, 180);
    EXPECT_EQ(west.min_x, -180);
    EXPECT_NEAR(ring_area(flat[0].front().x > 0 ? flat[0] : flat[1]), c.east_area, 1e-9);
    EXPECT_NEAR(ring_area(flat[0].front().x > 0 ? flat[1] : flat[0]), c.west_area, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Antimeridian, CrossingRing,
    ::testing::Values(
        // A square from 178 to 182 (= -178), starting on the east side.
        CrossingCase{"starts_east", {{178, -10}, {-178, -10}, {-178, -6}, {178, -6}, {178, -10}}, 8, 8},
        // The same square walked from its west side, the other way round.
        CrossingCase{"starts_west", {{-178, -6}, {-178, -10}, {178, -10}, {178, -6}, {-178, -6}}, 8, 8},
        // Mostly on the east side: a quadrilateral of area 6 with a corner of area 0.5 past 180.
        CrossingCase{"lopsided", {{177, 60}, {179, 60}, {-179, 62}, {177, 62}, {177, 60}}, 5.5, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlattenRing, ClosesARingRoundThePoleAlongTheBottomOfTheMap) {
    // Antarctica as the sphere has it: one ring round the pole, crossing the antimeridian once.
    Polygon ring{{-180, -80}, {-90, -70}, {0, -65}, {90, -70}, {179.5, -80}, {-180, -80}};
    std::vector<Polygon> flat = flatten_ring(ring);
    ASSERT_EQ(flat.size(), 1u);
    const Polygon& r = flat[0];
    EXPECT_TRUE(all_on_map(flat));
    EXPECT_TRUE(no_edge_sweeps(r));
    Box b = bounds(r);
    EXPECT_EQ(b.min_y, -90) << "closed along the bottom edge";
    EXPECT_EQ(b.min_x, -180);
    EXPECT_EQ(b.max_x, 179.5);
    // The filled area is the land south of the coast, not a band cut across the map.
    double coast = ring_area(Polygon{{-180, -80}, {-90, -70}, {0, -65}, {90, -70}, {179.5, -80}});
    EXPECT_GT(ring_area(r), 359.5 * 10) << "reaches from the coast down to -90";
    EXPECT_GT(ring_area(r), coast);
}

TEST(FlattenRing, DropsARingLyingOnThePoleLine) {
    Polygon sliver{{-180, -89.999}, {90, -89.999}, {0, -89.999}, {-90, -89.999}, {-180, -89.999}};
    EXPECT_TRUE(flatten_ring(sliver).empty());
}

TEST(FlattenLine, CutsALineWhereItCrossesTheAntimeridian) {
    // From 179 to -179 the line crosses 180 half-way, at the mean latitude.
    Polygon line{{178, 60}, {179, 60}, {-179, 62}, {-178, 62}};
    std::vector<Polygon> pieces = flatten_line(line);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].front(), (Point{178, 60}));
    EXPECT_EQ(pieces[0].back(), (Point{180, 61}));
    EXPECT_EQ(pieces[1].front(), (Point{-180, 61}));
    EXPECT_EQ(pieces[1].back(), (Point{-178, 62}));
    EXPECT_TRUE(all_on_map(pieces));
}

TEST(FlattenLine, LeavesOtherLinesAlone) {
    Polygon line{{14.4, 50.1}, {14.3, 50.3}, {14.2, 50.5}};
    std::vector<Polygon> pieces = flatten_line(line);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], line);
}

}  // namespace
