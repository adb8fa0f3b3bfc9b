// Long play: the whole game driven by a seeded random player through every screen, with window
// resizes from 320x240 to 3840x2160, typing, drags, the wheel and saves into a scratch copy of the
// map folder. Under the sanitizers any memory fault aborts the run and a leak fails it at exit.
//
// `make test` runs a short game. The long run is the same test with
//   GG_MONKEY_FRAMES   frames to play (default 1500)
//   GG_MONKEY_MAPS     the map folder to copy (default: the fixture maps)
//   GG_MONKEY_SEED     the player's seed (default 1)
//   GG_MONKEY_REPORT   a file that receives one line of figures per 1000 frames
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "../screens/ScreenTestSupport.h"
#include "app/FrameLoop.h"
#include "app/GameScreens.h"
#include "mapdata/JsonReader.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/InputTracker.h"
#include "platform/Random.h"
#include "platform/ResourcePath.h"
#include "platform/SurfaceCanvas.h"
#include "platform/Window.h"
#include "screens/ScreenContext.h"

namespace fs = std::filesystem;

namespace {

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    return std::strtol(v, nullptr, 10);
}

// Resident set size of this process in kB, from /proc.
long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// What the player's saves add: quiz-set files, and names in the term catalogue.
struct Saved {
    std::size_t sets = 0;
    std::size_t catalogue_names = 0;
};
Saved count_saved(const fs::path& maps) {
    Saved n;
    for (const auto& entry : fs::directory_iterator(maps / "learning_sets"))
        if (entry.is_regular_file() && entry.path().extension() == ".json") ++n.sets;
    const json::Value catalogue = json::load_file(maps / "terms.json");
    for (const auto& [key, names] : catalogue.as_object()) n.catalogue_names += names.as_array().size();
    return n;
}

// A player that presses where the screens have their controls more often than anywhere else, types
// Czech letters and now and then changes the window's size.
class Monkey {
 public:
    explicit Monkey(std::uint32_t seed) : rng_(seed) {}

    struct Frame {
        std::vector<Event> events;
        InputState polled;
        std::optional<std::pair<int, int>> resize;
    };

    // `screen`: 0 menu, 1 quiz, 2 set creator, 3 term creator.
    Frame next(int screen, int W, int H) {
        Frame f;
        stay_ = screen == screen_ ? stay_ + 1 : 0;
        screen_ = screen;
        // A press goes on for a few frames (buttons act on a held button), then is released.
        if (hold_left_ > 0) {
            --hold_left_;
        } else if (chance(0.08)) {
            aim(screen, W, H);
            hold_left_ = pick(1, 6);
            f.events.push_back(button_event(Event::Type::MouseButtonDown, 1));
        }
        if (hold_right_ > 0) {
            --hold_right_;
            x_ = std::clamp(x_ + pick(-40, 40), 0, W - 1);
            y_ = std::clamp(y_ + pick(-40, 40), 0, H - 1);
            f.events.push_back(pointer_event(Event::Type::MouseMotion));
            if (hold_right_ == 0) f.events.push_back(button_event(Event::Type::MouseButtonUp, 3));
        } else if (hold_left_ == 0 && chance(0.01)) {
            x_ = pick(0, W - 1);
            y_ = pick(0, H - 1);
            hold_right_ = pick(2, 30);
            f.events.push_back(button_event(Event::Type::MouseButtonDown, 3));
        }
        if (hold_left_ == 0 && left_down_) f.events.push_back(button_event(Event::Type::MouseButtonUp, 1));
        if (chance(0.03)) {
            Event e = Event::wheel(chance(0.5) ? 1 : -1);
            e.pointer = pointer();
            f.events.push_back(e);
        }
        if (chance(0.06)) f.events.push_back(key());
        if (chance(0.0015)) {
            static constexpr std::array<std::pair<int, int>, 6> sizes{
                {{320, 240}, {3840, 2160}, {1920, 1080}, {800, 600}, {2560, 1440}, {1280, 720}}};
            auto size = chance(0.5) ? sizes[pick(0, sizes.size() - 1)]
                                    : std::pair<int, int>{pick(320, 3840), pick(240, 2160)};
            f.resize = size;
            f.events.push_back(Event::resized(size.first, size.second));
        }
        f.polled = pointer_input();
        return f;
    }

 private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    void at(int x, int y, int W, int H) {
        x_ = std::clamp(x + pick(-8, 8), 0, W - 1);
        y_ = std::clamp(y + pick(-8, 8), 0, H - 1);
    }

    // Where the controls of each screen lie (window pixels); a quarter of the presses go anywhere.
    void aim(int screen, int W, int H) {
        // The longer the player stays on one screen, the likelier it leaves, so a run visits them all.
        if (stay_ > 500 && chance(0.3)) {
            if (screen == 1) return at(W - 60, H - 78, W, H);
            if (screen == 2) return at(W - 60, H - 40, W, H);
            if (screen == 3) return at(W - 60, 30, W, H);
        }
        if (chance(0.25)) return at(pick(0, W - 1), pick(0, H - 1), W, H);
        switch (screen) {
            case 0: {  // the list of sets and "Nový kvíz" below it
                if (chance(0.3)) return at(250, H - 25, W, H);
                // Most lists are short: the first entries are where the sets are.
                if (chance(0.7)) return at(pick(10, 490), pick(0, 200), W, H);
                return at(pick(10, 490), pick(0, std::max(0, H - 60)), W, H);
            }
            case 1: {  // mode and back buttons, the test panel and its two buttons, the map
                const int r = pick(0, 9);
                if (r == 0) return at(W - 100, H - 28, W, H);
                if (r == 1 && chance(0.3)) return at(W - 60, H - 78, W, H);
                if (r == 2) return at(100, 30, W, H);
                if (r == 3) return at(270, 30, W, H);
                if (r <= 5) return at(W - 230, 100 + 60 * pick(0, 4) + 25 + (chance(0.5) ? 400 : 0), W, H);
                return at(pick(0, W - 1), pick(0, H - 1), W, H);
            }
            case 2: {  // search field, results, the set's list, "Nový pojem", "Uložit", "zahodit"
                const int C = W / 3;
                const int r = pick(0, 7);
                if (r == 0) return at(W / 2, 388, W, H);
                if (r == 1) return at(W / 2, H - 75, W, H);
                if (r == 2 && chance(0.3)) return at(W - 60, H - 40, W, H);
                if (r <= 4) return at(pick(0, C - 1), pick(0, H - 1), W, H);
                if (r <= 6) return at(pick(2 * C, W - 1), pick(0, H - 1), W, H);
                return at(pick(C, 2 * C), pick(20, 340), W, H);
            }
            default: {  // "Potvrdit", "zpět", the map
                const int r = pick(0, 7);
                if (r == 0) return at(60, 30, W, H);
                if (r == 1 && chance(0.3)) return at(W - 60, 30, W, H);
                return at(pick(0, W - 1), pick(80, H - 1), W, H);
            }
        }
    }

    Event key() {
        static constexpr std::array<const char*, 14> texts{"a", "e", "r", "P", "h", "ě", "š", "č", "ř",
                                                            "ž", "Ř", "ů", " ", "1"};
        const int r = pick(0, 19);
        if (r == 0) return Event::key_down(Key::Backspace);
        if (r == 1) return Event::key_down(Key::Return);
        return Event::key_down(Key::Other, texts[pick(0, texts.size() - 1)]);
    }

    PointerState pointer() const { return {x_, y_, left_down_, false, hold_right_ > 0}; }

    Event pointer_event(Event::Type type) {
        Event e = Event::of(type);
        e.pointer = pointer();
        return e;
    }

    Event button_event(Event::Type type, int button) {
        if (button == 1) left_down_ = type == Event::Type::MouseButtonDown;
        Event e = pointer_event(type);
        e.button = button;
        return e;
    }

    InputState pointer_input() const {
        InputState s;
        s.mouse_x = x_;
        s.mouse_y = y_;
        s.left = left_down_;
        s.right = hold_right_ > 0;
        return s;
    }

    std::mt19937 rng_;
    int screen_ = 0, stay_ = 0;
    int x_ = 0, y_ = 0;
    int hold_left_ = 0, hold_right_ = 0;
    bool left_down_ = false;
};

TEST(Monkey, LongPlayOverEveryScreenKeepsTheGameAliveAndItsFilesReadable) {
    const long frames = env_number("GG_MONKEY_FRAMES", 1500);
    const auto seed = static_cast<std::uint32_t>(env_number("GG_MONKEY_SEED", 1));
    const char* maps_env = std::getenv("GG_MONKEY_MAPS");
    const fs::path source = maps_env && *maps_env ? fs::path(maps_env) : fs::path(GG_FIXTURES_DIR) / "maps";
    const char* report_env = std::getenv("GG_MONKEY_REPORT");

    const fs::path root = fresh_test_dir("gg_monkey_");
    fs::copy(source, root / "maps", fs::copy_options::recursive);
    const Saved at_start = count_saved(root / "maps");

    Window window(1920, 1080);
    std::uint32_t ticks = 0;
    Fonts fonts;
    SurfaceCanvas canvas;
    InputState input;
    Random random(seed);
    ScreenContext ctx{window.surface(), canvas, fonts, input, random, ResourceRoot{root}};
    GameScreens screens{ctx};
    FrameLoop<GameScreens> loop{screens};
    loop.start();
    ASSERT_TRUE(loop.running);

    Monkey monkey(seed);
    InputTracker tracker;
    std::array<long, 4> frames_in{};
    long resizes = 0, quiz_modes_seen = 0;
    std::array<bool, 3> mode_seen{};
    std::ofstream report;
    if (report_env && *report_env) report.open(report_env);
    const long rss_start = resident_kb();
    long rss_after_warmup = -1;
    long rss_max_after_warmup = 0;
    const long warmup = std::min<long>(frames / 10, 3600);  // the first minute of play at 60 fps

    for (long frame = 0; frame < frames; ++frame) {
        const int screen = loop.quiz_active() ? 1 : loop.creator_active() ? 2 : loop.term_creator_active() ? 3 : 0;
        ++frames_in[screen];
        if (loop.quiz_active()) mode_seen[loop.Quiz_M->mode - 1] = true;
        Surface& surface = window.surface();
        Monkey::Frame f = monkey.next(screen, surface.width(), surface.height());
        if (f.resize) {
            window.set_size(f.resize->first, f.resize->second);
            ++resizes;
        }
        window.surface();  // rebinds to SDL's surface after a resize
        for (const Event& e : f.events) tracker.observe(e);
        ticks += 16;
        f.polled.ticks = ticks;
        input = tracker.frame_state(f.polled);
        loop.run_frame(f.events, [&] { window.surface().fill({255, 255, 255}); });
        // The menu ends the game only on Escape, which the player never types; a quit would be a fault.
        ASSERT_TRUE(loop.running) << "frame " << frame;

        if (frame == warmup) rss_after_warmup = resident_kb();
        if (frame > warmup) rss_max_after_warmup = std::max(rss_max_after_warmup, resident_kb());
        if (report.is_open() && frame % 1000 == 0)
            report << "frame " << frame << " rss_kb " << resident_kb() << " size " << surface.width() << "x"
                   << surface.height() << " menu/quiz/creator/term " << frames_in[0] << "/" << frames_in[1]
                   << "/" << frames_in[2] << "/" << frames_in[3] << "\n"
                   << std::flush;
    }
    for (bool seen : mode_seen) quiz_modes_seen += seen;
    const long rss_end = resident_kb();

    // Every file of the map folder still reads, whatever the player saved into it.
    for (const auto& entry : fs::recursive_directory_iterator(root / "maps")) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            EXPECT_NO_THROW(json::load_file(entry.path())) << entry.path();
        }
    }
    const Saved at_end = count_saved(root / "maps");
    screens.at_exit();
    // The learning record's size after the run: it grows with the terms answered, not with the play.
    const fs::path record = root / "maps" / "progress.json";
    std::size_t record_terms = 0;
    if (fs::exists(record)) {
        const json::Value saved = json::load_file(record);
        for (const auto& [key, names] : saved.find("terms")->as_object())
            record_terms += names.as_object().size();
    }

    std::ostringstream summary;
    summary << "frames " << frames << " (menu " << frames_in[0] << ", quiz " << frames_in[1] << " in "
            << quiz_modes_seen << " modes, set creator " << frames_in[2] << ", term creator " << frames_in[3]
            << "), resizes " << resizes << ", quiz sets " << at_start.sets << " -> " << at_end.sets
            << ", catalogue names " << at_start.catalogue_names << " -> " << at_end.catalogue_names
            << ", rss kB start " << rss_start << ", after warm-up " << rss_after_warmup
            << ", max after warm-up " << rss_max_after_warmup << ", end " << rss_end << ", learning record "
            << (fs::exists(record) ? fs::file_size(record) : 0) << " bytes for " << record_terms << " terms";
    std::cout << summary.str() << "\n";
    if (report.is_open()) report << summary.str() << "\n";

    // A long run must have reached every screen: a player who never gets there tests nothing. A short
    // run may by chance stay on a few screens.
    if (frames >= 20000) {
        EXPECT_GT(frames_in[3], 0);
        EXPECT_GT(frames_in[1], 0);
        EXPECT_GT(frames_in[2], 0);
    }
    fs::remove_all(root);
}

}  // namespace
