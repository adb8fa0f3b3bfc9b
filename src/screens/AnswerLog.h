#pragma once

#include <cstdint>

#include "mapdata/MapData.h"

// Where the quiz screen reports the answers it judges, so that what the player missed outlives the
// screen. The screen calls it and goes on: keeping, saving and failing to save are the log's business,
// and nothing it does changes what the screen shows or asks.
class AnswerLog {
 public:
    virtual ~AnswerLog() = default;
    // One judged answer; `ticks` is the frame's time (ms since start-up).
    virtual void answered(const TermRef& term, bool right, std::int64_t ticks) = 0;
    // The end of each frame of the quiz screen while it stays.
    virtual void frame_done(std::int64_t ticks) = 0;
    // The end of the frame in which the quiz screen was left (its back button).
    virtual void screen_left(std::int64_t ticks) = 0;
};
