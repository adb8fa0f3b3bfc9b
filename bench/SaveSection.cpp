// One term-creator save with the real files: Term_Creator_Manager::save_term re-reads the layer file
// of the drawn shape's layer at High, Medium and Low and the term catalogue, and writes all four back.
// It runs on a scratch copy of maps/ in the build folder; maps/ itself is never written.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Samples.h"
#include "Sections.h"
#include "mapdata/ItemSet.h"
#include "mapdata/JsonValue.h"
#include "mapdata/LayerReader.h"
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
    Random random(1);
    ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{scratch}};
    MapData high, medium, low;  // save_term reads the files, not these
    ItemSet placeholder;
    Term_Creator_Manager creator(ctx, high, medium, low, placeholder);

    const std::vector<Case> cases = {
        {"line -> rivers.json", "Zkušební říčka", {{14.1, 50.2}, {14.4, 50.05}, {14.7, 49.9}}, false},
        {"point -> cities.json", "Zkušební město", {{15.05, 49.6}}, false},
        {"area -> custom_polygons.json", "Zkušební kraj", {{13.5, 49.5}, {14.5, 49.5}, {14.0, 50.2}}, true},
    };
    double worst = 0;
    std::string worst_case;
    for (const Case& c : cases) {
        Samples times;
        for (int i = 0; i < options.save_repeats; ++i) {
            // The first save adds the term; the later ones replace it in place, as a second save of the
            // same name does in the game.
            creator.new_term.points = c.points;
            creator.new_term.closed = c.closed;
            creator.term_name = c.name;
            const Clock::time_point start = Clock::now();
            const bool saved = creator.save_term();
            times.add(ms_since(start));
            if (!saved) {
                report.line(format("  %s: the save failed", c.what));
                report.verdict(std::string("save: ") + c.what, "failed", "", false);
                return;
            }
        }
        report.line(format("  %-30s median %7.1f ms  (min %.1f, max %.1f, %zu saves)", c.what, times.median(),
                           times.min(), times.max(), times.size()));
        if (times.median() > worst) {
            worst = times.median();
            worst_case = c.what;
        }
    }
    // Where a line's save spends its time: the same steps as save_term, one at a time, on the two
    // large files (the Low level's and the catalogue are small).
    report.line("  a line's save step by step (median ms per file):");
    for (const char* level : {"High_quality", "Medium_quality"}) {
        const fs::path file = scratch / "maps" / level / "rivers.json";
        Samples read, validate, splice, write;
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
            const std::string out = set_layer_member(text, file.string(), "Zkušební říčka", record);
            splice.add(ms_since(t));
            t = Clock::now();
            write_file_atomic(file, out);
            write.add(ms_since(t));
        }
        report.line(
            format("    %-15s read %6.1f  check as the loader %6.1f  set member %6.1f  write+flush %6.1f",
                   level, read.median(), validate.median(), splice.median(), write.median()));
    }
    report.verdict("save: slowest kind (" + worst_case + ")", format("%.1f ms", worst),
                   format("< %.0f ms", kSaveTarget), worst < kSaveTarget);
    fs::remove_all(scratch);
}
