// Start-up loading: every layer file of the three levels through load_data, against Python's
// standard json module reading the very same files in the same run.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "Samples.h"
#include "Sections.h"
#include "mapdata/LoadData.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this process: on a shared machine it says what the work costs, where the wall clock
// also says how busy the neighbours were.
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times json.load of the files given as arguments, one whole pass per line, after one untimed pass.
// The timing is taken inside Python, so the interpreter's own start is not held against it.
constexpr const char* kPythonPasses = R"(import json, sys, time
passes = int(sys.argv[1])
files = sys.argv[2:]
for f in files:
    with open(f, encoding='utf-8') as fh:
        json.load(fh)
for _ in range(passes):
    start, cpu = time.perf_counter(), time.process_time()
    for f in files:
        with open(f, encoding='utf-8') as fh:
            json.load(fh)
    print('pass_ms', (time.perf_counter() - start) * 1000, (time.process_time() - cpu) * 1000, flush=True)
)";

}  // namespace

void load_section(Report& report, const BenchOptions& options) {
    report.section("Start-up loading: load_data of all 15 layer files vs python3 json.load");
    const ResourceRoot root{options.source_dir};

    // Load order as at start-up: High, Medium, Low.
    const std::vector<std::string> levels = {"High_quality", "Medium_quality", "Low_quality"};
    std::vector<std::string> files;
    std::int64_t bytes = 0;
    for (const std::string& level : levels)
        for (LayerKey key : kMaskLayers) {
            const fs::path file = root.path("maps/" + level + "/" + std::string(layer_file_name(key)));
            files.push_back(file.string());
            bytes += static_cast<std::int64_t>(fs::file_size(file));
        }
    // Warm cache for both readers: every byte has been read once before any timing.
    for (const std::string& file : files) (void)read_file(file);
    report.line(format("%zu files, %.1f MB", files.size(), static_cast<double>(bytes) / 1e6));

    Samples ours, ours_cpu;
    std::vector<Samples> per_level(levels.size());
    for (int run = 0; run < options.load_repeats; ++run) {
        std::vector<MapData> loaded(levels.size());
        const double cpu_start = process_cpu_ms();
        const Clock::time_point start = Clock::now();
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const Clock::time_point level_start = Clock::now();
            load_data(root, levels[i], kAllFiles, loaded[i]);
            per_level[i].add(ms_since(level_start));
        }
        ours.add(ms_since(start));
        ours_cpu.add(process_cpu_ms() - cpu_start);
    }
    for (std::size_t i = 0; i < levels.size(); ++i)
        report.line(format("  load_data(\"%s\")  median %7.1f ms  (min %.1f, max %.1f)", levels[i].c_str(),
                           per_level[i].median(), per_level[i].min(), per_level[i].max()));
    report.line(
        format("  all three levels        median %7.1f ms  (min %.1f, max %.1f, %zu runs), CPU %.1f ms",
               ours.median(), ours.min(), ours.max(), ours.size(), ours_cpu.median()));

    std::vector<std::string> argv = {"python3", "-c", kPythonPasses, std::to_string(options.python_repeats)};
    argv.insert(argv.end(), files.begin(), files.end());
    const ChildRun python = ChildRun::run(argv);
    Samples baseline, baseline_cpu;
    for (const ChildRun::Line& line : python.lines) {
        if (!line.text.starts_with("pass_ms ")) continue;
        std::size_t used = 0;
        const std::string figures = line.text.substr(8);
        baseline.add(std::stod(figures, &used));
        baseline_cpu.add(std::stod(figures.substr(used)));
    }
    if (python.exit_status != 0 || baseline.empty()) {
        report.line("  python3 baseline failed; no ratio");
        report.verdict("load: load_data vs python3 json.load", "no baseline", ">= 10x (aim 20x)", false);
        return;
    }
    report.line(
        format("  python3 json.load       median %7.1f ms  (min %.1f, max %.1f, %zu passes), CPU %.1f ms",
               baseline.median(), baseline.min(), baseline.max(), baseline.size(), baseline_cpu.median()));
    const double ratio = baseline.median() / ours.median();
    const double cpu_ratio = baseline_cpu.median() / ours_cpu.median();
    report.line(format("  ratio %.1fx by wall time, %.1fx by CPU time (medians)", ratio, cpu_ratio));
    report.verdict("load: all 15 files, python3 / load_data",
                   format("%.1fx (%.0f ms; CPU %.1fx)", ratio, ours.median(), cpu_ratio), ">= 10x (aim 20x)",
                   ratio >= 10);
}
