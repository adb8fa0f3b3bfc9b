#pragma once

#include <filesystem>
#include <string>

// How much each section of the performance report repeats, and where it finds the maps and may write.
struct BenchOptions {
    std::filesystem::path source_dir;  // holds maps/, read only
    std::filesystem::path binary_dir;  // the build folder; the save section writes its scratch copy here
    int load_repeats = 5;              // loads of all fifteen layer files
    int python_repeats = 3;            // passes of the Python baseline over the same files
    int startup_runs = 5;              // fresh processes started up to the first menu frame
    int memory_runs = 3;               // fresh processes that load all levels
    int frames_per_step = 100;         // frames drawn at each still step of the tour
    int save_repeats = 5;              // saves of each kind of term
    double rest_seconds = 5;           // CPU time measured over this long on each screen at rest
    std::string screens;               // the screens section times only those whose name holds this
};
