#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "platform/Event.h"
#include "platform/InputState.h"

// A player that presses where the screens have their controls more often than anywhere else, types
// Czech letters and now and then changes the window's size.
class Monkey {
 public:
    // After `leave_after` actions on one screen the player starts aiming at the way out.
    explicit Monkey(std::uint32_t seed, int leave_after = 500) : rng_(seed), leave_after_(leave_after) {}

    struct Frame {
        std::vector<Event> events;
        InputState polled;
        std::optional<std::pair<int, int>> resize;
    };

    // `screen`: 0 menu, 1 quiz, 2 set creator, 3 term creator.
    Frame next(int screen, int W, int H) {
        Frame f;
        stay_ = screen == screen_ ? stay_ + 1 : 0;
        screen_ = screen;
        // A press goes on for a few frames (buttons act on a held button), then is released.
        if (hold_left_ > 0) {
            --hold_left_;
        } else if (chance(0.08)) {
            aim(screen, W, H);
            hold_left_ = pick(1, 6);
            f.events.push_back(button_event(Event::Type::MouseButtonDown, 1));
        }
        if (hold_right_ > 0) {
            --hold_right_;
            x_ = std::clamp(x_ + pick(-40, 40), 0, W - 1);
            y_ = std::clamp(y_ + pick(-40, 40), 0, H - 1);
            f.events.push_back(pointer_event(Event::Type::MouseMotion));
            if (hold_right_ == 0) f.events.push_back(button_event(Event::Type::MouseButtonUp, 3));
        } else if (hold_left_ == 0 && chance(0.01)) {
            x_ = pick(0, W - 1);
            y_ = pick(0, H - 1);
            hold_right_ = pick(2, 30);
            f.events.push_back(button_event(Event::Type::MouseButtonDown, 3));
        }
        if (hold_left_ == 0 && left_down_) f.events.push_back(button_event(Event::Type::MouseButtonUp, 1));
        if (chance(0.03)) {
            Event e = Event::wheel(chance(0.5) ? 1 : -1);
            e.pointer = pointer();
            f.events.push_back(e);
        }
        if (chance(0.06)) f.events.push_back(key());
        if (chance(0.0015)) {
            static constexpr std::array<std::pair<int, int>, 6> sizes{
                {{320, 240}, {3840, 2160}, {1920, 1080}, {800, 600}, {2560, 1440}, {1280, 720}}};
            auto size = chance(0.5) ? sizes[pick(0, sizes.size() - 1)]
                                    : std::pair<int, int>{pick(320, 3840), pick(240, 2160)};
            f.resize = size;
            f.events.push_back(Event::resized(size.first, size.second));
        }
        f.polled = pointer_input();
        return f;
    }

 private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    void at(int x, int y, int W, int H) {
        x_ = std::clamp(x + pick(-8, 8), 0, W - 1);
        y_ = std::clamp(y + pick(-8, 8), 0, H - 1);
    }

    // Where the controls of each screen lie (window pixels); a quarter of the presses go anywhere.
    void aim(int screen, int W, int H) {
        // The longer the player stays on one screen, the likelier it leaves, so a run visits them all.
        if (stay_ > leave_after_ && chance(0.3)) {
            if (screen == 1) return at(W - 60, H - 78, W, H);
            if (screen == 2) return at(W - 60, H - 40, W, H);
            if (screen == 3) return at(W - 60, 30, W, H);
        }
        if (chance(0.25)) return at(pick(0, W - 1), pick(0, H - 1), W, H);
        switch (screen) {
            case 0: {  // the list of sets and "Nový kvíz" below it
                if (chance(0.3)) return at(250, H - 25, W, H);
                // Most lists are short: the first entries are where the sets are.
                if (chance(0.7)) return at(pick(10, 490), pick(0, 200), W, H);
                return at(pick(10, 490), pick(0, std::max(0, H - 60)), W, H);
            }
            case 1: {  // mode and back buttons, the test panel and its two buttons, the map
                const int r = pick(0, 9);
                if (r == 0) return at(W - 100, H - 28, W, H);
                if (r == 1 && chance(0.3)) return at(W - 60, H - 78, W, H);
                if (r == 2) return at(100, 30, W, H);
                if (r == 3) return at(270, 30, W, H);
                if (r <= 5) return at(W - 230, 100 + 60 * pick(0, 4) + 25 + (chance(0.5) ? 400 : 0), W, H);
                return at(pick(0, W - 1), pick(0, H - 1), W, H);
            }
            case 2: {  // search field, results, the set's list, "Nový pojem", "Uložit", "zahodit"
                const int C = W / 3;
                const int r = pick(0, 7);
                if (r == 0) return at(W / 2, 388, W, H);
                if (r == 1) return at(W / 2, H - 75, W, H);
                if (r == 2 && chance(0.3)) return at(W - 60, H - 40, W, H);
                if (r <= 4) return at(pick(0, C - 1), pick(0, H - 1), W, H);
                if (r <= 6) return at(pick(2 * C, W - 1), pick(0, H - 1), W, H);
                return at(pick(C, 2 * C), pick(20, 340), W, H);
            }
            default: {  // "Potvrdit", "zpět", the map
                const int r = pick(0, 7);
                if (r == 0) return at(60, 30, W, H);
                if (r == 1 && chance(0.3)) return at(W - 60, 30, W, H);
                return at(pick(0, W - 1), pick(80, H - 1), W, H);
            }
        }
    }

    Event key() {
        static constexpr std::array<const char*, 14> texts{"a", "e", "r", "P", "h", "ě", "š",
                                                           "č", "ř", "ž", "Ř", "ů", " ", "1"};
        const int r = pick(0, 19);
        if (r == 0) return Event::key_down(Key::Backspace);
        if (r == 1) return Event::key_down(Key::Return);
        return Event::key_down(Key::Other, texts[pick(0, texts.size() - 1)]);
    }

    PointerState pointer() const { return {x_, y_, left_down_, false, hold_right_ > 0}; }

    Event pointer_event(Event::Type type) {
        Event e = Event::of(type);
        e.pointer = pointer();
        return e;
    }

    Event button_event(Event::Type type, int button) {
        if (button == 1) left_down_ = type == Event::Type::MouseButtonDown;
        Event e = pointer_event(type);
        e.button = button;
        return e;
    }

    InputState pointer_input() const {
        InputState s;
        s.mouse_x = x_;
        s.mouse_y = y_;
        s.left = left_down_;
        s.right = hold_right_ > 0;
        return s;
    }

    std::mt19937 rng_;
    int leave_after_;
    int screen_ = 0, stay_ = 0;
    int x_ = 0, y_ = 0;
    int hold_left_ = 0, hold_right_ = 0;
    bool left_down_ = false;
};
