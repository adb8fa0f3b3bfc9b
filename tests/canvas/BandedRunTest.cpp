// A run (Canvas::begin_run ... end_run) on an opaque surface is drawn by two threads, each on its own
// rows. Whichever way the work falls between them (the second thread finishing its band, or this one
// taking that band over because the other is late), the surface must end up exactly as drawing every
// call in turn on one thread leaves it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "RandomInk.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"

namespace {

using std::chrono::microseconds;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// How the work of a run is shared, and how it is made to fall.
struct Sharing {
    std::string name;
    SurfaceCanvas::Bands bands;
    microseconds wait, worker_delay;
    // Whether the caller must have taken bands over (the worker starts long after the caller is done),
    // must not have (it waits far longer than any band takes), or either may happen.
    enum class Taken { Always, Never, Either } taken;
};

const std::vector<Sharing> kSharings = {
    {"worker_finishes", SurfaceCanvas::Bands::Always, microseconds(20'000'000), microseconds(0),
     Sharing::Taken::Never},
    {"caller_takes_over", SurfaceCanvas::Bands::Always, microseconds(0), microseconds(30'000),
     Sharing::Taken::Always},
    {"as_the_game_shares", SurfaceCanvas::Bands::Always, microseconds(400), microseconds(0),
     Sharing::Taken::Either},
    {"caller_never_waits", SurfaceCanvas::Bands::Always, microseconds(0), microseconds(0),
     Sharing::Taken::Either},
};

// One call of a run.
using Call = std::function<void(SurfaceCanvas&, Surface&)>;

// Random fills, lines, outlined fills and discs anywhere on and around a w x h surface: awkward
// coordinates, translucent inks, points far off or not finite now and then, shapes from a pixel to
// well beyond the surface, so that many of them cross the rows where the bands meet.
std::vector<Call> random_run(std::mt19937& rng, int w, int h, int count) {
    std::vector<Call> calls;
    std::uniform_int_distribution<int> kind(0, 9);
    for (int i = 0; i < count; ++i) {
        const int k = kind(rng);
        const Color c = random_color(rng);
        const Color outline = random_color(rng);
        Polygon points;
        const int n = std::uniform_int_distribution<int>(1, k == 0 ? 60 : 9)(rng);
        const bool small = rng() % 3 == 0;
        const Point near{awkward_coordinate(rng, w), awkward_coordinate(rng, h)};
        for (int j = 0; j < n; ++j) {
            if (small)
                points.push_back({near.x + std::uniform_real_distribution<double>(-3, 3)(rng),
                                  near.y + std::uniform_real_distribution<double>(-3, 3)(rng)});
            else
                points.push_back({awkward_coordinate(rng, w, 8, true), awkward_coordinate(rng, h, 8, true)});
        }
        if (rng() % 40 == 0) points[rng() % points.size()].y = kNaN;
        const bool closed = rng() % 2 == 0;
        if (k <= 2) {
            calls.push_back(
                [points, c](SurfaceCanvas& canvas, Surface& s) { canvas.fill_polygon(s, points, c); });
        } else if (k <= 5) {
            calls.push_back([points, c, outline](SurfaceCanvas& canvas, Surface& s) {
                canvas.fill_and_outline(s, points, c, outline);
            });
        } else if (k <= 7) {
            calls.push_back([points, c, closed](SurfaceCanvas& canvas, Surface& s) {
                canvas.polyline(s, points, c, closed);
            });
        } else {
            const double r = std::uniform_real_distribution<double>(0.2, 9)(rng);
            calls.push_back([near, r, c](SurfaceCanvas& canvas, Surface& s) { canvas.disc(s, near, r, c); });
        }
    }
    return calls;
}

// A surface of noise, to start both drawings from.
void fill_noise(Surface& s, std::uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < s.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(s.pixels() + static_cast<std::ptrdiff_t>(y) * s.pitch());
        for (int x = 0; x < s.width(); ++x) row[x] = rng() & 0x00ffffffu;
    }
}

::testing::AssertionResult same_pixels(const Surface& got, const Surface& want) {
    int count = 0;
    std::string first;
    for (int y = 0; y < want.height(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(got.pixels() +
                                                               static_cast<std::ptrdiff_t>(y) * got.pitch());
        const auto* b = reinterpret_cast<const std::uint32_t*>(want.pixels() +
                                                               static_cast<std::ptrdiff_t>(y) * want.pitch());
        for (int x = 0; x < want.width(); ++x) {
            if (((a[x] ^ b[x]) & 0x00ffffffu) == 0) continue;
            if (count++ == 0) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "(%d, %d): 0x%06x against 0x%06x", x, y, a[x] & 0xffffffu,
                              b[x] & 0xffffffu);
                first = buf;
            }
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << count << " pixels differ from one thread's drawing, first at " << first;
}

// Where the run is drawn: a plain surface, or a view placed on a parent (the map on the window) cut at
// some of its edges. The parent is compared whole, so a pixel written outside the view shows too.
struct Target {
    std::string name;
    int parent_w, parent_h;
    bool placed;
    int at_x = 0, at_y = 0, w = 0, h = 0;
};

const std::vector<Target> kTargets = {
    {"plain_160x90", 160, 90, false},
    {"plain_tall_odd_97x203", 97, 203, false},
    {"plain_two_rows", 50, 2, false},
    {"plain_three_rows", 70, 3, false},
    {"placed_shifted_left_and_down", 160, 90, true, -33, 8, 160, 90},
    {"placed_below_a_bar", 160, 90, true, 0, 6, 160, 90},
    {"placed_over_every_edge", 160, 90, true, -13, -17, 190, 120},
    {"placed_off_bottom_right", 160, 90, true, 37, 45, 160, 90},
    {"placed_one_row_showing", 160, 90, true, 4, 89, 160, 90},
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }
void PrintTo(const Sharing& s, std::ostream* os) { *os << s.name; }

class BandedRun : public ::testing::TestWithParam<std::tuple<Target, Sharing>> {
 protected:
    // The first run at a size is drawn by one thread while the second prepares its band's scratch: an
    // empty run on a surface as large as the target's parent, and time for that, before the runs
    // that are compared.
    static void prepare(SurfaceCanvas& canvas, const Target& t) {
        Surface warm_up(t.parent_w, t.parent_h, Surface::Kind::Opaque);
        canvas.begin_run(warm_up, 1);
        canvas.end_run();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Draws each run in turn on a fresh view of `parent` (as the game makes its view every frame):
    // between begin_run and end_run, then `between` outside any run.
    static void draw(SurfaceCanvas& canvas, Surface& parent, const Target& t,
                     const std::vector<std::vector<Call>>& runs,
                     const std::function<void(SurfaceCanvas&, Surface&)>& between = {}) {
        prepare(canvas, t);
        for (const auto& run : runs) {
            Surface view = t.placed ? Surface::placed_view(parent.sdl(), t.at_x, t.at_y, t.w, t.h)
                                    : Surface::view(parent.sdl());
            EXPECT_FALSE(canvas.begin_run(view, 1));
            for (const Call& call : run) call(canvas, view);
            canvas.end_run();
            if (between) between(canvas, view);
        }
    }
};

TEST_P(BandedRun, RandomRunsLeaveTheSurfaceAsOneThreadDrawingEachCallInTurn) {
    const auto& [t, sharing] = GetParam();
    const int w = t.placed ? t.w : t.parent_w, h = t.placed ? t.h : t.parent_h;
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::vector<std::vector<Call>> runs;
        for (int r = 0; r < 4; ++r) runs.push_back(random_run(rng, w, h, 40 + r * 60));

        Surface want(t.parent_w, t.parent_h, Surface::Kind::Opaque),
            got(t.parent_w, t.parent_h, Surface::Kind::Opaque);
        fill_noise(want, seed);
        fill_noise(got, seed);
        SurfaceCanvas one;
        one.set_bands(SurfaceCanvas::Bands::Off);
        draw(one, want, t, runs);
        SurfaceCanvas two;
        two.set_bands(sharing.bands);
        two.set_band_timing(sharing.wait, sharing.worker_delay);
        draw(two, got, t, runs);
        ASSERT_TRUE(same_pixels(got, want));
        if (sharing.taken == Sharing::Taken::Always && h >= 2 && t.name != "placed_one_row_showing") {
            EXPECT_GT(two.bands_taken(), 0u) << "the caller never took a band over";
        }
        if (sharing.taken == Sharing::Taken::Never) {
            EXPECT_EQ(two.bands_taken(), 0u);
        }
    }
}

// A call that is not a fill, line or disc, or one on another surface, comes in the middle of a run:
// it must see (and be drawn over) everything the run drew before it, as on one thread.
TEST_P(BandedRun, OtherCallsInTheMiddleOfARunComeInTheirOrder) {
    const auto& [t, sharing] = GetParam();
    const int w = t.placed ? t.w : t.parent_w, h = t.placed ? t.h : t.parent_h;
    std::mt19937 rng(7);
    const std::vector<Call> first = random_run(rng, w, h, 80), second = random_run(rng, w, h, 80);
    auto run = [&](SurfaceCanvas& canvas, Surface& parent, Surface& copy) {
        Surface view = t.placed ? Surface::placed_view(parent.sdl(), t.at_x, t.at_y, t.w, t.h)
                                : Surface::view(parent.sdl());
        canvas.begin_run(view, 1);
        for (const Call& call : first) call(canvas, view);
        // The run's surface copied elsewhere, a rectangle and a wide stroke over it, then more of the run.
        canvas.blit(copy, view, 3, -2);
        canvas.fill_rect(view, {w / 3, h / 4, w / 2, h / 2 + 1}, {9, 99, 199, 140});
        canvas.wide_polyline(view, {{-3.5, h / 2.0}, {w + 4.0, h / 3.0}}, {200, 10, 10}, 3.5, false);
        for (const Call& call : second) call(canvas, view);
        canvas.end_run();
    };
    Surface want(t.parent_w, t.parent_h, Surface::Kind::Opaque),
        got(t.parent_w, t.parent_h, Surface::Kind::Opaque);
    Surface want_copy(t.parent_w, t.parent_h, Surface::Kind::Opaque),
        got_copy(t.parent_w, t.parent_h, Surface::Kind::Opaque);
    for (Surface* s : {&want, &got, &want_copy, &got_copy}) fill_noise(*s, 5);
    SurfaceCanvas one;
    one.set_bands(SurfaceCanvas::Bands::Off);
    run(one, want, want_copy);
    SurfaceCanvas two;
    two.set_bands(sharing.bands);
    two.set_band_timing(sharing.wait, sharing.worker_delay);
    prepare(two, t);
    run(two, got, got_copy);
    EXPECT_TRUE(same_pixels(got_copy, want_copy)) << "the copy made in the middle of the run";
    EXPECT_TRUE(same_pixels(got, want));
}

// Frames in quick succession, as the game draws them: a run may begin while the second thread is still
// busy with one it was left behind on; such a run is drawn by one thread, and nothing of the late one
// may reach the surface.
TEST_P(BandedRun, RunsInQuickSuccessionWithALateWorkerLeaveTheSurfaceAsOneThread) {
    const auto& [t, sharing] = GetParam();
    const int w = t.placed ? t.w : t.parent_w, h = t.placed ? t.h : t.parent_h;
    std::mt19937 rng(11);
    std::vector<std::vector<Call>> runs;
    for (int r = 0; r < 12; ++r) runs.push_back(random_run(rng, w, h, 30));
    // Every frame clears the surface first, as the map's frame does.
    auto clear = [](SurfaceCanvas& canvas, Surface& s) { canvas.fill(s, {100, 100, 255}); };
    Surface want(t.parent_w, t.parent_h, Surface::Kind::Opaque),
        got(t.parent_w, t.parent_h, Surface::Kind::Opaque);
    fill_noise(want, 9);
    fill_noise(got, 9);
    SurfaceCanvas one;
    one.set_bands(SurfaceCanvas::Bands::Off);
    draw(one, want, t, runs, clear);
    SurfaceCanvas two;
    two.set_bands(sharing.bands);
    two.set_band_timing(sharing.wait, sharing.worker_delay);
    draw(two, got, t, runs, clear);
    EXPECT_TRUE(same_pixels(got, want));
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<Target, Sharing>>& info) {
    return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(TargetsAndSharings, BandedRun,
                         ::testing::Combine(::testing::ValuesIn(kTargets), ::testing::ValuesIn(kSharings)),
                         case_name);

// What is never shared: runs with sharing off, and runs on a surface of another kind or layout, which
// are drawn as they come; the canvas then keeps no second thread busy.
TEST(BandedRunNotShared, OverlaysAndForeignLayoutsAreDrawnAsTheyCome) {
    for (bool overlay : {true, false}) {
        SCOPED_TRACE(overlay ? "overlay" : "foreign layout");
        auto make = [&] {
            return overlay ? Surface(120, 80, Surface::Kind::PerPixelAlpha)
                           : Surface::adopt(
                                 SDL_CreateRGBSurfaceWithFormat(0, 120, 80, 32, SDL_PIXELFORMAT_ABGR8888));
        };
        Surface want = make(), got = make();
        std::mt19937 rng(3);
        const std::vector<Call> calls = random_run(rng, 120, 80, 100);
        SurfaceCanvas one;
        one.set_bands(SurfaceCanvas::Bands::Off);
        for (const Call& call : calls) call(one, want);
        SurfaceCanvas two;
        two.set_bands(SurfaceCanvas::Bands::Always);
        two.set_band_timing(microseconds(0), microseconds(30'000));
        EXPECT_FALSE(two.begin_run(got, 1));
        for (const Call& call : calls) call(two, got);
        two.end_run();
        EXPECT_EQ(two.bands_taken(), 0u);
        for (int y = 0; y < 80; ++y)
            ASSERT_EQ(std::memcmp(got.pixels() + static_cast<std::ptrdiff_t>(y) * got.pitch(),
                                  want.pixels() + static_cast<std::ptrdiff_t>(y) * want.pitch(), 120 * 4),
                      0)
                << "row " << y;
    }
}

}  // namespace
