// The frames the game does not draw, because they would draw what the last one drew, change nothing
// the player sees: two games played side by side by the same seeded player, one drawing through the
// FrameRecorder as the game does and one drawing every frame, show the same pixels after every frame.
// The player rests between its actions, for a frame or for seconds, on every screen: feedback runs out
// and hover changes while it rests.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../screens/ScreenTestSupport.h"
#include "Monkey.h"
#include "app/FrameLoop.h"
#include "app/GameScreens.h"
#include "platform/Fonts.h"
#include "platform/FrameRecorder.h"
#include "platform/InputState.h"
#include "platform/InputTracker.h"
#include "platform/Random.h"
#include "platform/ResourcePath.h"
#include "platform/SurfaceCanvas.h"
#include "platform/Window.h"
#include "screens/ScreenContext.h"

namespace fs = std::filesystem;

namespace {

// One game on a screen surface of its own, in a folder of its own.
struct Game {
    Game(const fs::path& root, Canvas& canvas, Fonts& fonts, std::uint32_t seed, int width, int height)
        : screen(width, height, Surface::Kind::Opaque),
          random(seed),
          ctx{screen, canvas, fonts, input, random, ResourceRoot{root}},
          screens{ctx, [] { return std::int64_t{1'800'000'000}; }},
          loop{screens} {
        loop.start();
    }

    int current_screen() const {
        return loop.quiz_active() ? 1 : loop.creator_active() ? 2 : loop.term_creator_active() ? 3 : 0;
    }

    Surface screen;
    InputState input;
    Random random;
    ScreenContext ctx;
    GameScreens screens;
    FrameLoop<GameScreens> loop;
};

// The first pixel where the two screens differ, as "(x, y)", or empty when they are equal.
std::string first_difference(const Surface& a, const Surface& b) {
    if (a.width() != b.width() || a.height() != b.height()) return "size";
    const std::uint8_t* pa = a.pixels();
    const std::uint8_t* pb = b.pixels();
    const std::size_t row_bytes = static_cast<std::size_t>(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        const std::uint8_t* ra = pa + static_cast<std::ptrdiff_t>(y) * a.pitch();
        const std::uint8_t* rb = pb + static_cast<std::ptrdiff_t>(y) * b.pitch();
        if (std::memcmp(ra, rb, row_bytes) == 0) continue;
        for (int x = 0; x < a.width(); ++x)
            if (std::memcmp(ra + 4 * x, rb + 4 * x, 3) != 0)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    return "";
}

TEST(RestingFrames, FramesNotDrawnShowWhatDrawingThemWouldShow) {
    const std::uint32_t seed = 7;
    const long frames = 20000;
    const fs::path root = fresh_test_dir("gg_resting_");
    for (const char* side : {"saving", "drawing"}) {
        fs::create_directories(root / side);
        fs::copy(fs::path(GG_FIXTURES_DIR) / "maps", root / side / "maps", fs::copy_options::recursive);
    }

    Window window(640, 480);  // starts SDL and SDL_ttf; the games draw on surfaces of their own
    Fonts fonts;
    SurfaceCanvas pixels_a, pixels_b;
    FrameRecorder recorder(pixels_a);
    Game saving(root / "saving", recorder, fonts, seed, 800, 600);
    Game drawing(root / "drawing", pixels_b, fonts, seed, 800, 600);

    Monkey monkey(seed, 150);
    std::mt19937 rests(seed);
    InputTracker tracker_a, tracker_b;
    std::uint32_t ticks = 0;
    std::array<long, 4> frames_on{}, not_drawn_on{};
    long resting_frames = 0, unchanged_reported = 0, resizes = 0, back_from_term_creator = 0, wheel = 0,
         drag = 0;
    int previous_screen = 0;
    Monkey::Frame last;
    int rest_left = 0;

    for (long frame = 0; frame < frames; ++frame) {
        const int screen = drawing.current_screen();
        ASSERT_EQ(saving.current_screen(), screen) << "frame " << frame;
        Monkey::Frame f;
        if (rest_left > 0) {
            // Nothing happens but time: the pointer and buttons stay as they were.
            --rest_left;
            ++resting_frames;
            f.polled = last.polled;
        } else {
            f = monkey.next(screen, drawing.screen.width(), drawing.screen.height());
            last = f;
            // Now and then a pause: a frame, a few, or long enough for feedback to run out.
            const int r = std::uniform_int_distribution<int>(0, 9)(rests);
            rest_left = r < 5   ? 0
                        : r < 8 ? std::uniform_int_distribution<int>(1, 4)(rests)
                                : std::uniform_int_distribution<int>(40, 90)(rests);
        }
        for (const Event& e : f.events) {
            wheel += e.type == Event::Type::MouseWheel;
            drag += e.type == Event::Type::MouseMotion && e.pointer.right;
        }
        back_from_term_creator += previous_screen == 3 && screen != 3;
        previous_screen = screen;
        if (f.resize) {
            ++resizes;
            saving.screen = Surface(f.resize->first, f.resize->second, Surface::Kind::Opaque);
            drawing.screen = Surface(f.resize->first, f.resize->second, Surface::Kind::Opaque);
        }
        ticks += 16;
        f.polled.ticks = ticks;
        for (const Event& e : f.events) {
            tracker_a.observe(e);
            tracker_b.observe(e);
        }
        saving.input = tracker_a.frame_state(f.polled);
        drawing.input = tracker_b.frame_state(f.polled);

        const std::uint64_t not_drawn_before = recorder.frames_not_drawn();
        recorder.begin_frame();
        saving.loop.run_frame(f.events, [&] { recorder.fill(saving.screen, kWhite); });
        const bool changed = recorder.end_frame();
        drawing.loop.run_frame(f.events, [&] { pixels_b.fill(drawing.screen, kWhite); });

        ASSERT_EQ(first_difference(saving.screen, drawing.screen), "")
            << "frame " << frame << " on screen " << screen << (changed ? "" : ", reported unchanged");
        ++frames_on[screen];
        not_drawn_on[screen] += static_cast<long>(recorder.frames_not_drawn() - not_drawn_before);
        unchanged_reported += !changed;
    }
    std::cout << "frames on menu/quiz/set creator/term creator " << frames_on[0] << "/" << frames_on[1] << "/"
              << frames_on[2] << "/" << frames_on[3] << ", not drawn " << not_drawn_on[0] << "/"
              << not_drawn_on[1] << "/" << not_drawn_on[2] << "/" << not_drawn_on[3] << ", resting "
              << resting_frames << ", reported unchanged " << unchanged_reported << ", wheel steps " << wheel
              << ", drag steps " << drag << ", resizes " << resizes
              << ", returns from the term creator (reloads) " << back_from_term_creator << "\n";
    // The saving must have happened where the player spent time, or the comparison proved nothing.
    for (int s = 0; s < 4; ++s) {
        if (frames_on[s] <= 200) continue;
        EXPECT_GT(not_drawn_on[s], frames_on[s] / 10) << "screen " << s;
    }
    EXPECT_GE(unchanged_reported, static_cast<long>(recorder.frames_not_drawn()));
    fs::remove_all(root);
}

}  // namespace
