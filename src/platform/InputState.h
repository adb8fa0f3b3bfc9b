#pragma once

#include <cstdint>

// The frame's polled input. A button (or Return) counts as held when it is down now or was pressed at
// any time since the previous frame, so a click shorter than a frame is still seen by one update.
struct InputState {
    int mouse_x = 0;  // window pixels
    int mouse_y = 0;
    bool left = false;
    bool middle = false;
    bool right = false;
    bool return_held = false;
    std::uint32_t ticks = 0;  // milliseconds since start-up
};
