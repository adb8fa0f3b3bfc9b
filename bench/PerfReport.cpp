// The performance report: start-up loading against Python, the game's start to its first menu frame,
// peak memory, frame times over a zoom and drag tour, and the term creator's save, each against its
// target, with a summary at the end. See docs/performance.md.
//
//   perf_report [--quick] [--strict] [--screen NAME] [section ...]
//                                          sections: load startup memory tour screens rest save
//                                          (default: all)
//                                          --strict: exit status 1 when a target is missed
//                                          --screen: only the screens whose name holds NAME ("test mode")
//   perf_report --child first-frame|memory|bare-window
//                                          one fresh-process measurement, run by the report itself
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "BenchOptions.h"
#include "Report.h"
#include "Sections.h"

namespace {

const std::vector<std::string> kSections = {"load", "startup", "memory", "tour", "screens", "rest", "save"};

int usage() {
    std::cerr << "usage: perf_report [--quick] [--strict] [--screen NAME] "
                 "[load|startup|memory|tour|screens|rest|save ...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The game's window and fonts need no display for these figures, but for the window at rest.
    const bool real_window = args.size() == 2 && args[0] == "--child" && args[1] == "bare-window";
    if (!real_window) setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    BenchOptions options;
    options.source_dir = GG_SOURCE_DIR;
    options.binary_dir = GG_BINARY_DIR;

    try {
        if (args.size() == 2 && args[0] == "--child") {
            if (args[1] == "first-frame") return first_frame_child(options);
            if (args[1] == "memory") return memory_child(options);
            if (args[1] == "bare-window") return bare_window_child(options);
            return usage();
        }
        std::set<std::string> chosen;
        bool strict = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--screen" && i + 1 < args.size()) {
                options.screens = args[++i];
            } else if (a == "--strict") {
                strict = true;
            } else if (a == "--quick") {
                options.load_repeats = 2;
                options.python_repeats = 1;
                options.startup_runs = 2;
                options.memory_runs = 1;
                options.frames_per_step = 20;
                options.save_repeats = 2;
                options.rest_seconds = 2;
            } else if (std::find(kSections.begin(), kSections.end(), a) != kSections.end()) {
                chosen.insert(a);
            } else {
                return usage();
            }
        }
        if (chosen.empty()) chosen.insert(kSections.begin(), kSections.end());

        Report report;
        report.line("perf_report: maps below " + (options.source_dir / "maps").string());
        if (chosen.count("load")) load_section(report, options);
        if (chosen.count("startup")) startup_section(report, options);
        if (chosen.count("memory")) memory_section(report, options);
        if (chosen.count("tour")) tour_section(report, options);
        if (chosen.count("screens")) screens_section(report, options);
        if (chosen.count("rest")) rest_section(report, options);
        if (chosen.count("save")) save_section(report, options);
        report.print_summary();
        return strict && !report.all_met() ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "perf_report: " << e.what() << "\n";
        return 1;
    }
}
