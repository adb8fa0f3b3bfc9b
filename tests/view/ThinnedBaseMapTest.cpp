// A level whose parts carry thinning ranks is drawn by the base map with the points that rank at
// half a pixel or more at the scale drawn; the enumerations the modes walk, and levels without ranks,
// give every point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ViewTestSupport.h"
#include "geometry/Thinning.h"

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

// A reload replaces some tables and so their ranks: ranking again ranks what came anew, keeps the
// rest, and takes a new generation, so a canvas keeping the last drawing of the base map draws it
// anew.
TEST(ThinnedBaseMap, RankingAfterAReloadRanksWhatCameAnew) {
    MapData data;
    ShapeRecord river;
    river.geometry.push_back(zigzag(0.005));
    data.lines.set("Řeka", river);
    data.polygons.set("Země", river);
    data.generation = MapData::next_generation();
    const auto before = data.generation;
    rank_for_thinning(data);
    EXPECT_NE(data.generation, before);
    EXPECT_EQ(data.lines.find("Řeka")->geometry[0].ranks.size(), 41u);
    // Marked, so that ranking it anew would show.
    data.polygons.update_records([](ShapeRecord& record) { record.geometry[0].ranks.assign(41, 7); });
    const std::vector<std::uint8_t> kept(41, 7);
    ShapeTable reloaded;
    reloaded.set("Jiná řeka", river);
    data.lines = reloaded;
    rank_for_thinning(data);
    EXPECT_EQ(data.lines.find("Jiná řeka")->geometry[0].ranks.size(), 41u);
    EXPECT_EQ(data.polygons.find("Země")->geometry[0].ranks, kept);
}

TEST(ThinnedBaseMap, RankCodesNeverDropAPointRankedAtOrAboveTheTolerance) {
    for (double t : {1e-6, 0.0042, 0.05, 0.5, 3.0}) {
        const std::uint8_t least = rank_code(t);
        for (double r : {t * 0.5, t * 0.83, t * 0.9, t, t * 1.0001, t * 1.2, t * 7}) {
            if (r >= t) {
                EXPECT_GE(rank_code(r), least) << r << " at " << t;
            }
            if (r < 0.84 * t) {
                EXPECT_LT(rank_code(r), least) << r << " at " << t;
            }
        }
    }
    EXPECT_EQ(rank_code(0), 0);
    EXPECT_EQ(rank_code(std::numeric_limits<double>::infinity()), 255);
}

// The map builder opens a hole of a lake or sea by a slit a grid step wide, two vertical edges side by
// side: both stay whole whatever the tolerance, or the slit would widen into a wedge of sea colour. A
// river's points are thinned, though they lie the same way.
TEST(ThinnedBaseMap, TheSlitsOfLakesStay) {
    // A lake around an island, opened by a slit from the island's top to the lake's top at x = 11.
    const Polygon lake = {{10, 40},      {12, 40},      {12, 42},        {11.0001, 42},   {11.0001, 41.5},
                          {11.3, 41.49}, {11.3, 40.5},  {10.7, 40.51},   {10.7, 41.49},   {11, 41.5},
                          {11, 42},      {10, 42}};
    MapData data;
    ShapeRecord record;
    record.geometry.push_back(part_with(lake));
    data.blue_polygons.set("Jezero", record);
    data.lines.set("Řeka", record);
    rank_for_thinning(data);
    const auto& lake_ranks = data.blue_polygons.find("Jezero")->geometry[0].ranks;
    for (std::size_t i : {3u, 4u, 9u, 10u}) EXPECT_EQ(lake_ranks[i], 255) << "slit point " << i;
    // In a river the same points are thinned like any others.
    const auto& river_ranks = data.lines.find("Řeka")->geometry[0].ranks;
    for (std::size_t i : {3u, 4u, 9u, 10u}) EXPECT_LT(river_ranks[i], 255) << "a river is not a lake: point " << i;
}

}  // namespace
