#pragma once

#include <string>
#include <string_view>
#include <vector>

// A program run to its end with its standard output taken line by line, each line stamped with the
// time it arrived. Figures that need a fresh process (peak memory, a cold start of the game) come from
// children like this; the time stamps let the parent see when a child reached a point, exec and
// dynamic linking included.
struct ChildRun {
    struct Line {
        double ms_since_spawn;
        std::string text;
    };

    // argv[0] is looked up on PATH. Throws std::runtime_error when the program cannot be started.
    static ChildRun run(const std::vector<std::string>& argv);

    // The value of the first line "key value"; throws std::runtime_error when there is none.
    std::string value(std::string_view key) const;
    double number(std::string_view key) const;
    // When the line "key ..." arrived; throws like value().
    double arrival_ms(std::string_view key) const;

    std::vector<Line> lines;
    int exit_status = -1;  // the exit code, or -1 when the child did not exit normally
    double total_ms = 0;   // spawn to exit
};

// The running program's own file, so it can start itself in a child mode.
std::string self_executable();

// A "kB" field of /proc/self/status (VmHWM, VmRSS, ...), in KiB; throws std::runtime_error when absent.
long status_kib(std::string_view field);
