// The built maps' base map drawn by two threads, each on its own rows of the window, must be the base
// map one thread draws, to the last pixel: at every level, in windows of several sizes, with the map
// shifted on the window as the test mode and the term creator place it, and whichever way the work
// falls between the threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "MapFrame.h"

namespace {

using std::chrono::microseconds;

class BandedMapPixelTest : public ::testing::Test {
 protected:
    static void SetUpTestSuite() { levels_ = load_shipped_levels(); }
    static void TearDownTestSuite() {
        delete levels_;
        levels_ = nullptr;
    }
    void SetUp() override {
        if (!levels_) GTEST_SKIP() << kShippedMaps << " is missing";
    }
    static ShippedLevels* levels_;
};

ShippedLevels* BandedMapPixelTest::levels_ = nullptr;

// The tour's steps over Prague at each level, and coasts, islands and dense rivers elsewhere.
const View kViews[] = {
    {"svět", 10.0, 20.0, 5, false},          {"Praha", 14.42, 50.09, 7, false},
    {"Praha", 14.42, 50.09, 13.72, false},   {"Praha", 14.42, 50.09, 19.208, false},
    {"Praha", 14.42, 50.09, 52.7, false},    {"Praha", 14.42, 50.09, 144.6, false},
    {"Praha", 14.42, 50.09, 283.5, false},   {"Norsko", 8.0, 62.0, 26.9, false},
    {"Indonésie", 115.0, -3.0, 19.2, false}, {"Kanada", -80.0, 60.0, 10, false},
    {"Egejské moře", 25.0, 38.0, 60, true},
};

struct Window {
    const char* what;
    int width, height;
    int offset_x, offset_y;  // where the map lies on the window
};

const Window kWindows[] = {
    {"1280x720", 1280, 720, 0, 0},
    {"odd size", 1001, 613, 0, 0},
    {"test mode's map, shifted left and down", 1280, 720, -400, 100},
    {"term creator's map, below its bar", 1280, 720, 0, 70},
    {"map off the top right", 1280, 720, 37, -41},
};

struct Way {
    const char* what;
    SurfaceCanvas::Bands bands;
    microseconds wait, worker_delay;
};

// One thread (the reference), the second thread finishing its band, the first taking it over.
const Way kOneThread{"one thread", SurfaceCanvas::Bands::Off, microseconds(0), microseconds(0)};
const Way kShared[] = {
    {"worker finishes its band", SurfaceCanvas::Bands::Always, microseconds(20'000'000), microseconds(0)},
    {"caller takes the band over", SurfaceCanvas::Bands::Always, microseconds(0), microseconds(20'000)},
    {"as the game shares", SurfaceCanvas::Bands::Auto, microseconds(400), microseconds(0)},
};

std::vector<std::uint32_t> draw_frame(ShippedLevels& l, const Window& w, const View& v, const Way& way) {
    Frame frame(l.high, l.medium, l.low, w.width, w.height);
    frame.canvas().set_bands(way.bands);
    frame.canvas().set_band_timing(way.wait, way.worker_delay);
    frame.view().screen_offset = {w.offset_x, w.offset_y};
    // Three times: the first frame at a size is drawn by one thread while the second prepares its
    // band's scratch, and the third frame's bands are cut by what the second one cost.
    frame.draw(v);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    frame.draw(v);
    return frame.draw(v);
}

TEST_F(BandedMapPixelTest, TwoThreadsDrawEveryPixelOfTheBaseMapAsOne) {
    for (const Window& w : kWindows) {
        for (const View& v : kViews) {
            const std::string where = std::string(w.what) + ", " + v.what + " at " + std::to_string(v.scale);
            const std::vector<std::uint32_t> want = draw_frame(*levels_, w, v, kOneThread);
            for (const Way& way : kShared) {
                SCOPED_TRACE(where + ", " + way.what);
                const std::vector<std::uint32_t> got = draw_frame(*levels_, w, v, way);
                ASSERT_EQ(got.size(), want.size());
                std::size_t differing = 0, first = 0;
                for (std::size_t i = 0; i < got.size(); ++i) {
                    if (((got[i] ^ want[i]) & 0x00ffffffu) == 0) continue;
                    if (differing++ == 0) first = i;
                }
                EXPECT_EQ(differing, 0u) << "first at (" << first % static_cast<std::size_t>(w.width) << ", "
                                         << first / static_cast<std::size_t>(w.width) << ")";
            }
        }
    }
}

}  // namespace
