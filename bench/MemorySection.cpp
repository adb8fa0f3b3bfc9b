// Peak resident size of a fresh process once all three levels are loaded, against what their
// coordinates need as two doubles a point.
#include <cstdint>
#include <iostream>
#include <string>

#include "ChildRun.h"
#include "Samples.h"
#include "Sections.h"
#include "mapdata/LoadData.h"

namespace {

// Every point of every part of every shape, and every city.
std::int64_t count_points(const MapData& level) {
    // A city counts as one point; a shape adds up the points of its parts.
    std::int64_t n = static_cast<std::int64_t>(level.points.size());
    for (const ShapeTable* table : {&level.polygons, &level.blue_polygons, &level.lines, &level.new_polygons})
        for (const auto& [name, record] : *table)
            for (const ShapePart& part : record.geometry) n += static_cast<std::int64_t>(part.points.size());
    return n;
}

constexpr double kBytesPerPoint = 2 * sizeof(double);
constexpr double kAllowedFactor = 2.5;
constexpr double kAllowedExtraBytes = 60e6;

}  // namespace

// Runs in the process that memory_section starts. Its "key value" lines are looked up there by the
// same names, so a key has to change in both places.
int memory_child(const BenchOptions& options) {
    // VmHWM is a high-water mark, so the figure before loading has to be taken before the first
    // level is read.
    const long before = status_kib("VmHWM");
    const ResourceRoot root{options.source_dir};
    // As the frame loop holds them, loaded in its order.
    MapData high, medium, low;
    load_level(root, "High_quality", kAllFiles, high);
    load_level(root, "Medium_quality", kAllFiles, medium);
    load_level(root, "Low_quality", kAllFiles, low);
    // Both figures are read while the three levels are still alive, and before the counting and
    // printing below.
    const long peak = status_kib("VmHWM");
    const long resident = status_kib("VmRSS");
    std::cout << "vmhwm_before_kib " << before << "\n"
              << "vmhwm_kib " << peak << "\n"
              << "vmrss_kib " << resident << "\n"
              << "points " << count_points(high) + count_points(medium) + count_points(low) << "\n"
              << "points_high " << count_points(high) << "\n"
              << "points_medium " << count_points(medium) << "\n"
              << "points_low " << count_points(low) << "\n"
              << std::flush;
    return 0;
}

void memory_section(Report& report, const BenchOptions& options) {
    report.section("Peak memory: fresh process, all three levels loaded");
    Samples peak, resident, before;
    double points = 0;
    for (int run = 0; run < options.memory_runs; ++run) {
        // Each run needs a new process, because a peak once reached would carry over into the next
        // measurement. The two arguments are the form main() expects for a child.
        const ChildRun child = ChildRun::run({self_executable(), "--child", "memory"});
        // One failed child ends the section with an unmet verdict, rather than medians over fewer
        // runs.
        if (child.exit_status != 0) {
            report.line("  the child failed; no figures");
            report.verdict("memory: peak resident, all levels", "failed", "", false);
            return;
        }
        // KiB become bytes here and are divided by 1e6 for print: 100000 KiB is 102400000 bytes,
        // shown as 102.4 MB.
        before.add(child.number("vmhwm_before_kib") * 1024);
        peak.add(child.number("vmhwm_kib") * 1024);
        resident.add(child.number("vmrss_kib") * 1024);
        // Overwritten by each run; the children load the same levels, so the last count serves for
        // the target.
        points = child.number("points");
        if (run == 0)
            report.line(format("  points: %.0f (High %s, Medium %s, Low %s)", points,
                               child.value("points_high").c_str(), child.value("points_medium").c_str(),
                               child.value("points_low").c_str()));
    }
    const double coordinates = points * kBytesPerPoint;
    // With 10 million points the coordinates take 160 MB, and the target is 2.5 x 160 + 60 = 460
    // MB. The peak is held against it whole, without taking off the figure before loading.
    const double target = kAllowedFactor * coordinates + kAllowedExtraBytes;
    report.line(format("  coordinates as 2 doubles a point: %.1f MB", coordinates / 1e6));
    report.line(format("  VmHWM before loading  median %7.1f MB", before.median() / 1e6));
    report.line(format("  VmHWM after loading   median %7.1f MB  (min %.1f, max %.1f, %zu runs)",
                       peak.median() / 1e6, peak.min() / 1e6, peak.max() / 1e6, peak.size()));
    report.line(format("  VmRSS after loading   median %7.1f MB", resident.median() / 1e6));
    // The 2.5 and the 60 are written out in this text, so they have to follow kAllowedFactor and
    // kAllowedExtraBytes when those change.
    report.line(format("  target: 2.5 x %.1f MB + 60 MB = %.1f MB", coordinates / 1e6, target / 1e6));
    // The median decides, so with three runs a single outlier does not; a peak equal to the target
    // counts as missed.
    report.verdict("memory: VmHWM with all levels loaded", format("%.1f MB", peak.median() / 1e6),
                   format("< %.1f MB", target / 1e6), peak.median() < target);
}
