/*
 * Checks which drawing calls a MapView makes for one frame, and in what order, and what the
 * finished pixels look like. A DrawRig loads the same small world into every level, sets the scale
 * and centres the map origin. Most tests then call draw_base_map and compare the calls its
 * recording canvas kept with a list worked out by hand from the same map coordinates.
 * composite_overlay runs after draw_base_map, since it copies the surfaces that call has drawn.
 * One test puts a real canvas behind the recording one and reads colours back from the window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "platform/SurfaceCanvas.h"
#include "view/MapView.h"

namespace {

using Kind = RecordingCanvas::Kind;
using Call = RecordingCanvas::Call;

constexpr Color kSea{100, 100, 255};
constexpr Color kLand{100, 155, 100};
constexpr Color kRiver{60, 60, 200};
constexpr Color kLake{60, 60, 220};
constexpr Color kCapital{209, 49, 245};
constexpr Color kCustom{100, 100, 100};

// One small world, the same at every level, around the map origin, which the view puts at the
// centre of a 400 x 300 window; at every scale used here all of it stays in view.
const Polygon kCountry{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
const Polygon kRiverLine{{-2, 0.8}, {2, 0.9}};
const Polygon kLakeRing{{0.2, 0.2}, {0.6, 0.2}, {0.6, 0.6}};
const Polygon kCustomArea{{-0.5, -0.5}, {0.5, -0.5}, {0, 0.5}};
const Point kCapitalAt{0.1, 0.1};
const Point kBigTownAt{-0.3, 0.2};    // rank 10: in the first pass everywhere
const Point kSmallTownAt{0.4, -0.4};  // rank 3: in the first pass only at level 2

// Wraps the points as a one-part record. The box is ordered min x, min y, max x, max y in map
// units, so kRiverLine gives {-2, 0.8, 2, 0.9}. It starts from points[0], so the polygon must not
// be empty.
ShapeRecord shape(const Polygon& points) {
    ShapePart part;
    part.points = points;
    part.bbox = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& p : points) {
        part.bbox[0] = std::min(part.bbox[0], p.x);
        part.bbox[1] = std::min(part.bbox[1], p.y);
        part.bbox[2] = std::max(part.bbox[2], p.x);
        part.bbox[3] = std::max(part.bbox[3], p.y);
    }
    return ShapeRecord{{part}};
}

// Since every level holds the same shapes, a change of level shows only in map_index, the disc
// sizes and the points of the first pass.
struct DrawRig : ViewRig {
    explicit DrawRig(double scale) : ViewRig(400, 300) {
        for (MapData* level : levels()) {
            level->polygons.set("Země", shape(kCountry));
            level->lines.set("Řeka", shape(kRiverLine));
            level->blue_polygons.set("Jezero", shape(kLakeRing));
            level->new_polygons.set("Oblast", shape(kCustomArea));
            // The capital's rank of 1 is below the small town's 3, yet the expected calls have it
            // in the first pass at every level.
            level->points.set("Hlavní", PointRecord{kCapitalAt, 1, true});
            level->points.set("Velké", PointRecord{kBigTownAt, 10, false});
            level->points.set("Malé", PointRecord{kSmallTownAt, 3, false});
        }
        view.scale = scale;
        view.position = {200, 150};
    }
    // Works out the window position apart from the view's own conversion. Map y grows upwards and
    // window y downwards, hence the minus: at scale 20, (0.1, 0.1) lands on (202, 148).
    Point at(const Point& map) const { return {200 + view.scale * map.x, 150 - view.scale * map.y}; }
    Polygon at(const Polygon& map) const {
        Polygon out;
        for (const Point& p : map) out.push_back(at(p));
        return out;
    }
};

// Fields not set here keep Call's defaults, and expect_same compares them for every kind of call,
// so a test must fill in whatever its call carries beyond kind, target and colour.
Call expect_call(Kind kind, const Surface& target, Color color) {
    Call c;
    c.kind = kind;
    c.target = &target;
    c.color = color;
    return c;
}

// The ASSERTs on sizes keep the indexing below in range; a failing one returns from this helper
// only, and the calling test goes on.
void expect_same(const std::vector<Call>& got, const std::vector<Call>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(got[i].kind, want[i].kind);
        // Compares addresses, so the call must have gone to that very surface, not to one that
        // looks alike.
        EXPECT_EQ(got[i].target, want[i].target);
        EXPECT_EQ(got[i].color, want[i].color);
        ASSERT_EQ(got[i].points.size(), want[i].points.size());
        for (std::size_t k = 0; k < want[i].points.size(); ++k) {
            EXPECT_NEAR(got[i].points[k].x, want[i].points[k].x, 1e-9);
            EXPECT_NEAR(got[i].points[k].y, want[i].points[k].y, 1e-9);
        }
        EXPECT_EQ(got[i].closed, want[i].closed);
        EXPECT_NEAR(got[i].center.x, want[i].center.x, 1e-9);
        EXPECT_NEAR(got[i].center.y, want[i].center.y, 1e-9);
        EXPECT_EQ(got[i].radius, want[i].radius);
    }
}

struct DrawCase {
    std::string name;
    bool term_creator;
    double scale;
    int level;
};

class BaseMap : public ::testing::TestWithParam<DrawCase> {};

TEST_P(BaseMap, DrawsTheLayersInOrderWithTheirColoursAndSizes) {
    const auto& c = GetParam();
    DrawRig rig(c.scale);
    MapView& v = rig.view;
    v.draw_base_map(c.term_creator);
    // The expected radii below are indexed by c.level, so they hold only if the view picked that
    // level.
    EXPECT_EQ(v.map_index, c.level);

    const Surface& map = v.draw_surface;
    const Surface& overlay = v.highlight_surface;
    std::vector<Call> want;
    want.push_back(expect_call(Kind::Fill, map, kSea));
    // The overlay is wiped to transparent in both modes, even when nothing will be drawn on it.
    want.push_back(expect_call(Kind::Fill, overlay, {0, 0, 0, 0}));
    Call country = expect_call(Kind::FillPolygon, map, kLand);
    country.points = rig.at(kCountry);
    want.push_back(country);
    Call outline = expect_call(Kind::Polyline, map, kBlack);
    outline.points = rig.at(kCountry);
    outline.closed = false;
    want.push_back(outline);
    Call river = expect_call(Kind::Polyline, map, kRiver);
    river.points = rig.at(kRiverLine);
    want.push_back(river);
    Call lake = expect_call(Kind::FillPolygon, map, kLake);
    lake.points = rig.at(kLakeRing);
    want.push_back(lake);

    // Indexed by level: capitals follow 2 + 1.5 * level and towns 1 + level / 2, so level 1 gives
    // 3.5 and 1.5.
    const double capital_radius[] = {2, 3.5, 5};
    const double town_radius[] = {1, 1.5, 2};
    auto disc = [&](const Point& at, bool capital) {
        Call d = expect_call(Kind::Disc, map, capital ? kCapital : kBlack);
        d.center = rig.at(at);
        d.radius = capital ? capital_radius[c.level] : town_radius[c.level];
        return d;
    };
    // First pass, then every point in view.
    want.push_back(disc(kCapitalAt, true));
    want.push_back(disc(kBigTownAt, false));
    // Points of the first pass are drawn again in the second, which makes five discs at levels 0
    // and 1 and six at level 2.
    if (c.level == 2) want.push_back(disc(kSmallTownAt, false));
    want.push_back(disc(kCapitalAt, true));
    want.push_back(disc(kBigTownAt, false));
    want.push_back(disc(kSmallTownAt, false));

    // The area is split between surfaces: its fill goes to the overlay, its edge straight onto the
    // map, after all the discs.
    if (c.term_creator) {
        Call area = expect_call(Kind::FillPolygon, overlay, kCustom);
        area.points = rig.at(kCustomArea);
        want.push_back(area);
        Call edge = expect_call(Kind::Polyline, map, kBlack);
        edge.points = rig.at(kCustomArea);
        want.push_back(edge);
    }
    expect_same(rig.canvas.calls(), want);
}

// The level depends on the mode as well as the scale: 70 is still level 1 in the quiz but already
// level 2 in the term creator.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseMap,
    ::testing::Values(DrawCase{"quiz_low", false, 7, 0}, DrawCase{"quiz_medium", false, 20, 1},
                      DrawCase{"quiz_medium_at_70", false, 70, 1}, DrawCase{"quiz_high", false, 150, 2},
                      DrawCase{"term_creator_low", true, 7, 0}, DrawCase{"term_creator_medium", true, 20, 1},
                      DrawCase{"term_creator_high_at_70", true, 70, 2}),
    [](const auto& info) { return info.param.name; });

TEST(BaseMap, CompositeDrawsTheOverlayOnTheMapAndTheMapOnTheWindowAtTheOffset) {
    DrawRig rig(7);
    MapView& v = rig.view;
    // Keeps the map on a surface of its own, so that compositing has to copy it to the window.
    v.draw_on_window = false;
    v.screen_offset = {-400, 100};
    v.draw_base_map(false);
    // A screen that moves the offset later in the frame moves the map from the next frame on: this
    // frame's map was drawn for where it was.
    v.screen_offset = {0, 0};
    // Drops the calls of draw_base_map, leaving just the two copies to check.
    rig.canvas.clear();
    v.composite_overlay();
    const auto& calls = rig.canvas.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, Kind::Blit);
    EXPECT_EQ(calls[0].target, &v.draw_surface);
    EXPECT_EQ(calls[0].source, &v.highlight_surface);
    EXPECT_EQ(calls[0].rect, (Rect{0, 0, 400, 300}));
    EXPECT_EQ(calls[1].kind, Kind::Blit);
    EXPECT_EQ(calls[1].target, &rig.screen);
    EXPECT_EQ(calls[1].source, &v.draw_surface);
    EXPECT_EQ(calls[1].rect, (Rect{-400, 100, 400, 300}));
}

TEST(BaseMap, PixelsOfTheTermCreatorsMapShowTheGreyAreaOverTheLand) {
    // Drawn for real: sea, land, and the user-drawn area through the overlay at alpha 100.
    DrawRig rig(20);
    SurfaceCanvas real;
    RecordingCanvas canvas(&real);
    ScreenContext ctx{rig.screen, canvas, rig.fonts, rig.input, rig.random, ResourceRoot{}};
    // A second view over the rig's data and window. It repeats the rig's scale and position
    // because rig.at() reads those of rig.view.
    MapView v(ctx, rig.high, rig.medium, rig.low);
    v.scale = 20;
    v.position = {200, 150};
    rig.screen.fill({255, 255, 255});
    v.draw_base_map(true);
    v.composite_overlay();

    auto pixel = [&](const Point& map) {
        const Point at = rig.at(map);
        return rig.screen.get_pixel(static_cast<int>(at.x), static_cast<int>(at.y));
    };
    EXPECT_EQ(rig.screen.get_pixel(5, 5), kSea);
    // Land well inside the country, away from the custom area, lake, towns and the river.
    EXPECT_EQ(pixel({-0.8, -0.8}), kLand);
    const Color grey_on_land = pixel({0, -0.3});
    // Blends by alpha 100 of 255. Green goes from 155 towards 100 and ends near 133.4, while red
    // and blue are 100 on both sides and stay; the tolerance of 1 below allows for rounding.
    auto mix = [](int dst, int src) { return dst + (src - dst) * 100.0 / 255.0; };
    EXPECT_NEAR(grey_on_land.r, mix(kLand.r, kCustom.r), 1);
    EXPECT_NEAR(grey_on_land.g, mix(kLand.g, kCustom.g), 1);
    EXPECT_NEAR(grey_on_land.b, mix(kLand.b, kCustom.b), 1);
    EXPECT_EQ(pixel({0.5, 0.3}), kLake);
}

TEST(BaseMap, TheQuizDrawsNoUserDrawnAreas) {
    DrawRig rig(20);
    rig.view.draw_base_map(false);
    EXPECT_TRUE(rig.canvas.calls_of(Kind::FillPolygon, rig.view.highlight_surface).empty());
    EXPECT_EQ(rig.canvas.calls_of(Kind::Polyline).size(), 2u);  // the country's outline and the river
}

}  // namespace
