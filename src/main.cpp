// Start-up and the frame loop of the game.
#include <iostream>
#include <memory>

#include "app/FrameLoop.h"
#include "app/GameScreens.h"
#include "platform/EventSource.h"
#include "platform/Fonts.h"
#include "platform/FrameClock.h"
#include "platform/FrameRecorder.h"
#include "platform/InputTracker.h"
#include "platform/Random.h"
#include "platform/ResourcePath.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"
#include "platform/Window.h"
#include "screens/ScreenContext.h"
#include "screens/StartFailureScreen.h"

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
constexpr Color WHITE{255, 255, 255};
constexpr int kMaxFps = 60;

// The game cannot go on: say why on stderr and, where a display exists, in a message box.
int stop_with(std::string_view what, std::string_view detail) {
    std::cerr << what << ": " << detail << "\n";
    Window::show_error(what, detail);
    return 1;
}

}  // namespace

int main() {
    std::unique_ptr<Window> window;
    try {
        window = std::make_unique<Window>(WIDTH, HEIGHT);
    } catch (const std::exception& e) {
        return stop_with("Hru nelze spustit", e.what());
    }
    // Everything below holds SDL or SDL_ttf resources and is destroyed before the window, which
    // shuts both libraries down last.
    int status = 0;
    {
        FrameClock clock;
        Fonts fonts;
        SurfaceCanvas pixels;
        // A frame that draws what the last one drew is neither drawn nor presented again.
        FrameRecorder canvas(pixels);
        InputState input;
        Random random = Random::from_entropy();
        ScreenContext ctx{window->surface(), canvas, fonts, input, random, ResourceRoot::current()};
        GameScreens screens{ctx};
        FrameLoop<GameScreens> loop{screens};
        EventSource events;
        InputTracker tracker;
        try {
            loop.start();
        } catch (const std::exception& e) {
            const std::string title = "Mapová data nelze načíst";
            const std::string reason = start_failure_reason(e, ctx.root);
            status = 1;
            std::cerr << title << ": " << e.what() << "\n";
            // Where no message box can show (no window manager, no X fonts for it), the game's own
            // window says it, until the player closes it; on a driver without a display nobody would
            // see it, and standard error has said it.
            if (Window::on_a_display() && !Window::show_error(title, reason)) {
                StartFailureScreen failure(ctx, title, reason);
                bool open = true;
                while (open) {
                    const std::vector<Event> frame_events = events.poll_events();
                    for (const Event& ev : frame_events) {
                        tracker.observe(ev);
                        if (ev.type == Event::Type::Quit ||
                            (ev.type == Event::Type::KeyDown && ev.key == Key::Escape))
                            open = false;
                    }
                    input = tracker.frame_state(events.poll_input(clock.ticks()));
                    canvas.begin_frame();
                    canvas.fill(window->surface(), WHITE);
                    if (!failure.update()) open = false;
                    const bool changed = canvas.end_frame();
                    if (events.take_window_changed() || changed) window->present();
                    clock.tick(kMaxFps);
                }
            }
        }
        while (status == 0 && loop.running) {
            std::vector<Event> frame_events = events.poll_events();
            for (const Event& e : frame_events) tracker.observe(e);
            input = tracker.frame_state(events.poll_input(clock.ticks()));
            Surface& screen = window->surface();
            canvas.begin_frame();
            loop.run_frame(frame_events, [&] { canvas.fill(screen, WHITE); });
            const bool changed = canvas.end_frame();
            if (events.take_window_changed() || changed) window->present();
            clock.tick(kMaxFps);
            // The desktop has no host event loop to hand control to; nothing else runs between frames.
        }
        if (status == 0) screens.at_exit();
    }
    window.reset();
    return status;
}
