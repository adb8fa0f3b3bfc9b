#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/SurfaceCanvas.h"

// GG_BENCH_ONE_THREAD in the environment: the map drawn by one thread, as before the base map's run was
// shared between two, to compare. GG_BENCH_BAND_WAIT_US: how long the drawing thread waits for the
// second one before taking its band over; GG_BENCH_BAND_SHARE: the second thread's share of the work,
// pinned. Callgrind, which runs one thread at a time, counts each thread's part of a frame with a
// wait longer than the frame takes there and a pinned share.
inline void bench_bands(SurfaceCanvas& canvas) {
    if (std::getenv("GG_BENCH_ONE_THREAD")) canvas.set_bands(SurfaceCanvas::Bands::Off);
    if (const char* wait = std::getenv("GG_BENCH_BAND_WAIT_US"))
        canvas.set_band_timing(std::chrono::microseconds(std::atoll(wait)), std::chrono::microseconds(0));
    if (const char* share = std::getenv("GG_BENCH_BAND_SHARE")) canvas.pin_band_share(std::atof(share));
}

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
