// Loading the shipped detail levels and drawing one full-HD quiz frame of the base map at the zooms
// the player meets first: the world at start, Central Europe on the medium and on the high level.
#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(what)
#endif
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchOptions.h"
#include "app/LearningKeeper.h"
#include "learning/LearnerModel.h"
#include "learning/QuestionChooser.h"
#include "learning/TermFacts.h"
#include "mapdata/LoadData.h"
#include "platform/Event.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"
#include "screens/ScreenContext.h"
#include "view/MapView.h"

namespace fs = std::filesystem;

namespace {

const ResourceRoot kRoot{GG_SOURCE_DIR};
const fs::path kMaps = fs::path(GG_SOURCE_DIR "/maps");

const char* const kLevels[] = {"Low_quality", "Medium_quality", "High_quality"};

std::int64_t level_bytes(const std::string& level) {
    std::int64_t total = 0;
    for (const auto& entry : fs::directory_iterator(kMaps / level))
        if (entry.is_regular_file()) total += static_cast<std::int64_t>(entry.file_size());
    return total;
}

void BM_LoadData(benchmark::State& state) {
    const std::string level = kLevels[state.range(0)];
    if (!fs::is_directory(kMaps / level)) {
        state.SkipWithError(("no maps below " + (kMaps / level).string()).c_str());
        return;
    }
    state.SetLabel(level);
    for (auto _ : state) {
        MapData data = load_data(kRoot, level);
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(state.iterations() * level_bytes(level));
}
BENCHMARK(BM_LoadData)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// All three levels stay loaded for every frame benchmark, as the frame loop holds them.
struct World {
    World() {
        // GG_BENCH_UNTHINNED: every point drawn, as before the game thinned its levels.
        const bool unthinned = std::getenv("GG_BENCH_UNTHINNED") != nullptr;
        for (auto [level, folder] : {std::pair{&low, "Low_quality"}, std::pair{&medium, "Medium_quality"},
                                     std::pair{&high, "High_quality"}})
            *level = unthinned ? load_data(kRoot, folder) : load_level(kRoot, folder);
    }
    MapData low, medium, high;
};

World& world() {
    static World w;
    return w;
}

// Zoom steps of the wheel over Prague from the start view: 0 -> scale 7 (low), 3 -> 19.2 (medium, the
// costliest step of the tour), 6 -> 52.7 (medium), 9 -> 144.6 (high), the way the player gets there.
void BM_DrawBaseMap(benchmark::State& state) {
    if (!fs::is_directory(kMaps / "High_quality")) {
        state.SkipWithError("no maps below the source folder");
        return;
    }
    World& w = world();
    Surface screen(1920, 1080, Surface::Kind::Opaque);
    SurfaceCanvas canvas;
    bench_bands(canvas);
    Fonts fonts;
    InputState input;
    Random random(1);
    ScreenContext ctx{screen, canvas, fonts, input, random, kRoot};
    MapView view(ctx, w.high, w.medium, w.low);

    const Point prague = view.scale_point(14.42, 50.09);
    for (int i = 0; i < state.range(0); ++i) {
        Event e = Event::wheel(1);
        e.pointer.x = static_cast<int>(prague.x);
        e.pointer.y = static_cast<int>(prague.y);
        view.input(e);
    }
    // The first frame at a size allocates what later frames reuse: the second thread's band among it,
    // whose pages that thread touches beside the first frame (under callgrind, slowly); the second
    // frame is the first the two threads share.
    view.draw_base_map(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    view.draw_base_map(false);
    for (auto _ : state) {
        // Under callgrind, each frame's instructions, every thread's, go to a dump of their own.
        CALLGRIND_ZERO_STATS;
        view.draw_base_map(false);
        CALLGRIND_DUMP_STATS_AT("draw_base_map");
        benchmark::ClobberMemory();
    }
    state.counters["scale"] = view.scale;
    state.counters["level"] = view.map_index;
    state.SetLabel(state.range(0) == 0 ? "start view" : "Central Europe");
}
BENCHMARK(BM_DrawBaseMap)->Arg(0)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

// One save of the learning record: at its largest likely size, every term of the shipped High level
// answered a hundred times (second argument 0), or a player's first weeks, 300 terms (300). Arg 0: the save
// while playing (the record alone, once answers have waited five seconds). Arg 1: leaving the quiz screen
// with a new miss, which saves the record and rewrites the review set. Arg 2: the record's text alone,
// without the file. The files go to a scratch folder on the same disk as the system's temporary files.
void BM_LearningRecordSave(benchmark::State& state) {
    if (!fs::is_directory(kMaps / "High_quality")) {
        state.SkipWithError("no maps below the source folder");
        return;
    }
    const MapData& high = world().high;
    std::vector<TermRef> terms;
    for (const auto& entry : high.points) terms.push_back({LayerKey::Points, entry.first});
    for (LayerKey key : {LayerKey::Polygons, LayerKey::BluePolygons, LayerKey::Lines, LayerKey::NewPolygons})
        for (const auto& entry : *high.shapes(key)) terms.push_back({key, entry.first});
    if (state.range(1) > 0) {
        // Every so many terms, so the few cover every layer.
        std::vector<TermRef> few;
        const std::size_t step = terms.size() / static_cast<std::size_t>(state.range(1));
        for (std::size_t i = 0; i < terms.size() && few.size() < static_cast<std::size_t>(state.range(1));
             i += step)
            few.push_back(terms[i]);
        terms = std::move(few);
    }

    const fs::path root = fs::temp_directory_path() / ("gg_bench_learning_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "maps" / "learning_sets");
    std::int64_t now = 1'750'000'000;
    LearningKeeper keeper(ResourceRoot{root}, [&] { return now; });
    keeper.use_map(high);
    keeper.load();
    // Right two answers in three, so that many terms are due and the review set is full.
    std::int64_t ticks = 0;
    for (int round = 0; round < 100; ++round)
        for (std::size_t i = 0; i < terms.size(); ++i) keeper.answered(terms[i], (i + round) % 3 != 0, ticks);

    const bool leaving = state.range(0) == 1;
    const bool text_only = state.range(0) == 2;
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        keeper.answered(terms[next++ % terms.size()], false, ticks += LearningKeeper::kSaveDelayMs);
        ++now;
        state.ResumeTiming();
        if (text_only)
            benchmark::DoNotOptimize(LearningKeeper::record_text(keeper.record()));
        else if (leaving)
            keeper.screen_left(ticks);
        else
            keeper.frame_done(ticks + LearningKeeper::kSaveDelayMs);
    }
    state.counters["terms"] = static_cast<double>(keeper.record().size());
    state.counters["record_bytes"] = static_cast<double>(LearningKeeper::record_text(keeper.record()).size());
    state.SetLabel(text_only ? "the record's text"
                   : leaving ? "screen left: record and review set"
                             : "while playing: record");
    fs::remove_all(root);
}
BENCHMARK(BM_LearningRecordSave)->ArgsProduct({{0, 1, 2}, {0, 300}})->Unit(benchmark::kMillisecond);

// One practice question chosen in a set of 300 terms, half of them answered before: every term is
// scored for each question, so this is the chooser's whole cost. Synthetic terms (the map is not
// needed): a third of them areas, the rest cities, spread over the world.
void BM_ChooseNextQuestion(benchmark::State& state) {
    constexpr int kTerms = 300;
    std::vector<TermFact> facts;
    for (int i = 0; i < kTerms; ++i) {
        const LayerKey key = i % 3 == 0 ? LayerKey::Polygons : LayerKey::Points;
        facts.push_back(TermFact{TermRef{key, "Pojem číslo " + std::to_string(i)},
                                 Point{(i * 37) % 360 - 180.0, (i * 53) % 180 - 90.0}, 0,
                                 (i % 21) / 10.0 - 1});
    }
    LearnerModel model;
    std::int64_t now = 1'750'000'000;
    for (int i = 0; i < kTerms; i += 2, now += 8)
        model.answered(facts[i].term, i % 6 != 0, now, 0, facts[i].difficulty);
    QuestionChooser chooser(facts);
    Random random(1);
    for (auto _ : state) benchmark::DoNotOptimize(chooser.next(model, now += 8, random));
    state.counters["terms"] = kTerms;
    state.counters["answered"] = static_cast<double>(model.size());
}
BENCHMARK(BM_ChooseNextQuestion)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Fonts go through SDL_ttf; without a display the dummy driver keeps it content.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
