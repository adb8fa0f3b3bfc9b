/*
 * Paces frames and reports elapsed milliseconds; time and sleep go through two callables, by
 * default the steady clock and a thread sleep.
 */
#include "platform/FrameClock.h"

#include <thread>
#include <utility>

namespace {

std::uint32_t whole_ms(FrameClock::Duration d) {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

FrameClock::FrameClock()
    : FrameClock([] { return std::chrono::steady_clock::now().time_since_epoch(); },
                 [](Duration d) { std::this_thread::sleep_for(d); }) {}

FrameClock::FrameClock(Now now, Sleep sleep) : now_(std::move(now)), sleep_(std::move(sleep)) {
    start_ = now_();
    last_tick_ = start_;
}

std::uint32_t FrameClock::tick(int max_fps) {
    Duration now = now_();
    if (max_fps > 0) {
        const Duration period = std::chrono::duration_cast<Duration>(std::chrono::seconds(1)) / max_fps;
        const Duration busy = now - last_tick_;
        if (busy < period) {
            sleep_(period - busy);
            // A sleep may overrun, so the time is read again: 5 ms busy at 50 fps asks for 15.
            now = now_();
        }
    }
    // Rounds down, so a 16.7 ms frame gives 16; summed results can trail ticks(), which rounds
    // once.
    const std::uint32_t elapsed = whole_ms(now - last_tick_);
    last_tick_ = now;
    return elapsed;
}

std::uint32_t FrameClock::ticks() const { return whole_ms(now_() - start_); }
