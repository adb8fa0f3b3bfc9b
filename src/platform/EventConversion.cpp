#include "platform/EventConversion.h"

#include <utility>

std::vector<Event> fold_text_input(std::vector<RawEvent> raw) {
    std::vector<Event> out;
    out.reserve(raw.size());
    // Whether out.back() is a key-down that text may still join: SDL splits long input-method
    // commits into several text events, which all belong to the same press.
    bool open_key_down = false;
    for (RawEvent& r : raw) {
        if (r.kind == RawEvent::Kind::Event) {
            // Escape, Return and Backspace enter no text (SDL drops control characters), so a text
            // after one of them was not entered by that press.
            open_key_down = r.event.type == Event::Type::KeyDown && r.event.key == Key::Other;
            out.push_back(std::move(r.event));
            continue;
        }
        if (r.text.empty()) continue;
        if (open_key_down) {
            out.back().text += r.text;
        } else {
            out.push_back(Event::key_down(Key::Other, std::move(r.text)));
            open_key_down = true;
        }
    }
    return out;
}
