#include "platform/EventSource.h"

#include <SDL.h>

#include <utility>

#include "platform/EventConversion.h"
#include "platform/RawEvent.h"

namespace {

Key key_of(SDL_Keycode code) {
    switch (code) {
        case SDLK_ESCAPE:
            return Key::Escape;
        // The keypad's Enter confirms like the main Return key: users press either to submit an
        // answer or end typing, and neither enters text.
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        default:
            return Key::Other;
    }
}

RawEvent convert(const SDL_Event& e) {
    Event out;
    switch (e.type) {
        case SDL_QUIT:
            out.type = Event::Type::Quit;
            break;
        case SDL_KEYDOWN:
            out.type = Event::Type::KeyDown;
            out.key = key_of(e.key.keysym.sym);
            out.repeat = e.key.repeat != 0;
            break;
        case SDL_TEXTINPUT:
            return RawEvent::text_input(e.text.text);
        case SDL_MOUSEWHEEL:
            out.type = Event::Type::MouseWheel;
            // Some devices report natural scrolling as flipped; the game wants "away from the user
            // is positive" whatever the setting.
            out.wheel_y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.type =
                e.type == SDL_MOUSEBUTTONDOWN ? Event::Type::MouseButtonDown : Event::Type::MouseButtonUp;
            out.button = e.button.button;
            break;
        case SDL_MOUSEMOTION:
            out.type = Event::Type::MouseMotion;
            break;
        case SDL_WINDOWEVENT:
            // SIZE_CHANGED comes for every size change, by the user or by the program; RESIZED
            // only for the former and always together with SIZE_CHANGED.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                out.type = Event::Type::WindowResized;
                out.width = e.window.data1;
                out.height = e.window.data2;
            }
            break;
        default:
            break;
    }
    return RawEvent::of(std::move(out));
}

}  // namespace

EventSource::EventSource() { SDL_StartTextInput(); }

std::vector<Event> EventSource::poll_events() {
    std::vector<RawEvent> raw;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT) window_changed_ = true;
        raw.push_back(convert(e));
    }
    std::vector<Event> events = fold_text_input(std::move(raw));
    int x = 0, y = 0;
    const Uint32 buttons = SDL_GetMouseState(&x, &y);
    const PointerState pointer{x, y, (buttons & SDL_BUTTON_LMASK) != 0, (buttons & SDL_BUTTON_MMASK) != 0,
                               (buttons & SDL_BUTTON_RMASK) != 0};
    for (Event& ev : events) ev.pointer = pointer;
    return events;
}

bool EventSource::take_window_changed() { return std::exchange(window_changed_, false); }

InputState EventSource::poll_input(std::uint32_t ticks) const {
    InputState s;
    const Uint32 buttons = SDL_GetMouseState(&s.mouse_x, &s.mouse_y);
    s.left = (buttons & SDL_BUTTON_LMASK) != 0;
    s.middle = (buttons & SDL_BUTTON_MMASK) != 0;
    s.right = (buttons & SDL_BUTTON_RMASK) != 0;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    s.return_held = keys[SDL_SCANCODE_RETURN] || keys[SDL_SCANCODE_KP_ENTER];
    s.ticks = ticks;
    return s;
}
