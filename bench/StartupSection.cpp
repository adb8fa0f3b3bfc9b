// The whole game from a fresh process to its first menu frame, built as the game's main() builds it:
// window, fonts, canvas (through the FrameRecorder), the screens and the frame loop, whose start loads
// the three levels and makes the menu and the set creator; then one frame is run and presented. Each
// start is its own process, so no page of the data and no font is warm in the heap beforehand (the
// files are in the page cache, as on any start but the first after boot).
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "ChildRun.h"
#include "Samples.h"
#include "Sections.h"
#include "app/FrameLoop.h"
#include "app/GameScreens.h"
#include "platform/EventSource.h"
#include "platform/Fonts.h"
#include "platform/FrameClock.h"
#include "platform/FrameRecorder.h"
#include "platform/InputTracker.h"
#include "platform/Random.h"
#include "platform/SurfaceCanvas.h"
#include "platform/Window.h"
#include "screens/ScreenContext.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

}  // namespace

int first_frame_child(const BenchOptions& options) {
    const Clock::time_point start = Clock::now();
    Window window(kWidth, kHeight);
    const Clock::time_point window_open = Clock::now();
    {
        FrameClock clock;
        Fonts fonts;
        SurfaceCanvas pixels;
        FrameRecorder canvas(pixels);
        InputState input;
        Random random(1);
        ScreenContext ctx{window.surface(), canvas, fonts, input, random, ResourceRoot{options.source_dir}};
        GameScreens screens{ctx};
        FrameLoop<GameScreens> loop{screens};
        loop.start();
        const Clock::time_point started = Clock::now();

        EventSource events;
        InputTracker tracker;
        std::vector<Event> frame_events = events.poll_events();
        for (const Event& e : frame_events) tracker.observe(e);
        input = tracker.frame_state(events.poll_input(clock.ticks()));
        Surface& screen = window.surface();
        canvas.begin_frame();
        loop.run_frame(frame_events, [&] { canvas.fill(screen, kWhite); });
        if (canvas.end_frame()) window.present();
        const Clock::time_point drawn = Clock::now();
        // The parent stamps this line's arrival: its time since the spawn covers exec and linking too.
        std::cout << "drawn" << std::endl;
        if (!loop.menu_active()) {
            std::cerr << "the first frame did not show the menu\n";
            return 1;
        }
        std::cout << "window_ms " << ms_between(start, window_open) << "\n"
                  << "start_ms " << ms_between(window_open, started) << "\n"
                  << "frame_ms " << ms_between(started, drawn) << "\n"
                  << "total_ms " << ms_between(start, drawn) << "\n"
                  << "vmhwm_kib " << status_kib("VmHWM") << "\n"
                  << std::flush;
    }
    return 0;
}

void startup_section(Report& report, const BenchOptions& options) {
    report.section("Game start-up to the first menu frame (fresh process, SDL_VIDEODRIVER=dummy)");
    Samples window, start, frame, in_process, from_spawn, peak;
    for (int run = 0; run < options.startup_runs; ++run) {
        const ChildRun child = ChildRun::run({self_executable(), "--child", "first-frame"});
        if (child.exit_status != 0) {
            report.line("  the game did not start; no figures");
            report.verdict("start-up to first menu frame", "failed", "(no target)", false);
            return;
        }
        window.add(child.number("window_ms"));
        start.add(child.number("start_ms"));
        frame.add(child.number("frame_ms"));
        in_process.add(child.number("total_ms"));
        from_spawn.add(child.arrival_ms("drawn"));
        peak.add(child.number("vmhwm_kib") / 1024.0);
    }
    report.line(format("  window and SDL_ttf            median %7.1f ms", window.median()));
    report.line(format("  FrameLoop::start (3 levels, menu, set creator)  median %7.1f ms", start.median()));
    report.line(format("  first frame drawn, presented  median %7.1f ms", frame.median()));
    report.line(format("  main() to first menu frame    median %7.1f ms  (min %.1f, max %.1f)",
                       in_process.median(), in_process.min(), in_process.max()));
    report.line(format("  spawn to first menu frame     median %7.1f ms  (min %.1f, max %.1f, %zu runs)",
                       from_spawn.median(), from_spawn.min(), from_spawn.max(), from_spawn.size()));
    report.line(format("  peak resident size at that frame  median %.1f MiB", peak.median()));
    report.verdict("start-up: spawn to first menu frame", format("%.0f ms", from_spawn.median()),
                   "(no target)", true);
}
