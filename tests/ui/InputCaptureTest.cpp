/*
 * Checks how a text capture turns key-down events into edited UTF-8 text. A table test replays
 * short event lists against a capture set to a given state, then compares the text and the active
 * flag. A second test covers the activate, write, type, deactivate sequence, where the order
 * matters because activating empties the text.
 */
#include "ui/InputCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Event press(Key k, std::string text = {}) { return Event::key_down(k, std::move(text)); }
// Text travels on the key-down event itself, so Key::Other keeps these inputs apart from the
// Backspace and Return cases.
Event typed(std::string text) { return Event::key_down(Key::Other, std::move(text)); }
// Takes the event by value, so only the copy is marked as auto-repeat.
Event held(Event e) {
    e.repeat = true;
    return e;
}

struct Case {
    const char* what;
    bool start_active;
    std::string start_text;
    std::vector<Event> events;
    std::string text;
    bool active;
};

TEST(InputCapture, EditsOnlyWhileActive) {
    Event wheel = Event::wheel(1);
    Event button = Event::of(Event::Type::MouseButtonDown);
    // Backspace must drop a whole UTF-8 character: "Plzeň" goes from 6 bytes to 4, and "a😀" from 5
    // to 1. Removing a single byte would leave a broken sequence and fail the comparison.
    const Case cases[] = {
        {"letters append in order", true, "", {typed("P"), typed("r"), typed("a")}, "Pra", true},
        {"a Czech letter appends whole", true, "Pra", {typed("h"), typed("á")}, "Prahá", true},
        {"backspace on empty text", true, "", {press(Key::Backspace)}, "", true},
        {"backspace removes a two-byte letter whole", true, "Plzeň", {press(Key::Backspace)}, "Plze", true},
        {"backspace removes a four-byte character whole", true, "a😀", {press(Key::Backspace)}, "a", true},
        {"backspace removes one of several", true, "Žďár", {press(Key::Backspace), press(Key::Backspace)}, "Žď",
         true},
        {"return stops capture and keeps the text", true, "Brno", {press(Key::Return)}, "Brno", false},
        {"nothing after return", true, "Brno", {press(Key::Return), typed("x"), press(Key::Backspace)}, "Brno",
         false},
        {"inactive capture ignores keys", false, "Ostrava", {typed("x"), press(Key::Backspace)}, "Ostrava", false},
        {"keys without text change nothing", true, "Tábor", {press(Key::Other), press(Key::Escape)}, "Tábor", true},
        {"a held key counts once", true, "Kolín",
         {press(Key::Backspace), held(press(Key::Backspace)), held(press(Key::Backspace))}, "Kolí", true},
        {"held letter key adds once", true, "", {typed("a"), held(typed("a"))}, "a", true},
        {"control characters are not appended", true, "A", {typed("\t"), typed("\x7f"), typed("\x1b")}, "A", true},
        {"other events change nothing", true, "Ústí", {wheel, button, Event::quit()}, "Ústí", true},
    };
    for (const auto& c : cases) {
        InputCapture cap;
        // Fields are set directly because activate() would wipe the starting text, and inactive
        // rows need text too.
        cap.active = c.start_active;
        cap.input_text = c.start_text;
        for (const auto& e : c.events) cap.handle_event(e);
        EXPECT_EQ(cap.get_text(), c.text) << c.what;
        EXPECT_EQ(cap.active, c.active) << c.what;
    }
}

TEST(InputCapture, ActivateAlwaysStartsFromEmptyText) {
    InputCapture cap;
    EXPECT_FALSE(cap.active);
    EXPECT_EQ(cap.get_text(), "");
    cap.activate();
    cap.handle_event(typed("Labe"));
    cap.activate();  // already active: still empties
    EXPECT_TRUE(cap.active);
    EXPECT_EQ(cap.get_text(), "");
    // An owner continuing an old text writes it right after activating.
    cap.input_text = "Vlt";
    // Typing appends to the text written by the owner: "Vlt" plus "ava".
    cap.handle_event(typed("ava"));
    EXPECT_EQ(cap.get_text(), "Vltava");
    cap.deactivate();
    EXPECT_EQ(cap.get_text(), "Vltava");
    EXPECT_FALSE(cap.active);
}

}  // namespace
