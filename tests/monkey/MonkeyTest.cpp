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
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../screens/ScreenTestSupport.h"
#include "Monkey.h"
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
        const int screen = loop.quiz_active()           ? 1
                           : loop.creator_active()      ? 2
                           : loop.term_creator_active() ? 3
                                                        : 0;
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
