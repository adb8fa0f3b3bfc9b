#pragma once

#include "BenchOptions.h"
#include "Report.h"

// The sections of the performance report. Each prints its figures and gives a verdict for every
// figure that has a target.

// load_data of all three levels against Python's json.load of the same files, warm cache.
void load_section(Report& report, const BenchOptions& options);
// The whole game from a fresh process to its first menu frame (runs first_frame_child).
void startup_section(Report& report, const BenchOptions& options);
// Peak resident size of a fresh process that loads all three levels (runs memory_child).
void memory_section(Report& report, const BenchOptions& options);
// Frame times over a scripted zoom and drag tour at 1920x1080.
void tour_section(Report& report, const BenchOptions& options);
// Frame times of the quiz in each mode and of the term creator, zooming over the real maps.
void screens_section(Report& report, const BenchOptions& options);
// CPU share of the game at rest in a real window against a bare SDL window; frames with input through
// the FrameRecorder and without.
void rest_section(Report& report, const BenchOptions& options);
// One term-creator save on a scratch copy of the maps.
void save_section(Report& report, const BenchOptions& options);

// The child modes: each prints "key value" lines on stdout and returns the exit status.
int first_frame_child(const BenchOptions& options);
int memory_child(const BenchOptions& options);
// A window that only clears and presents at 60 frames a second, until closed or stopped.
int bare_window_child(const BenchOptions& options);
