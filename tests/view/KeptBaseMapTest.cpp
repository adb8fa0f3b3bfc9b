// The base map kept by the FrameRecorder while its view and data stay is drawn anew when either
// changes: a reload of the level in place (as after the term creator saves), a moved view, a resized
// window. Every frame is compared with a view that draws straight.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/LoadData.h"
#include "platform/Fonts.h"
#include "platform/FrameRecorder.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"
#include "screens/ScreenContext.h"
#include "view/MapView.h"

namespace {

constexpr double kPragueLon = 14.42, kPragueLat = 50.09;

struct Side {
    explicit Side(Canvas& canvas)
        : random(1),
          ctx{window, canvas, fonts, input, random, ResourceRoot{GG_FIXTURES_DIR}},
          low(load_data(ctx.root, "Low_quality")),
          medium(load_data(ctx.root, "Medium_quality")),
          high(load_data(ctx.root, "High_quality")),
          view(ctx, high, medium, low) {
        // The medium level over Prague.
        view.scale = 20;
        view.position = {320 - kPragueLon * view.scale, 240 + kPragueLat * view.scale};
    }

    Surface window{640, 480, Surface::Kind::Opaque};
    Fonts fonts;
    InputState input;
    Random random;
    ScreenContext ctx;
    MapData low, medium, high;
    MapView view;
};

std::vector<std::uint32_t> pixels_of(const Surface& s) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s.height(); ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(s.pixels() + static_cast<std::ptrdiff_t>(y) * s.pitch());
        for (int x = 0; x < s.width(); ++x) out.push_back(row[x] & 0xFFFFFF);
    }
    return out;
}

TEST(KeptBaseMap, ChangesOfDataViewOrWindowDrawTheMapAnew) {
    SurfaceCanvas pixels_a, pixels_b;
    FrameRecorder recorder(pixels_a);
    Side kept(recorder), straight(pixels_b);
    // What happens before a frame, to both sides; a frame with nothing rests.
    const std::vector<std::pair<int, std::function<void(Side&)>>> changes = {
        {5, [](Side& s) { load_data(s.ctx.root, "Low_quality", kAllFiles, s.medium); }},
        {10, [](Side& s) { s.view.position[0] += 1; }},
        {15,
         [](Side& s) {
             s.window = Surface(500, 400, Surface::Kind::Opaque);
             s.view.input(Event::resized(500, 400));
         }},
        {20, [](Side& s) { load_data(s.ctx.root, "Medium_quality", kAllFiles, s.medium); }},
    };
    std::vector<std::uint32_t> before;
    int frames_changed_by_data = 0;
    for (int n = 0; n < 25; ++n) {
        for (const auto& [at, change] : changes) {
            if (at != n) continue;
            change(kept);
            change(straight);
        }
        recorder.begin_frame();
        recorder.fill(kept.window, kWhite);
        kept.view.draw_base_map(false);
        kept.view.composite_overlay();
        recorder.end_frame();
        pixels_b.fill(straight.window, kWhite);
        straight.view.draw_base_map(false);
        straight.view.composite_overlay();
        const std::vector<std::uint32_t> now = pixels_of(straight.window);
        ASSERT_EQ(pixels_of(kept.window), now) << "frame " << n;
        if ((n == 5 || n == 20) && now != before) ++frames_changed_by_data;
        before = now;
    }
    // The reloads must have changed the picture, or the test shows nothing of them.
    EXPECT_EQ(frames_changed_by_data, 2);
    EXPECT_GT(recorder.frames_not_drawn(), 10u);
}

}  // namespace
