#pragma once

#include "platform/Event.h"
#include "platform/InputState.h"

// Makes the frame's InputState from the devices as polled now and the events since the previous
// frame: a button, or Return, counts as held when it is down now or was pressed since the previous
// frame, so a click that starts and ends between two frames is still seen by one frame.
class InputTracker {
 public:
    // Every event of the frame, before frame_state.
    void observe(const Event& event);

    // polled: the devices as they are now (EventSource::poll_input). Forgets the presses observed so
    // far, so each one lifts at most one frame.
    InputState frame_state(const InputState& polled);

 private:
    bool left_pressed_ = false;
    bool middle_pressed_ = false;
    bool right_pressed_ = false;
    bool return_pressed_ = false;
};
