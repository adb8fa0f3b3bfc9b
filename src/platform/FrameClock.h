#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Paces the frame loop and tells the time since start-up. Time and sleeping are injected, so tests
// (and screens that need a clock) can run on a fake one.
class FrameClock {
 public:
    using Duration = std::chrono::nanoseconds;
    // Monotonic time since any fixed origin.
    using Now = std::function<Duration()>;
    using Sleep = std::function<void(Duration)>;

    // The steady system clock and a real sleep.
    FrameClock();
    FrameClock(Now now, Sleep sleep);

    // Sleeps for what is left of 1/max_fps seconds since the previous tick (or since construction)
    // and returns the milliseconds from the previous tick to now; a late frame is not made up for.
    std::uint32_t tick(int max_fps);

    // Milliseconds since this clock was made (the game makes it at start-up).
    std::uint32_t ticks() const;

 private:
    Now now_;
    Sleep sleep_;
    Duration start_;
    Duration last_tick_;
};
