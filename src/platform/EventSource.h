#pragma once

#include <cstdint>
#include <vector>

#include "platform/Event.h"
#include "platform/InputState.h"

// Takes the window's events from SDL and reads the pointer, buttons and keys as they are now.
// Needs SDL's video started (a Window exists) for its whole life.
class EventSource {
 public:
    // Turns SDL's text input on, so key presses report the text they enter.
    EventSource();

    // Every waiting event in queue order, converted, with each text folded into its key press and
    // each event's pointer set to the pointer and buttons as they are once the queue is empty.
    std::vector<Event> poll_events();

    // The devices as they are now: pointer, buttons and Return down at this moment, plus the given
    // time. InputTracker adds what happened between frames.
    InputState poll_input(std::uint32_t ticks) const;

    // Whether the window was shown, uncovered, resized or otherwise changed since the last call (any
    // window event polled since): its pixels must then be presented again even if the game drew the
    // same as before.
    bool take_window_changed();

 private:
    bool window_changed_ = false;
};
