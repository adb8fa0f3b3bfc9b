/*
 * Checks which shapes and points a MapView delivers for a 200 x 100 window, in what order and with
 * which coordinates. Fixtures are given in surface pixels, turned into map units by map_at and
 * stored in a level's tables; the get_visible_ methods then transform them back, so expected
 * values can be compared exactly. Shapes go through one walk per layer, with culling by bounding
 * box, a minimum size for areas and clipping for some large polygons. Points go through two
 * passes, first those that pass the level's rank test, then each point in view. A visitor
 * returning false ends a walk, and the method then returns false.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ViewTestSupport.h"
#include "geometry/Clip.h"
#include "view/MapView.h"

namespace {

// The view used throughout: a 200 x 100 window, 2 surface pixels per map unit, map origin at surface
// (10, 20). The fixtures are written in surface pixels and turned into map units here; all values
// are dyadic, so the round trip is exact.
constexpr int W = 200, H = 100;
// A power of two, so dividing by it in map_at loses no precision and exact comparisons hold.
constexpr double kScale = 2;
constexpr MapView::Pair kPosition{10, 20};

// The inverse of the view's transform, with y flipped: surface (50, 40) becomes map (20, -10), and
// 10 + 2 * 20 = 50, 20 + 2 * 10 = 40 leads back. It has to change together with kScale and
// kPosition.
Point map_at(const Point& surface) {
    return {(surface.x - kPosition[0]) / kScale, -(surface.y - kPosition[1]) / kScale};
}

ShapePart part_on_surface(const Polygon& surface_points) {
    ShapePart part;
    for (const Point& p : surface_points) part.points.push_back(map_at(p));
    // Needs at least one point, since front() of an empty vector is undefined. The box starts at
    // the first point and not at zero, which would wrongly pull the origin into it.
    const Point& first = part.points.front();
    part.bbox = {first.x, first.y, first.x, first.y};
    // The box is taken from the map-unit points, because flipping y swaps which surface edge is
    // the minimum.
    for (const Point& p : part.points) {
        part.bbox[0] = std::min(part.bbox[0], p.x);
        part.bbox[1] = std::min(part.bbox[1], p.y);
        part.bbox[2] = std::max(part.bbox[2], p.x);
        part.bbox[3] = std::max(part.bbox[3], p.y);
    }
    return part;
}

// A ring round the surface rectangle with `count` points (at least 4): the corners, and the rest
// spread along the top edge.
Polygon ring(double x0, double y0, double x1, double y1, int count = 4) {
    Polygon points{{x0, y0}};
    // One corner before the extra points and three after them give exactly `count` points. The
    // extras stay short of x1 while there are fewer than 32: with 31 points there are 27, ending
    // at 27/32 of the width.
    const int extra = count - 4;
    // Steps of a 32nd keep the coordinates exact through the map-unit round trip.
    for (int i = 1; i <= extra; ++i) points.push_back({x0 + (x1 - x0) / 32 * i, y0});
    points.insert(points.end(), {{x1, y0}, {x1, y1}, {x0, y1}});
    return points;
}

enum class Layer { Polygons, Lines, Water, Custom };

// Returns a reference into the level, so changes made through it reach the tables the view reads.
ShapeTable& table_of(MapData& level, Layer layer) {
    switch (layer) {
        case Layer::Polygons:
            return level.polygons;
        case Layer::Lines:
            return level.lines;
        case Layer::Water:
            return level.blue_polygons;
        default:
            return level.new_polygons;
    }
}

using Delivered = std::vector<std::pair<Polygon, std::string>>;

// Collects what a layer's walk delivers, in order and in surface pixels. Points and names are
// copied, so the result outlives the callback, and returning true keeps the walk going to its end.
Delivered walk(const MapView& v, Layer layer) {
    Delivered out;
    auto keep = [&](const Polygon& points, const std::string& name) {
        out.emplace_back(points, name);
        return true;
    };
    switch (layer) {
        case Layer::Polygons:
            v.get_visible_polygons(keep);
            break;
        case Layer::Lines:
            v.get_visible_lines(keep);
            break;
        case Layer::Water:
            v.get_visible_water_bodeys(keep);
            break;
        case Layer::Custom:
            v.get_visible_custom_polygons(keep);
            break;
    }
    return out;
}

std::string layer_name(Layer layer) {
    switch (layer) {
        case Layer::Polygons:
            return "polygons";
        case Layer::Lines:
            return "lines";
        case Layer::Water:
            return "water";
        default:
            return "custom";
    }
}

// Sets scale and position directly. The shape and point tests send no events, so no zoom, drag or
// clamp alters the transform that map_at assumes.
struct Rig : ViewRig {
    Rig() : ViewRig(W, H) {
        view.scale = kScale;
        view.position = kPosition;
    }
    // Adding under a name already present appends a part to that term. `level` indexes low,
    // medium, high, the same order as map_index.
    void add(Layer layer, const std::string& name, const Polygon& surface_points, int level = 0) {
        MapData& data = *levels()[level];
        ShapeRecord record;
        // set() is given a whole record, so the parts already there are copied first; without this
        // the second part of a term would replace the first.
        if (const ShapeRecord* old = table_of(data, layer).find(name)) record = *old;
        record.geometry.push_back(part_on_surface(surface_points));
        table_of(data, layer).set(name, record);
    }
};

// ---------------------------------------------------------------- culling and minimum size

struct CullCase {
    std::string name;
    Polygon points;  // surface pixels
    // Expected for polygons, water and custom polygons, which must be at least 2 surface pixels
    // both wide and high.
    bool area_passes;
    // Expected for lines, which have no minimum size: even the dot with an empty box is delivered.
    bool line_passes;
};

// Boxes that just touch a window border count as visible, while a gap of a quarter pixel is enough
// to cull. The ring covering the view comes back whole despite its size, as four points are too
// few for clipping.
const std::vector<CullCase> kCullCases = {
    {"inside", ring(50, 40, 60, 50), true, true},
    {"touches_left_border", ring(-10, 40, 0, 50), true, true},
    {"half_pixel_left", ring(-10.5, 40, -0.5, 50), false, false},
    {"touches_bottom_border", ring(50, 100, 60, 110), true, true},
    {"half_pixel_below", ring(50, 100.5, 60, 110), false, false},
    {"touches_right_border", ring(200, 40, 210, 50), true, true},
    {"beyond_right", ring(200.25, 40, 210, 50), false, false},
    {"touches_top_border", ring(50, -10, 60, 0), true, true},
    {"above", ring(50, -10, 60, -0.25), false, false},
    {"covers_the_view", ring(-500, -500, 700, 600), true, true},
    {"narrow_1_9", ring(50, 40, 51.9, 50), false, true},
    {"low_1_9", ring(50, 40, 60, 41.9), false, true},
    {"exactly_2_wide", ring(50, 40, 52, 50), true, true},
    {"exactly_2_high", ring(50, 40, 60, 42), true, true},
    {"dot", {{70, 70}, {70, 70}}, false, true},
};

class Culling : public ::testing::TestWithParam<Layer> {};

// The rows are added in list order and the expected names collected in the same order, so the
// comparison checks the order of delivery as well as the selection.
TEST_P(Culling, DeliversExactlyThePartsInViewInTableOrder) {
    const Layer layer = GetParam();
    const bool is_area = layer != Layer::Lines;
    Rig rig;
    for (const CullCase& c : kCullCases) rig.add(layer, c.name, c.points);
    std::vector<std::string> want;
    for (const CullCase& c : kCullCases)
        if (is_area ? c.area_passes : c.line_passes) want.push_back(c.name);

    const Delivered got = walk(rig.view, layer);
    std::vector<std::string> names;
    for (const auto& [points, name] : got) names.push_back(name);
    EXPECT_EQ(names, want);
    for (const auto& [points, name] : got) {
        // The names matched the expected list above, so each one stems from kCullCases and the
        // search finds its row.
        const auto it = std::find_if(kCullCases.begin(), kCullCases.end(),
                                     [&](const CullCase& c) { return c.name == name; });
        EXPECT_EQ(points, it->points) << name;  // transformed back to the surface pixels it was made from
    }
}

INSTANTIATE_TEST_SUITE_P(Layers, Culling,
                         ::testing::Values(Layer::Polygons, Layer::Lines, Layer::Water, Layer::Custom),
                         [](const auto& info) { return layer_name(info.param); });

// Culling works on single parts and not on whole terms: the middle part of the first term ends at
// x = -40 and is left out, while its neighbours are delivered as separate entries under the same
// name.
TEST(VisibleParts, EveryVisiblePartOfATermComesWithItsName) {
    Rig rig;
    rig.add(Layer::Polygons, "Ostrovy", ring(10, 10, 20, 20));
    rig.add(Layer::Polygons, "Ostrovy", ring(-50, 10, -40, 20));  // out of view
    rig.add(Layer::Polygons, "Ostrovy", ring(30, 10, 40, 20));
    rig.add(Layer::Polygons, "Pevnina", ring(100, 50, 150, 90));
    const Delivered got = walk(rig.view, Layer::Polygons);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (std::pair{ring(10, 10, 20, 20), std::string("Ostrovy")}));
    EXPECT_EQ(got[1], (std::pair{ring(30, 10, 40, 20), std::string("Ostrovy")}));
    EXPECT_EQ(got[2], (std::pair{ring(100, 50, 150, 90), std::string("Pevnina")}));
}

TEST(VisibleParts, ReadTheLevelOfMapIndex) {
    Rig rig;
    rig.add(Layer::Lines, "low", ring(10, 10, 20, 20), 0);
    rig.add(Layer::Lines, "medium", ring(10, 10, 20, 20), 1);
    rig.add(Layer::Lines, "high", ring(10, 10, 20, 20), 2);
    const std::vector<std::string> want = {"low", "medium", "high"};
    for (int level = 0; level < 3; ++level) {
        // Set directly, without choose_map_index, so the test depends on the index alone and not
        // on the scale. Each level holds one line at the same place, and the name tells which
        // table was read.
        rig.view.map_index = level;
        const Delivered got = walk(rig.view, Layer::Lines);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].second, want[level]);
    }
}

TEST(VisibleParts, VisitorCanStopTheWalk) {
    for (Layer layer : {Layer::Polygons, Layer::Lines, Layer::Water, Layer::Custom}) {
        Rig rig;
        for (int i = 0; i < 5; ++i)
            rig.add(layer, "part " + std::to_string(i), ring(10 * i, 10, 10 * i + 5, 20));
        int seen = 0;
        // Returns true on the first call and false on the second, so the walk must end with seen
        // at exactly 2 of the 5 parts.
        auto two = [&](const Polygon&, const std::string&) { return ++seen < 2; };
        bool finished = true;
        switch (layer) {
            case Layer::Polygons:
                finished = rig.view.get_visible_polygons(two);
                break;
            case Layer::Lines:
                finished = rig.view.get_visible_lines(two);
                break;
            case Layer::Water:
                finished = rig.view.get_visible_water_bodeys(two);
                break;
            case Layer::Custom:
                finished = rig.view.get_visible_custom_polygons(two);
                break;
        }
        EXPECT_FALSE(finished) << layer_name(layer);
        EXPECT_EQ(seen, 2) << layer_name(layer);
        // A full walk afterwards still delivers all five parts, so a stopped walk leaves nothing
        // behind that shortens the next one.
        EXPECT_EQ(walk(rig.view, layer).size(), 5u) << layer_name(layer);
    }
}

// ---------------------------------------------------------------- clipping of large country parts

bool inside_view(const Polygon& points) {
    return std::all_of(points.begin(), points.end(),
                       [](const Point& p) { return p.x >= 0 && p.x <= W && p.y >= 0 && p.y <= H; });
}

struct ClipCase {
    std::string name;
    Layer layer;
    Polygon points;  // surface pixels
    // True when the part must come back cut to the window; otherwise its points must be unchanged.
    bool clipped;
};

class LargePart : public ::testing::TestWithParam<ClipCase> {};

// Three conditions must hold together: the polygons layer, more than 30 points, and less than a
// tenth of the box in view. At x0 = -1802 the share is 198 / 2000 = 9.9 percent and the part is
// clipped; at -1800 it is exactly 10 percent and it stays whole.
TEST_P(LargePart, IsClippedOnlyWhenLargeAndMostlyOutOfView) {
    const auto& c = GetParam();
    Rig rig;
    rig.add(c.layer, "Země", c.points);
    const Delivered got = walk(rig.view, c.layer);
    ASSERT_EQ(got.size(), 1u);
    if (c.clipped) {
        EXPECT_EQ(got[0].first, clip_polygon_to_screen(c.points, W, H));
        EXPECT_TRUE(inside_view(got[0].first));
        // Guards the case itself: were the shape already within the window, the two checks above
        // would pass without any clipping.
        EXPECT_NE(got[0].first, c.points);
    } else {
        EXPECT_EQ(got[0].first, c.points);
    }
}

// A ring whose box spans x in [x0, x0 + 2000] and the view's full height: the box's share in view is
// the part of [x0, x0 + 2000] within [0, 200], over 2000.
INSTANTIATE_TEST_SUITE_P(
    Cases, LargePart,
    ::testing::Values(
        ClipCase{"31_points_9_9_percent", Layer::Polygons, ring(-1802, 0, 198, 100, 31), true},
        ClipCase{"31_points_exactly_10_percent", Layer::Polygons, ring(-1800, 0, 200, 100, 31), false},
        ClipCase{"31_points_1_percent", Layer::Polygons, ring(-1980, 0, 20, 100, 31), true},
        ClipCase{"31_points_mostly_in_view", Layer::Polygons, ring(-100, 0, 100, 100, 31), false},
        ClipCase{"30_points_1_percent", Layer::Polygons, ring(-1980, 0, 20, 100, 30), false},
        ClipCase{"30_points_far_larger_than_view", Layer::Polygons, ring(-1e5, -1e5, 20, 1e5, 30), false},
        ClipCase{"water_31_points_1_percent", Layer::Water, ring(-1980, 0, 20, 100, 31), false},
        ClipCase{"custom_31_points_1_percent", Layer::Custom, ring(-1980, 0, 20, 100, 31), false},
        ClipCase{"line_31_points_1_percent", Layer::Lines, ring(-1980, 0, 20, 100, 31), false}),
    [](const auto& info) { return info.param.name; });

TEST(LargePart, ClippedToFewerThanThreePointsIsSkipped) {
    // A triangle whose box reaches into the view's top-left corner while the triangle itself stays
    // beyond the line x + y = -980.
    Polygon triangle{{-1000, -1000}};
    // Extra points along the top edge, from -965 to -20, bring the total to 1 + 28 + 2 = 31, just
    // over the 30 up to which parts are never clipped.
    for (int k = 1; k <= 28; ++k) triangle.push_back({-1000.0 + 35 * k, -1000});
    triangle.insert(triangle.end(), {{20, -1000}, {-1000, 20}});
    ASSERT_EQ(triangle.size(), 31u);
    Rig rig;
    rig.add(Layer::Polygons, "Mimo", triangle);
    // A second part after the triangle shows that the skip drops that one part and the walk goes
    // on.
    rig.add(Layer::Polygons, "Uvnitř", ring(50, 50, 60, 60));
    // The triangle's box overlaps the window by 20 x 20 pixels out of 1020 x 1020, so it passes
    // the culling and is sent to the clip. No point of the window lies inside the triangle, so too
    // little is left to deliver.
    const Delivered got = walk(rig.view, Layer::Polygons);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, "Uvnitř");
}

TEST(LargePart, ClippedToAZeroAreaStripIsStillDelivered) {
    // A rectangle left of the view whose eastern edge lies on x = 0: it touches the view along that edge
    // only, and what the clip keeps is that edge.
    Polygon strip{{-1000, 10}, {0, 10}};
    // Spread along the edge on x = 0, from y = 12.5 to 77.5, so that the clip has several points
    // to keep there. With the four corners they make 31.
    for (int k = 1; k <= 27; ++k) strip.push_back({0, 10 + 2.5 * k});
    strip.insert(strip.end(), {{0, 90}, {-1000, 90}});
    ASSERT_EQ(strip.size(), 31u);
    Rig rig;
    rig.add(Layer::Polygons, "Okraj", strip);
    const Delivered got = walk(rig.view, Layer::Polygons);
    ASSERT_EQ(got.size(), 1u);
    // Whether a clipped part is dropped depends on its number of points and not on its area, which
    // is zero here. The box shares no area with the window either, so the share is 0 and clipping
    // applies.
    EXPECT_GE(got[0].first.size(), 3u);
    for (const Point& p : got[0].first) EXPECT_EQ(p.x, 0);
}

// ---------------------------------------------------------------- points

struct PointEntry {
    std::string name;
    Point at;  // surface pixels
    double rank;
    bool capital;
};

struct PointRig : Rig {
    // Stores the point in one level's table, so map_index must be set to the same level for the
    // view to see it.
    void add_point(const PointEntry& e, int level) {
        levels()[level]->points.set(e.name, PointRecord{map_at(e.at), e.rank, e.capital});
    }
    // A point that passes the rank test appears twice in the result, once for each pass.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        view.get_visible_points([&](const Point&, const std::string& name, double, bool) {
            out.push_back(name);
            return true;
        });
        return out;
    }
};

struct RankCase {
    int level;
    double rank;
    bool capital;
    // 2 when the point passes the level's rank test and so comes in both passes, 1 when it comes
    // in the second pass alone.
    int times;
};

class PointRank : public ::testing::TestWithParam<RankCase> {};

TEST_P(PointRank, DecidesWhetherAPointComesOnceOrTwice) {
    const auto& c = GetParam();
    PointRig rig;
    rig.view.map_index = c.level;
    rig.add_point({"Město", {100, 50}, c.rank, c.capital}, c.level);
    EXPECT_EQ(rig.names(), std::vector<std::string>(c.times, "Město"));
}

// Level 0 lets a rank of 9 pass but not 8.5, level 1 a rank of 8 but not 7.9, and level 2 even 0.
// A capital passes whatever its rank, as the rows with ranks 0 and 1 show.
INSTANTIATE_TEST_SUITE_P(Cases, PointRank,
                         ::testing::Values(RankCase{0, 8, false, 1}, RankCase{0, 8.5, false, 1},
                                           RankCase{0, 9, false, 2}, RankCase{0, 0, true, 2},
                                           RankCase{0, 10, true, 2}, RankCase{1, 7, false, 1},
                                           RankCase{1, 7.9, false, 1}, RankCase{1, 8, false, 2},
                                           RankCase{1, 1, true, 2}, RankCase{2, 0, false, 2},
                                           RankCase{2, 10, false, 2}, RankCase{2, 0, true, 2}));

TEST(VisiblePoints, FirstThePassingPointsThenEveryPointInViewEachInTableOrder) {
    PointRig rig;
    const std::vector<PointEntry> entries = {
        {"a", {10, 10}, 5, false},  {"b", {20, 10}, 9, false},    {"c", {30, 10}, 1, true},
        {"d", {300, 10}, 10, true}, {"e", {40, 10}, 8.99, false}, {"f", {50, 10}, 10, false},
    };
    for (const PointEntry& e : entries) rig.add_point(e, 0);
    // At level 0 the first pass gives b (rank 9), c (a capital) and f (rank 10); the second gives
    // these again among a and e. Point d is in neither: it would pass by rank, but x = 300 lies
    // outside the window.
    EXPECT_EQ(rig.names(), (std::vector<std::string>{"b", "c", "f", "a", "b", "c", "e", "f"}));
}

TEST(VisiblePoints, DeliversTransformedPositionsWithRankAndCapital) {
    PointRig rig;
    rig.view.map_index = 2;
    rig.add_point({"Praha", {123.5, 45.25}, 10, true}, 2);
    std::vector<std::tuple<Point, std::string, double, bool>> got;
    rig.view.get_visible_points([&](const Point& p, const std::string& name, double rank, bool capital) {
        got.emplace_back(p, name, rank, capital);
        return true;
    });
    // Two deliveries of the same point, one per pass. Both must carry the full data, so a visitor
    // can't tell the passes apart by the arguments.
    ASSERT_EQ(got.size(), 2u);
    for (const auto& g : got)
        EXPECT_EQ(g, (std::tuple{Point{123.5, 45.25}, std::string("Praha"), 10.0, true}));
}

TEST(VisiblePoints, OnTheBorderAreDeliveredOutsideNever) {
    PointRig rig;
    // At level 2 each rank passes, so position alone decides here whether a point is delivered.
    rig.view.map_index = 2;
    const std::vector<PointEntry> on = {{"left", {0, 50}, 10, true},
                                        {"right", {200, 50}, 10, false},
                                        {"top", {100, 0}, 10, true},
                                        {"bottom", {100, 100}, 10, false},
                                        {"corner", {200, 100}, 10, true}};
    const std::vector<PointEntry> off = {{"west", {-0.5, 50}, 10, true},
                                         {"east", {200.5, 50}, 10, true},
                                         {"north", {100, -0.25}, 10, true},
                                         {"south", {100, 100.5}, 10, false}};
    for (const PointEntry& e : on) rig.add_point(e, 2);
    for (const PointEntry& e : off) rig.add_point(e, 2);
    std::vector<std::string> want;
    // The points on the border are expected in table order, and then the whole sequence once more
    // for the second pass.
    for (int pass = 0; pass < 2; ++pass)
        for (const PointEntry& e : on) want.push_back(e.name);
    EXPECT_EQ(rig.names(), want);
}

TEST(VisiblePoints, SecondPassReadsTheWindowSizeAgain) {
    // A window that narrows during the first pass: the second pass culls by the new width.
    PointRig rig;
    rig.view.map_index = 2;
    rig.add_point({"near", {50, 50}, 10, false}, 2);
    rig.add_point({"far", {150, 50}, 10, false}, 2);
    std::vector<std::string> got;
    rig.view.get_visible_points([&](const Point&, const std::string& name, double, bool) {
        got.push_back(name);
        // Replaces the window during the very first call. "far" at x = 150 still follows, so the
        // first pass goes on with the width of 200 it began with; the second pass uses 100 and
        // leaves it out.
        if (got.size() == 1) rig.screen = Surface(100, 100, Surface::Kind::Opaque);
        return true;
    });
    EXPECT_EQ(got, (std::vector<std::string>{"near", "far", "near"}));
}

TEST(VisiblePoints, VisitorCanStopTheWalk) {
    PointRig rig;
    rig.view.map_index = 2;
    for (int i = 0; i < 4; ++i) rig.add_point({"p" + std::to_string(i), {10.0 + i, 10}, 10, false}, 2);
    int seen = 0;
    const bool finished = rig.view.get_visible_points([&](const Point&, const std::string&, double, bool) {
        // Four points make up the first pass, so the fifth call is the first one of the second
        // pass. The stop has to work there too and make the method return false.
        return ++seen < 5;  // stops in the second pass
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(seen, 5);
}

}  // namespace
