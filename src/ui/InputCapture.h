#pragma once

#include <string>

#include "platform/Event.h"

// Collects the text typed into one field. Owners hand it every event that reaches their screen and
// read (or overwrite) `input_text` each frame; there is no focus system.
class InputCapture {
   public:
    bool active = false;
    std::string input_text;  // UTF-8

    // Starts capturing from an empty text, also when already active.
    void activate();
    // Stops capturing; the text stays readable.
    void deactivate();
    const std::string& get_text() const { return input_text; }
    void handle_event(const Event& event);
};
