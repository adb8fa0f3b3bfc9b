// Frame times of the whole screens, as the frame loop runs them: the quiz in each of its three modes
// (test mode with its panel, highlights and overlay) and the term creator, each on the real maps at
// 1920x1080, zoomed step by step about Prague from the start view to the largest scale. A frame is the
// screen's `input` for the frame's events and its `update`, which draws the map, the mode's work and
// the buttons onto the window surface. The practice screen is timed on the largest quiz set of the
// maps: its knowledge map (every term of the set coloured) and a round's questions.
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Samples.h"
#include "Sections.h"
#include "mapdata/ItemSet.h"
#include "mapdata/LoadData.h"
#include "platform/Event.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/SurfaceCanvas.h"
#include "platform/Window.h"
#include "screens/PracticeLoopManager.h"
#include "screens/QuizLoopManager.h"
#include "screens/ScreenContext.h"
#include "screens/Term_Creator_Manager.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFrameTarget = 8;  // ms, 99th percentile, every screen and level
constexpr int kZoomSteps = 12;      // from scale 7 to 283.5
constexpr double kPragueLon = 14.42, kPragueLat = 50.09;

// The first names of each layer of the High level: enough distinct terms for a test, as a quiz set
// of a region would hold them.
ItemSet sample_items(const MapData& high) {
    auto first = [](const auto& table, std::size_t n) {
        ItemSet::Names names;
        for (const auto& [name, record] : table) {
            if (names.size() == n) break;
            names.push_back(name);
        }
        return names;
    };
    return ItemSet{{LayerKey::Points, first(high.points, 6)},
                   {LayerKey::Polygons, first(high.polygons, 6)},
                   {LayerKey::Lines, first(high.lines, 4)},
                   {LayerKey::BluePolygons, first(high.blue_polygons, 4)}};
}

// The practice screen's record: a model in memory, answers forgotten.
class BenchPracticeLog : public PracticeLog {
 public:
    void answered(const TermRef&, bool, std::int64_t) override {}
    void frame_done(std::int64_t) override {}
    void screen_left(std::int64_t) override {}
    const LearnerModel& model() const override { return model_; }
    std::int64_t now() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
    void practised(const TermRef&, bool, std::int64_t, int, double) override {}

 private:
    LearnerModel model_;
};

struct Timings {
    std::map<int, Samples> wall_by_level, cpu_by_level;
};

// Zooms `screen` about Prague step by step, `frames` frames a step, timing each input + update.
template <class Screen>
Timings zoom_tour(Screen& screen, int frames) {
    Timings t;
    auto frame = [&](const std::vector<Event>& events) {
        const double cpu_start = thread_cpu_ms();
        const Clock::time_point start = Clock::now();
        for (const Event& e : events) screen.input(e);
        screen.update();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        t.wall_by_level[screen.map_index].add(ms);
        t.cpu_by_level[screen.map_index].add(thread_cpu_ms() - cpu_start);
    };
    for (int step = 0; step <= kZoomSteps; ++step) {
        std::vector<Event> arrive;
        if (step > 0) {
            // Over Prague as the window shows it (the map surface sits at `screen_offset`).
            const Point p = screen.scale_point(kPragueLon, kPragueLat);
            Event e = Event::wheel(1);
            e.pointer.x = static_cast<int>(p.x) + screen.screen_offset[0];
            e.pointer.y = static_cast<int>(p.y) + screen.screen_offset[1];
            arrive.push_back(e);
        }
        frame(arrive);
        for (int i = 1; i < frames; ++i) frame({});
    }
    return t;
}

}  // namespace

void screens_section(Report& report, const BenchOptions& options) {
    report.section("Frame times of the screens at 1920x1080 (input + update), zooming about Prague");
    Window window(1920, 1080);
    Fonts fonts;
    SurfaceCanvas canvas;
    bench_bands(canvas);
    InputState input;
    input.mouse_x = 700;  // over the map, no button held
    input.mouse_y = 500;
    Random random(1);
    const ResourceRoot root{options.source_dir};
    ScreenContext ctx{window.surface(), canvas, fonts, input, random, root};
    MapData high = load_level(root, "High_quality");
    MapData medium = load_level(root, "Medium_quality");
    MapData low = load_level(root, "Low_quality");
    const ItemSet items = sample_items(high);

    struct Run {
        std::string name;
        Timings timings;
    };
    std::vector<Run> runs;
    const char* const kModeNames[] = {"", "click-on", "naming", "test mode"};
    auto chosen = [&](const std::string& name) { return name.find(options.screens) != std::string::npos; };
    for (int mode = 1; mode <= 3; ++mode) {
        const std::string name = std::string("quiz, ") + kModeNames[mode];
        if (!chosen(name)) continue;
        QuizLoopManager quiz(ctx, high, medium, low, items);
        if (mode == 3) {
            quiz.switch_modes(3);
            // Two answers picked, so the overlay holds find-on-map highlights as well as the name-it ones.
            quiz.answered_places[0] = quiz.tested_places[1];
            quiz.answered_places[1] = quiz.tested_places[0];
        } else {
            quiz.switch_modes(mode);
        }
        runs.push_back({name, zoom_tour(quiz, options.frames_per_step / 2)});
    }
    for (const char* stage : {"practice, knowledge", "practice, round"}) {
        if (!chosen(stage)) continue;
        BenchPracticeLog log;
        PracticeLoopManager practice(ctx, high, medium, low, log);
        int largest = -1;
        for (int i = 0; i < static_cast<int>(practice.sets.size()); ++i)
            if (largest < 0 || practice.sets[i].facts.size() > practice.sets[largest].facts.size())
                largest = i;
        if (largest < 0) continue;  // no quiz set in the maps
        practice.open_set(largest);
        if (std::string(stage) == "practice, round") practice.start_round();
        // The tour starts from the whole world, as the other screens' do.
        practice.scale = 7;
        practice.position = {900, 900};
        practice.clamp_position();
        runs.push_back({stage, zoom_tour(practice, options.frames_per_step / 2)});
    }
    if (chosen("term creator")) {
        Term_Creator_Manager creator(ctx, high, medium, low, items);
        runs.push_back({"term creator", zoom_tour(creator, options.frames_per_step / 2)});
    }

    report.line(format("  %-18s %5s %6s | %-26s | %-17s", "screen", "level", "frames",
                       "wall: median    p99    max", "CPU: median   p99"));
    double worst = 0;
    std::string worst_what;
    for (const Run& run : runs) {
        for (const auto& [level, wall] : run.timings.wall_by_level) {
            const Samples& cpu = run.timings.cpu_by_level.at(level);
            report.line(format("  %-18s %5d %6zu | %11.2f %6.2f %6.2f | %10.2f %6.2f", run.name.c_str(),
                               level, wall.size(), wall.median(), wall.percentile(99), wall.max(),
                               cpu.median(), cpu.percentile(99)));
            if (wall.percentile(99) > worst) {
                worst = wall.percentile(99);
                worst_what = format("%s, level %d", run.name.c_str(), level);
            }
        }
    }
    report.verdict("screens: worst p99, wall (" + worst_what + ")", format("%.2f ms", worst),
                   format("< %.0f ms", kFrameTarget), worst < kFrameTarget);
}
