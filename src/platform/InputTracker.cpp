#include "platform/InputTracker.h"

void InputTracker::observe(const Event& event) {
    if (event.type == Event::Type::MouseButtonDown) {
        switch (event.button) {
            case 1:
                left_pressed_ = true;
                break;
            case 2:
                middle_pressed_ = true;
                break;
            case 3:
                right_pressed_ = true;
                break;
            default:
                break;
        }
    } else if (event.type == Event::Type::KeyDown && event.key == Key::Return) {
        return_pressed_ = true;
    }
}

InputState InputTracker::frame_state(const InputState& polled) {
    InputState s = polled;
    s.left = polled.left || left_pressed_;
    s.middle = polled.middle || middle_pressed_;
    s.right = polled.right || right_pressed_;
    s.return_held = polled.return_held || return_pressed_;
    left_pressed_ = middle_pressed_ = right_pressed_ = return_pressed_ = false;
    return s;
}
