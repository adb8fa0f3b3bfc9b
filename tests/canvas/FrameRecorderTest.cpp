#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/DrawList.h"
#include "platform/FrameRecorder.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"

namespace {

// The surfaces one side of a comparison draws with.
struct World {
    Surface screen{64, 48, Surface::Kind::Opaque};
    Surface overlay{64, 48, Surface::Kind::PerPixelAlpha};
    Surface label{11, 6, Surface::Kind::PerPixelAlpha};
    Surface photo{300, 300, Surface::Kind::Opaque};  // too large to be known by its pixels
    std::optional<Surface> scratch;
};

// Draws frame `n` of a scenario on `w` through `c`; what happens outside the canvas happens here too.
using Scenario = std::function<void(Canvas& c, World& w, int n)>;

// The quiz's frame in small: the screen cleared, a map, an overlay composited, a label on top.
void usual_frame(Canvas& c, World& w, int moved) {
    c.fill(w.screen, {255, 255, 255});
    c.fill(w.overlay, {0, 0, 0, 0});
    c.fill_and_outline(w.screen, {{4.0 + moved, 4}, {40, 8}, {30, 40}}, {100, 155, 100}, {0, 0, 0});
    c.polyline(w.screen, {{0, 47}, {63, 0.5}}, {60, 60, 200}, false);
    c.disc(w.overlay, {20, 20}, 5.5, {255, 0, 0, 255});
    c.blit(w.screen, w.overlay, 0, 0);
    c.blit(w.screen, w.label, 30, 30);
}

struct Case {
    const char* name;
    Scenario frame;
    // Frames (from the third on) that may be left undrawn; -1: any number, checked only for pixels.
    int expect_not_drawn;
};

std::string first_difference(const Surface& a, const Surface& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.get_pixel(x, y) == b.get_pixel(x, y)))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FrameRecorderCases : public ::testing::TestWithParam<Case> {};

TEST_P(FrameRecorderCases, ShowsWhatDrawingEveryFrameShows) {
    const Case& c = GetParam();
    constexpr int kFrames = 8;
    World saving_world, drawing_world;
    for (World* w : {&saving_world, &drawing_world}) w->label.fill({20, 30, 40, 200});
    SurfaceCanvas pixels_a, pixels_b;
    FrameRecorder recorder(pixels_a);
    for (int n = 0; n < kFrames; ++n) {
        recorder.begin_frame();
        c.frame(recorder, saving_world, n);
        const bool changed = recorder.end_frame();
        c.frame(pixels_b, drawing_world, n);
        ASSERT_EQ(first_difference(saving_world.screen, drawing_world.screen), "") << "frame " << n;
        if (n == 0) {
            EXPECT_TRUE(changed);
        }
    }
    if (c.expect_not_drawn >= 0) {
        EXPECT_EQ(recorder.frames_not_drawn(), static_cast<std::uint64_t>(c.expect_not_drawn));
    }
}

const Case kCases[] = {
    // The same frame again and again: drawn twice (the second tells that it rests), then not at all.
    {"Resting", [](Canvas& c, World& w, int) { usual_frame(c, w, 0); }, 6},
    // The map moves every other frame: a frame that differs is drawn, and the rest starts anew after it.
    {"MovingNowAndThen", [](Canvas& c, World& w, int n) { usual_frame(c, w, n / 3); }, 2},
    // A label drawn anew outside the canvas, same size, same object, other pixels: its stamp tells.
    {"LabelRewritten",
     [](Canvas& c, World& w, int n) {
         if (n == 4) w.label.fill({200, 10, 10, 255});
         usual_frame(c, w, 0);
     },
     4},
    // A large surface drawn anew outside the canvas: its stamp tells.
    {"LargeSourceRewritten",
     [](Canvas& c, World& w, int n) {
         if (n == 0 || n == 4) w.photo.fill({static_cast<std::uint8_t>(n), 50, 50});
         usual_frame(c, w, 0);
         c.blit(w.screen, w.photo, 20, 20);
     },
     4},
    // A text rendered anew every frame, the same each time: known by its pixels, it rests.
    {"LabelRenderedEveryFrame",
     [](Canvas& c, World& w, int n) {
         w.label = Surface(11, 6, Surface::Kind::PerPixelAlpha);
         w.label.fill({20, 30, static_cast<std::uint8_t>(n < 4 ? 40 : 41), 200});
         usual_frame(c, w, 0);
     },
     4},
    // An empty text rendered anew every frame: a surface of no width, with no pixels.
    {"EmptyLabelEveryFrame",
     [](Canvas& c, World& w, int) {
         usual_frame(c, w, 0);
         w.scratch.emplace(0, 20, Surface::Kind::Opaque);
         c.blit(w.screen, *w.scratch, 5, 5);
     },
     6},
    // A label made anew in the frame, drawn, and destroyed before the frame ends.
    {"LabelOfTheFrame",
     [](Canvas& c, World& w, int n) {
         usual_frame(c, w, 0);
         w.scratch.emplace(8, 8, Surface::Kind::Opaque);
         w.scratch->fill({static_cast<std::uint8_t>(n < 5 ? 0 : 90), 0, 0});
         c.blit(w.screen, *w.scratch, 2, 2);
         w.scratch.reset();
     },
     -1},
    // A surface never cleared gains every frame: nothing may be left undrawn.
    {"Accumulating",
     [](Canvas& c, World& w, int) {
         c.fill_rect(w.overlay, {0, 0, 64, 48}, {0, 0, 255, 40});
         c.fill(w.screen, {255, 255, 255});
         c.blit(w.screen, w.overlay, 0, 0);
     },
     0},
    // The screen written outside the canvas after the canvas drew on it.
    {"WrittenOutside",
     [](Canvas& c, World& w, int n) {
         usual_frame(c, w, 0);
         w.screen.fill_rect(n % 2, 0, 5, 5, {0, 0, 0});
     },
     0},
    // A source surface read outside the canvas while the frame is written down.
    {"ReadOutside",
     [](Canvas& c, World& w, int) {
         usual_frame(c, w, 0);
         w.screen.blit(w.label, 1, 1);
     },
     0},
};

INSTANTIATE_TEST_SUITE_P(Frames, FrameRecorderCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The base map as a run: shapes decided by `key` alone.
void map_run(Canvas& c, World& w, int key, int& drawn_by_caller) {
    if (c.begin_run(w.screen, static_cast<std::uint64_t>(key))) return;
    ++drawn_by_caller;
    c.fill_and_outline(w.screen, {{4.0 + key, 4}, {40, 8}, {30, 40}}, {100, 155, 100}, {0, 0, 0});
    c.polyline(w.screen, {{0, 47}, {63, 0.5 + key}}, {60, 60, 200}, false);
    c.end_run();
}

TEST(FrameRecorder, KeepsARunWhileItsKeyStaysAndDrawsItWhereTheFrameNeedsIt) {
    World saving_world, drawing_world;
    SurfaceCanvas pixels_a, pixels_b;
    FrameRecorder recorder(pixels_a);
    int drawn_by_caller = 0, drawn_straight = 0;
    // The key changes at frame 6; a label over the map changes at frames 3 and 9, while the key stays.
    auto frame = [](Canvas& c, World& w, int n, int& by_caller) {
        c.fill(w.screen, {255, 255, 255});
        map_run(c, w, n < 6 ? 1 : 2, by_caller);
        c.fill_rect(w.screen, {2, 2, 5, 5}, {static_cast<std::uint8_t>(n < 3 ? 0 : n < 9 ? 80 : 160), 0, 0});
    };
    for (int n = 0; n < 12; ++n) {
        recorder.begin_frame();
        frame(recorder, saving_world, n, drawn_by_caller);
        recorder.end_frame();
        frame(pixels_b, drawing_world, n, drawn_straight);
        ASSERT_EQ(first_difference(saving_world.screen, drawing_world.screen), "") << "frame " << n;
    }
    EXPECT_EQ(drawn_straight, 12);
    // Each key's run made twice (once to see it stay, once to keep it), then drawn from what was kept.
    EXPECT_EQ(drawn_by_caller, 4);
    EXPECT_GT(recorder.frames_not_drawn(), 0u);
}

TEST(FrameRecorder, ARunHoldingWhatARunMayNotIsNeverKept) {
    World w;
    SurfaceCanvas pixels;
    FrameRecorder recorder(pixels);
    int drawn_by_caller = 0;
    for (int n = 0; n < 6; ++n) {
        recorder.begin_frame();
        recorder.fill(w.screen, {255, 255, 255});
        if (!recorder.begin_run(w.screen, 7)) {
            ++drawn_by_caller;
            recorder.blit(w.screen, w.label, 3, 3);
            recorder.end_run();
        }
        recorder.end_frame();
    }
    EXPECT_EQ(drawn_by_caller, 6);
    EXPECT_EQ(recorder.frames_not_drawn(), 0u);
}

TEST(FrameRecorder, ReportsAChangeWhenForcedOrOff) {
    World w;
    SurfaceCanvas pixels;
    FrameRecorder recorder(pixels);
    auto frame = [&] {
        recorder.begin_frame();
        usual_frame(recorder, w, 0);
        return recorder.end_frame();
    };
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
    EXPECT_FALSE(frame());
    recorder.force_change();
    EXPECT_TRUE(frame());
    recorder.set_enabled(false);
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame());
    EXPECT_EQ(recorder.frames_not_drawn(), 1u);
}

TEST(DrawList, ReplaysEveryCallWithItsArgumentsInOrder) {
    World w;
    RecordingCanvas direct, replayed;
    DrawList list;
    for (Canvas* c : std::initializer_list<Canvas*>{&direct, &list}) {
        c->fill(w.screen, {1, 2, 3});
        c->fill_polygon(w.overlay, {{1, 1}, {5, 1}, {5, 5}}, {4, 5, 6});
        c->polyline(w.screen, {{0, 0}, {3, 4}}, {7, 8, 9}, true);
        c->fill_and_outline(w.screen, {{0, 0}, {9, 0}, {0, 9}}, {1, 1, 1}, {2, 2, 2});
        c->wide_polyline(w.screen, {{0, 0}, {3, 4}, {6, 0}}, {10, 11, 12}, 4.5, false);
        c->disc(w.screen, {7.5, 8.25}, 3.5, {13, 14, 15});
        c->fill_rect(w.overlay, {1, 2, 3, 4}, {16, 17, 18, 19});
        c->outline_rect(w.screen, {5, 6, 7, 8}, {20, 21, 22}, 2);
        c->blit(w.screen, w.label, 9, 10);
    }
    // A list used again keeps its slots; what it replays is only what was written since.
    DrawList reused = list;
    reused.clear();
    reused.disc(w.overlay, {1, 1}, 1, {3, 3, 3});
    list.replay(replayed);
    const auto& a = direct.calls();
    const auto& b = replayed.calls();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].kind, b[i].kind) << i;
        EXPECT_EQ(a[i].target, b[i].target) << i;
        EXPECT_EQ(a[i].color, b[i].color) << i;
        EXPECT_EQ(a[i].points, b[i].points) << i;
        EXPECT_EQ(a[i].closed, b[i].closed) << i;
        EXPECT_EQ(a[i].width, b[i].width) << i;
        EXPECT_EQ(a[i].center, b[i].center) << i;
        EXPECT_EQ(a[i].radius, b[i].radius) << i;
        EXPECT_EQ(a[i].rect, b[i].rect) << i;
        EXPECT_EQ(a[i].source, b[i].source) << i;
    }
    RecordingCanvas one;
    reused.replay(one);
    ASSERT_EQ(one.calls().size(), 1u);
    EXPECT_EQ(one.calls()[0].kind, RecordingCanvas::Kind::Disc);
}

}  // namespace
