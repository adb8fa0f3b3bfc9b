// A level whose parts carry thinning ranks is drawn by the base map with the points that rank above
// half a pixel at the scale drawn; the enumerations the modes walk, and levels without ranks, give
// every point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ViewTestSupport.h"

namespace {

using Kind = RecordingCanvas::Kind;

ShapePart part_with(const Polygon& points) {
    ShapePart part;
    part.points = points;
    part.bbox = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& p : points)
        part.bbox = {std::min(part.bbox[0], p.x), std::min(part.bbox[1], p.y), std::max(part.bbox[2], p.x),
                     std::max(part.bbox[3], p.y)};
    return part;
}

// A river that zigzags with teeth of a given height (map units).
ShapePart zigzag(double tooth) {
    Polygon points;
    for (int i = 0; i <= 40; ++i) points.push_back({13 + i * 0.05, 50 + (i % 2 ? tooth : 0)});
    return part_with(points);
}

std::size_t drawn_points(const RecordingCanvas& canvas, Kind kind) {
    std::size_t n = 0;
    for (const auto& call : canvas.calls_of(kind)) n += call.points.size();
    return n;
}

TEST(ThinnedBaseMap, DrawsOnlyWhatRanksAboveHalfAPixel) {
    struct Case {
        const char* what;
        double scale;
        double tooth;        // map units
        bool ranked;         // rank_for_thinning ran on the level
        std::size_t points;  // of the river, as drawn
    };
    // At scale 20 half a pixel is 0.025 map units.
    const Case cases[] = {
        {"teeth of a tenth of a pixel go", 20, 0.005, true, 2},
        {"teeth of a pixel stay", 20, 0.05, true, 41},
        {"the same teeth at a scale where they are a fifth of a pixel go", 12, 0.0167, true, 2},
        {"unranked levels draw every point", 20, 0.005, false, 41},
    };
    for (const Case& c : cases) {
        ViewRig rig;
        ShapeRecord river;
        river.geometry.push_back(zigzag(c.tooth));
        rig.medium.lines.set("Řeka", river);
        if (c.ranked) rank_for_thinning(rig.medium);
        rig.view.scale = c.scale;
        rig.view.position = {960 - 14 * c.scale, 540 + 50 * c.scale};  // the river in the middle
        rig.view.draw_base_map(false);
        ASSERT_EQ(rig.view.map_index, 1) << c.what;
        EXPECT_EQ(drawn_points(rig.canvas, Kind::Polyline), c.points) << c.what;
        // The modes look for terms among every point.
        std::size_t walked = 0;
        rig.view.get_visible_lines([&](const Polygon& points, const std::string&) {
            walked += points.size();
            return true;
        });
        EXPECT_EQ(walked, 41u) << c.what;
    }
}

// A reload replaces the tables and so their ranks; ranking again takes a new generation, so a canvas
// keeping the last drawing of the base map draws it anew.
TEST(ThinnedBaseMap, RankingTakesANewGeneration) {
    MapData data;
    ShapeRecord river;
    river.geometry.push_back(zigzag(0.005));
    data.lines.set("Řeka", river);
    data.generation = MapData::next_generation();
    const auto before = data.generation;
    rank_for_thinning(data);
    EXPECT_NE(data.generation, before);
    EXPECT_EQ(data.lines.find("Řeka")->geometry[0].ranks.size(), 41u);
}

// Two lakes that share a boundary keep its points in both, whatever the tolerance, so no hair of sea
// colour shows between them.
TEST(ThinnedBaseMap, LakesKeepTheBoundaryTheyShare) {
    MapData data;
    Polygon shared;
    for (int i = 0; i <= 20; ++i) shared.push_back({10 + i * 0.1, 40 + 0.001 * (i % 3)});
    Polygon north = shared, south(shared.rbegin(), shared.rend());
    north.push_back({12, 41});
    north.push_back({10, 41});
    south.push_back({10, 39});
    south.push_back({12, 39});
    ShapeRecord a, b;
    a.geometry.push_back(part_with(north));
    b.geometry.push_back(part_with(south));
    data.blue_polygons.set("Severní", a);
    data.blue_polygons.set("Jižní", b);
    rank_for_thinning(data);
    for (const char* name : {"Severní", "Jižní"}) {
        const ShapePart& part = data.blue_polygons.find(name)->geometry[0];
        for (std::size_t i = 0; i < part.points.size(); ++i) {
            const bool on_boundary = std::abs(part.points[i].y - 40) < 0.01;
            if (on_boundary) {
                EXPECT_TRUE(std::isinf(part.ranks[i])) << name << " " << i;
            }
        }
    }
    // The same boundary in a river is thinned: its wiggle of a thousandth is nothing at any scale.
    ShapeRecord river;
    river.geometry.push_back(part_with(shared));
    data.lines.set("Řeka", river);
    rank_for_thinning(data);
    const auto& ranks = data.lines.find("Řeka")->geometry[0].ranks;
    EXPECT_LT(ranks[5], 0.01f);
}

}  // namespace
