// The map is drawn straight onto the window's pixels, at its offset and cut to the window, when the
// window's layout allows, and off-screen and copied otherwise. Every frame here is drawn both ways, on
// a window that holds stale pixels, and the two pictures must agree pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "mapdata/LoadData.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"
#include "screens/ScreenContext.h"
#include "view/MapView.h"

namespace {

using Kind = RecordingCanvas::Kind;

// Whatever the window held before the frame: the last frame, or the frame loop's white.
constexpr Color kStale{250, 20, 160};
constexpr Color kRed{255, 0, 0};
constexpr Color kPanel{200, 200, 200};
constexpr Color kBar{230, 230, 230};
constexpr MapView::Offset kAtOrigin{0, 0};
constexpr MapView::Offset kTestMode{-400, 100};
constexpr MapView::Offset kTermCreator{0, 70};
constexpr double kPragueLon = 14.42, kPragueLat = 50.09;

// The fixture world on a real canvas, with a recording canvas in front of it to tell whether the map
// was copied onto the window.
struct WindowRig {
    explicit WindowRig(int width = 640, int height = 480, Surface::Kind window_kind = Surface::Kind::Opaque)
        : window(width, height, window_kind),
          canvas(&real),
          random(1),
          ctx{window, canvas, fonts, input, random, ResourceRoot{GG_FIXTURES_DIR}},
          low(load_data(ctx.root, "Low_quality")),
          medium(load_data(ctx.root, "Medium_quality")),
          high(load_data(ctx.root, "High_quality")) {
        // The fixture has no user-drawn areas; the term creator's overlay should show one.
        for (MapData* level : {&low, &medium, &high})
            level->new_polygons.set("Oblast", ShapeRecord{{part_of({{10, 46}, {18, 46}, {14, 52}})}});
        view = std::make_unique<MapView>(ctx, high, medium, low);
    }

    // Prague in the window's centre, then wheel steps with the pointer over it.
    void zoom(int steps) {
        const int cx = window.width() / 2, cy = window.height() / 2;
        view->position = {cx - kPragueLon * view->scale, cy + kPragueLat * view->scale};
        for (int i = 0; i < steps; ++i) view->input(wheel_at(1, cx, cy));
    }

    Surface window;
    SurfaceCanvas real;
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random;
    ScreenContext ctx;
    MapData low, medium, high;
    std::unique_ptr<MapView> view;
};

// What a screen does between draw_base_map and composite_overlay.
using Between = std::function<void(WindowRig&)>;

struct Frame {
    std::vector<std::uint32_t> pixels;  // the window after the frame, spare byte masked on Xrgb32
    bool copied = false;                // the map surface was copied onto the window
    int overlay_fills = 0;              // filled shapes drawn on the overlay
    bool map_on_window = false;         // the map surface lay on the window's pixels
};

// One frame starting at the offset given; `between` may move it, as a screen may.
Frame draw_frame(WindowRig& rig, MapView::Offset offset, bool on_window, bool term_creator,
                 const Between& between) {
    MapView& v = *rig.view;
    v.screen_offset = offset;
    rig.window.fill(kStale);
    rig.canvas.clear();
    v.draw_on_window = on_window;
    v.draw_base_map(term_creator);
    if (between) between(rig);
    Frame frame;
    frame.map_on_window = v.draw_surface.underlying() == rig.window.sdl();
    v.composite_overlay();
    frame.overlay_fills =
        static_cast<int>(rig.canvas.calls_of(Kind::FillPolygon, v.highlight_surface).size());
    for (const auto& call : rig.canvas.calls_of(Kind::Blit, rig.window))
        frame.copied |= call.source == &v.draw_surface;
    const std::uint32_t shown = rig.window.layout() == Surface::Layout::Xrgb32 ? 0x00ffffffu : 0xffffffffu;
    const Surface& w = rig.window;
    for (int y = 0; y < w.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(w.pixels() + y * w.pitch());
        for (int x = 0; x < w.width(); ++x) frame.pixels.push_back(row[x] & shown);
    }
    return frame;
}

// Draws the frame on the window (where allowed) and then off-screen and copied, and compares.
// Returns the frame drawn the first way.
Frame expect_same_picture(WindowRig& rig, bool term_creator, const Between& between,
                          const std::string& what) {
    SCOPED_TRACE(what);
    // The copy first, so that the view ends as the game leaves it between frames.
    const MapView::Offset offset = rig.view->screen_offset;
    const Frame copied = draw_frame(rig, offset, false, term_creator, between);
    const Frame direct = draw_frame(rig, offset, true, term_creator, between);
    EXPECT_TRUE(copied.copied);
    EXPECT_NE(direct.copied, direct.map_on_window)
        << "a map drawn on the window must not be copied onto it, an off-screen one must";
    EXPECT_FALSE(copied.map_on_window);
    EXPECT_EQ(direct.pixels.size(), copied.pixels.size());
    std::size_t differ = 0, first = 0;
    for (std::size_t i = 0; i < direct.pixels.size() && i < copied.pixels.size(); ++i) {
        if (direct.pixels[i] == copied.pixels[i]) continue;
        if (differ++ == 0) first = i;
    }
    const int w = rig.window.width();
    EXPECT_EQ(differ, 0u) << "first at (" << first % w << ", " << first / w << "): 0x" << std::hex
                          << direct.pixels[first] << " drawn on the window, 0x" << copied.pixels[first]
                          << " copied";
    return direct;
}

// What the quiz screens draw in a frame: an answer's highlight on the overlay, a marker and a line on
// the map, the naming box and a label blitted onto the map.
void quiz_marks(WindowRig& rig) {
    MapView& v = *rig.view;
    Canvas& c = rig.canvas;
    const Point prague = v.scale_point(kPragueLon, kPragueLat);
    c.fill_polygon(
        v.highlight_surface,
        {{prague.x - 60, prague.y - 40}, {prague.x + 80, prague.y - 10}, {prague.x + 10, prague.y + 70}},
        kRed);
    c.wide_polyline(v.highlight_surface, {{20, 400}, {300, 330}, {420, 450}}, kRed, 5, false);
    c.disc(v.draw_surface, prague, 10, {50, 200, 50});
    c.wide_polyline(v.draw_surface, {{30, 30}, {200, 120}, {330, 60}}, {0, 0, 0}, 3, true);
    c.fill_rect(v.draw_surface, {v.draw_surface.width() / 2 - 120, 0, 240, 40}, {170, 170, 170});
    Surface label(90, 24, Surface::Kind::PerPixelAlpha);
    label.fill({0, 0, 0, 0});
    label.fill_rect(4, 4, 80, 14, {0, 0, 0});
    c.blit(v.draw_surface, label, v.draw_surface.width() / 2 - 45, 8);
}

// What test mode and the term creator paint on the window around the map: their panel or bar, only
// where the map leaves the window uncovered.
void paint_around_the_map(WindowRig& rig, Color colour) {
    const MapView& v = *rig.view;
    const Rect map{v.screen_offset[0], v.screen_offset[1], v.draw_surface.width(), v.draw_surface.height()};
    for (const Rect& strip : rig.window.outside(map)) rig.canvas.fill_rect(rig.window, strip, colour);
}

// A frame of test mode or the term creator: their panel or bar around the map, and marks on it.
Between around_the_map_with_marks(Color panel) {
    return [panel](WindowRig& rig) {
        paint_around_the_map(rig, panel);
        quiz_marks(rig);
    };
}

struct Case {
    std::string name;
    int zoom_steps;
    MapView::Offset offset;
    bool term_creator;
    Between between;
    bool on_window;      // whether the map should have been drawn on the window's pixels
    bool overlay_shows;  // whether anything was drawn on the overlay
};

class MapOnWindow : public ::testing::TestWithParam<Case> {};

TEST_P(MapOnWindow, GivesThePictureOfTheCopy) {
    const Case& c = GetParam();
    WindowRig rig;
    rig.zoom(c.zoom_steps);
    rig.view->screen_offset = c.offset;
    const Frame frame = expect_same_picture(rig, c.term_creator, c.between, c.name);
    EXPECT_EQ(!frame.copied, c.on_window);
    EXPECT_EQ(frame.overlay_fills > 0, c.overlay_shows);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, MapOnWindow,
    ::testing::Values(
        Case{"world", 0, kAtOrigin, false, nullptr, true, false},
        Case{"medium_level", 6, kAtOrigin, false, nullptr, true, false},
        Case{"high_level", 9, kAtOrigin, false, nullptr, true, false},
        Case{"quiz_marks_and_highlight", 6, kAtOrigin, false, quiz_marks, true, true},
        Case{"term_creator_area_on_the_overlay", 6, kAtOrigin, true, nullptr, true, true},
        // Test mode: the map shifted left and down, the panel around it.
        Case{"test_mode", 6, kTestMode, false, around_the_map_with_marks(kPanel), true, true},
        Case{"test_mode_high_level", 9, kTestMode, false, around_the_map_with_marks(kPanel), true, true},
        // A test refused by "znovu" puts the map back at (0, 0) during the frame, after the panel; the
        // frame still shows the map where it was drawn, with the panel around it.
        Case{"test_mode_left_during_the_frame", 6, kTestMode, false,
             [](WindowRig& rig) {
                 paint_around_the_map(rig, kPanel);
                 rig.view->screen_offset = kAtOrigin;
             },
             true, false},
        // The term creator: the map below its bar.
        Case{"term_creator_bar", 6, kTermCreator, true, around_the_map_with_marks(kBar), true, true},
        // An offset that puts the map partly off every edge of the window.
        Case{"map_off_every_edge", 6, {-250, -180}, false, quiz_marks, true, true},
        Case{"map_beyond_the_bottom_right", 6, {300, 200}, false, quiz_marks, true, true}),
    [](const auto& info) { return info.param.name; });

TEST(MapOnWindow, WindowInAnotherLayoutGetsTheCopy) {
    WindowRig rig(640, 480, Surface::Kind::PerPixelAlpha);
    rig.zoom(6);
    EXPECT_TRUE(expect_same_picture(rig, false, quiz_marks, "window with an alpha channel").copied);
}

TEST(MapOnWindow, SwitchingTheOffsetBackAndForthKeepsThePictureAndTheMapOnTheWindow) {
    WindowRig rig;
    rig.zoom(6);
    MapView& v = *rig.view;
    const MapView::Offset steps[] = {kAtOrigin, kTestMode, kAtOrigin, kTermCreator, kTestMode, kAtOrigin};
    for (const MapView::Offset& offset : steps) {
        const std::string what = "offset (" + std::to_string(offset[0]) + ", " + std::to_string(offset[1]) + ")";
        v.screen_offset = offset;
        EXPECT_FALSE(expect_same_picture(rig, false, quiz_marks, what).copied) << what;
        // The map keeps the window's size; only the part on the window exists.
        EXPECT_EQ(v.draw_surface.width(), 640) << what;
        EXPECT_EQ(v.draw_surface.height(), 480) << what;
        const Rect on_window{std::max(0, -offset[0]), std::max(0, -offset[1]), 640 - std::abs(offset[0]),
                             480 - std::abs(offset[1])};
        EXPECT_EQ(v.draw_surface.drawable(), on_window) << what;
    }
}

TEST(MapOnWindow, AfterAResizeTheMapFollowsTheNewWindow) {
    WindowRig rig;
    rig.zoom(6);
    MapView& v = *rig.view;
    ASSERT_FALSE(expect_same_picture(rig, false, quiz_marks, "before the resize").copied);

    // The window replaces (and frees) its surface before the frame's events are handed out, so the
    // events before the resize reach a view whose map surface still has the old size.
    rig.window = Surface(800, 600, Surface::Kind::Opaque);
    v.input(wheel_at(1, 700, 300));  // outside the old 640 x 480 map area
    EXPECT_NEAR(v.scale, 7 * std::pow(1.4, 6), 1e-9);
    EXPECT_EQ(v.draw_surface.width(), 640);
    EXPECT_FALSE(
        expect_same_picture(rig, false, quiz_marks, "resized window, event not yet handed out").copied);
    EXPECT_EQ(v.draw_surface.drawable(), (Rect{0, 0, 640, 480}));

    v.input(Event::resized(800, 600));
    EXPECT_EQ(v.draw_surface.width(), 800);
    EXPECT_EQ(v.highlight_surface.width(), 800);
    EXPECT_FALSE(expect_same_picture(rig, false, quiz_marks, "after the resize").copied);

    // Smaller again, with the event still to come: the old map size reaches past the window.
    rig.window = Surface(500, 400, Surface::Kind::Opaque);
    v.screen_offset = kTestMode;
    EXPECT_FALSE(expect_same_picture(rig, false, quiz_marks, "shrunk, test mode, event to come").copied);
    EXPECT_EQ(v.draw_surface.drawable(), (Rect{400, 0, 400, 300}));
    v.input(Event::resized(500, 400));
    EXPECT_FALSE(expect_same_picture(rig, false, quiz_marks, "smaller, test mode").copied);
    EXPECT_EQ(v.draw_surface.drawable(), (Rect{400, 0, 100, 300}));
    v.screen_offset = kAtOrigin;
    EXPECT_FALSE(expect_same_picture(rig, false, quiz_marks, "smaller, back at the origin").copied);

    // A window narrower than test mode's shift leaves nothing of the map to draw.
    rig.window = Surface(300, 200, Surface::Kind::Opaque);
    v.input(Event::resized(300, 200));
    v.screen_offset = kTestMode;
    EXPECT_FALSE(expect_same_picture(rig, false, quiz_marks, "narrower than the shift").copied);
    EXPECT_EQ(v.draw_surface.drawable().w, 0);
}

}  // namespace
