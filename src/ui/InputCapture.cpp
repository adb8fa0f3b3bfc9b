#include "ui/InputCapture.h"

#include "platform/Utf8.h"

void InputCapture::activate() {
    active = true;
    input_text.clear();
}

void InputCapture::deactivate() { active = false; }

void InputCapture::handle_event(const Event& event) {
    if (!active || event.type != Event::Type::KeyDown) return;
    // A held key repeats its key-down; it still counts as the one press it was.
    if (event.repeat) return;
    switch (event.key) {
        case Key::Backspace:
            utf8_pop_back(input_text);
            return;
        case Key::Return:
            deactivate();
            return;
        case Key::Escape:
        case Key::Other:
            break;
    }
    // Control characters (Tab, Escape, Delete) would be invisible in a name and could not be typed
    // back as an answer, so they are never appended. SDL already sends no text for such keys; this
    // guards text that arrives some other way.
    for (unsigned char c : event.text)
        if (c < 0x20 || c == 0x7f) return;
    input_text += event.text;
}
