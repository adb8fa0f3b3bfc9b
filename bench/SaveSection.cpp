// One term-creator save with the real files: Term_Creator_Manager::save_term takes the layer file of
// the drawn shape's layer at High, Medium and Low (read ahead in the screen's frames, or read now) and
// the term catalogue, and writes all four back.
// It runs on a scratch copy of maps/ in the build folder; maps/ itself is never written.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Samples.h"
#include "Sections.h"
#include "mapdata/ItemSet.h"
#include "mapdata/JsonValue.h"
#include "mapdata/LayerReader.h"
#include "mapdata/LoadData.h"
#include "mapdata/MapData.h"
#include "mapdata/SetLayerMember.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"
#include "platform/Window.h"
#include "screens/ScreenContext.h"
#include "screens/Term_Creator_Manager.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr double kSaveTarget = 100;  // ms

struct Case {
    const char* what;  // the kind of term and the file it goes to
    const char* name;  // saved under this name (Czech letters, so escapes are written too)
    Polygon points;    // map units
    bool closed;
};

}  // namespace

void save_section(Report& report, const BenchOptions& options) {
    report.section("Term-creator save on a scratch copy of maps/ (save_term)");
    const fs::path scratch = options.binary_dir / "save-scratch";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::copy(options.source_dir / "maps", scratch / "maps", fs::copy_options::recursive);
    for (const char* level : {"High_quality", "Medium_quality", "Low_quality"})
        report.line(
            format("  %s/rivers.json %.1f MB, cities.json %.1f MB", level,
                   static_cast<double>(fs::file_size(scratch / "maps" / level / "rivers.json")) / 1e6,
                   static_cast<double>(fs::file_size(scratch / "maps" / level / "cities.json")) / 1e6));

    // The screen renders its labels at construction, so SDL_ttf must be running.
    Window window(320, 240);
    Surface screen(1920, 1080, Surface::Kind::Opaque);
    SurfaceCanvas canvas;
    Fonts fonts;
    InputState input;
    input.mouse_x = 960;
    input.mouse_y = 600;
    Random random(1);
    const ResourceRoot root{scratch};
    ScreenContext ctx{screen, canvas, fonts, input, random, root};
    // Loaded as the game loads them: a save skips checking a file the game loaded unchanged.
    MapData high = load_level(root, "High_quality");
    MapData medium = load_level(root, "Medium_quality");
    MapData low = load_level(root, "Low_quality");
    ItemSet placeholder;

    const std::vector<Case> cases = {
        {"line -> rivers.json", "Zkušební říčka", {{14.1, 50.2}, {14.4, 50.05}, {14.7, 49.9}}, false},
        {"point -> cities.json", "Zkušební město", {{15.05, 49.6}}, false},
        {"area -> custom_polygons.json", "Zkušební kraj", {{13.5, 49.5}, {14.5, 49.5}, {14.0, 50.2}}, true},
    };
    // As in play: the screen has been open for a while (the player draws for seconds at least), so the
    // files were read ahead in its frames; after each save the frames go on until they are again.
    // Cold: the save comes in the screen's first frame, before anything was read ahead.
    Term_Creator_Manager creator(ctx, high, medium, low, placeholder);
    // The screen's first frame touches its new window-sized surfaces for the first time; it is slow
    // with or without reading ahead, so it is left out of the frame figures.
    creator.update();
    Samples preparing_frames, idle_frames;
    auto frames_until_prepared = [&] {
        for (int frame = 0; frame < 1000 && !creator.save_prepared(); ++frame) {
            const Clock::time_point start = Clock::now();
            creator.update();
            preparing_frames.add(ms_since(start));
        }
    };
    frames_until_prepared();
    const std::size_t frames_to_prepare = preparing_frames.size();
    for (int frame = 0; frame < 30; ++frame) {
        const Clock::time_point start = Clock::now();
        creator.update();
        idle_frames.add(ms_since(start));
    }
    report.line(format("  reading ahead took %zu frames of the term creator after its first: frame median %.2f ms, "
                       "max %.2f ms (afterwards: median %.2f ms, max %.2f ms)",
                       frames_to_prepare, preparing_frames.median(), preparing_frames.max(), idle_frames.median(),
                       idle_frames.max()));

    double worst = 0;
    std::string worst_case;
    for (const bool cold : {false, true}) {
        for (const Case& c : cases) {
            Samples times;
            for (int i = 0; i < options.save_repeats; ++i) {
                std::optional<Term_Creator_Manager> fresh;
                if (cold) fresh.emplace(ctx, high, medium, low, placeholder);
                Term_Creator_Manager& screen_now = cold ? *fresh : creator;
                // The first save adds the term; the later ones replace it in place, as a second save of
                // the same name does in the game.
                screen_now.new_term.points = c.points;
                screen_now.new_term.closed = c.closed;
                screen_now.term_name = c.name;
                const Clock::time_point start = Clock::now();
                const bool saved = screen_now.save_term();
                times.add(ms_since(start));
                if (!saved) {
                    report.line(format("  %s: the save failed", c.what));
                    report.verdict(std::string("save: ") + c.what, "failed", "", false);
                    return;
                }
                if (!cold) frames_until_prepared();
            }

            report.line(format("  %-5s %-30s median %7.1f ms  (min %.1f, max %.1f, %zu saves)",
                               cold ? "cold" : "ready", c.what, times.median(), times.min(), times.max(),
                               times.size()));
            if (!cold && times.median() > worst) {
                worst = times.median();
                worst_case = c.what;
            }
        }
        if (!cold)
            report.line(format("  every frame reading ahead, before and after these saves (%zu): median %.2f ms, "
                               "p99 %.2f ms, max %.2f ms",
                               preparing_frames.size(), preparing_frames.median(), preparing_frames.percentile(99),
                               preparing_frames.max()));
    }
    // Where a line's save spends its time when nothing was read ahead: the same steps as save_term,
    // one at a time, on the two large files (the Low level's and the catalogue are small).
    report.line("  a cold line's save step by step (median ms per file):");
    for (const char* level : {"High_quality", "Medium_quality"}) {
        const fs::path file = scratch / "maps" / level / "rivers.json";
        Samples read, validate, scan_time, write;
        const json::Value record = json::Object{
            {"geometry", json::Array{json::Object{
                             {"points", json::Array{json::Array{14.1, 50.2}, json::Array{14.7, 49.9}}},
                             {"bbox", json::Array{14.1, 49.9, 14.7, 50.2}}}}}};
        for (int i = 0; i < options.save_repeats; ++i) {
            Clock::time_point t = Clock::now();
            const std::string text = read_file(file);
            read.add(ms_since(t));
            t = Clock::now();
            LayerReader().parse_shapes(text, file.string());
            validate.add(ms_since(t));
            t = Clock::now();
            IndentedLayoutScan scan;
            scan.step(text, text.size());
            scan_time.add(ms_since(t));
            t = Clock::now();
            std::string replacement;
            AtomicWriteBatch batch;
            batch.add(file, splice_layer_member(text, scan.members(), "Zkušební říčka", record, replacement));
            batch.commit();
            write.add(ms_since(t));
        }
        report.line(
            format("    %-15s read %6.1f  check as the loader %6.1f  layout scan %6.1f  splice+write+flush %6.1f",
                   level, read.median(), validate.median(), scan_time.median(), write.median()));
    }
    report.verdict("save: slowest kind, files read ahead (" + worst_case + ")", format("%.1f ms", worst),
                   format("< %.0f ms", kSaveTarget), worst < kSaveTarget);
    fs::remove_all(scratch);
}
