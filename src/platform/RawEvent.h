#pragma once

#include <string>

#include "platform/Event.h"

// One window event as SDL delivered it, before the text of a key press is folded into the press.
struct RawEvent {
    enum class Kind {
        Event,      // everything but entered text, already in the game's terms
        TextInput,  // UTF-8 text entered by a key press or committed by an input method
    };

    Kind kind = Kind::Event;
    Event event;       // Kind::Event
    std::string text;  // Kind::TextInput

    static RawEvent of(Event e) { return RawEvent{Kind::Event, std::move(e), {}}; }
    static RawEvent text_input(std::string entered) {
        return RawEvent{Kind::TextInput, {}, std::move(entered)};
    }
};
