/*
 * Tests the game window and the translation of SDL events into the game's own, with SDL's dummy
 * video driver by default. The window tests check size, caption, resizing and the error box. The
 * event tests share a fixture that opens a window, then an event source, and drains the queue so
 * that leftovers don't mix with what a test pushes. They put raw SDL events into SDL's queue and
 * inspect the batch that one poll returns, relying on its order.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/EventSource.h"
#include "platform/Window.h"

namespace {

// Runs headless unless the environment asks for a real driver.
class WindowTest : public ::testing::Test {
 protected:
    // The last argument, 0, keeps a value that is already set. This has to run before a Window is
    // made, as SDL picks its video driver on initialisation.
    void SetUp() override { ::setenv("SDL_VIDEODRIVER", "dummy", 0); }
};

TEST_F(WindowTest, OpensAtGameSizeWithCaption) {
    Window window;
    Surface& screen = window.surface();
    EXPECT_EQ(screen.width(), 1920);
    EXPECT_EQ(screen.height(), 1080);
    EXPECT_EQ(window.caption(), "Zeměpis");
    // The frame loop's clear and present.
    screen.fill({255, 255, 255});
    EXPECT_EQ(screen.get_pixel(1919, 1079), (Color{255, 255, 255}));
    window.present();
}

TEST_F(WindowTest, ResizeIsReportedAndSurfaceObjectFollows) {
    Window window;
    EventSource events;
    Surface& before = window.surface();
    events.poll_events();  // whatever opening the window queued
    window.set_size(800, 600);
    std::optional<Event> resized;
    for (const Event& e : events.poll_events()) {
        // Later matches overwrite earlier ones, so if the resize is reported more than once the
        // final size is checked.
        if (e.type == Event::Type::WindowResized) resized = e;
    }
    ASSERT_TRUE(resized.has_value());
    EXPECT_EQ(resized->width, 800);
    EXPECT_EQ(resized->height, 600);
    Surface& after = window.surface();
    EXPECT_EQ(&after, &before);  // holders of the reference see the new size
    EXPECT_EQ(before.width(), 800);
    EXPECT_EQ(before.height(), 600);
    before.fill({1, 2, 3});
    EXPECT_EQ(before.get_pixel(799, 599), (Color{1, 2, 3}));
    window.present();
}

TEST_F(WindowTest, ErrorBoxWithoutDisplayFailsQuietly) {
    // With no display at all the box cannot be shown; it must say so instead of crashing or waiting.
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    // Both values are copied because unsetenv may invalidate the pointers getenv returned.
    std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // EXPECT rather than ASSERT, because the test must go on to restore the environment for the
    // tests after it.
    EXPECT_FALSE(Window::show_error("Chyba", "Soubor maps/terms.json chybí"));
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) ::setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

// Events pushed into SDL's queue come out in the game's terms.
class EventSourceTest : public WindowTest {
 protected:
    // Order matters: the driver choice comes before the window, the window before the source, and
    // the closing poll throws away events queued by opening the window.
    void SetUp() override {
        WindowTest::SetUp();
        window.emplace();
        source.emplace();
        source->poll_events();
    }
    void TearDown() override {
        source.reset();
        window.reset();
    }

    // SDL copies the event into its queue and returns 1 on success, 0 when a filter drops it. A
    // failed ASSERT here leaves just this helper, not the calling test.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void push_key(SDL_Keycode code, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = code;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
        push(e);
    }
    static void push_text(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        push(e);
    }

    // Optional, so that construction waits until SetUp has chosen the driver; plain members would
    // be built before it runs.
    std::optional<Window> window;
    std::optional<EventSource> source;
};

TEST_F(EventSourceTest, KeysMapAndTextJoinsItsPress) {
    struct KeyCase {
        SDL_Keycode code;
        const char* entered;  // nullptr: SDL sends no text for the key
        Key key;
        std::string text;
    };
    const std::vector<KeyCase> cases = {
        {SDLK_ESCAPE, nullptr, Key::Escape, ""},
        {SDLK_RETURN, nullptr, Key::Return, ""},
        {SDLK_KP_ENTER, nullptr, Key::Return, ""},
        {SDLK_BACKSPACE, nullptr, Key::Backspace, ""},
        {SDLK_a, "á", Key::Other, "á"},
        {SDLK_LEFT, nullptr, Key::Other, ""},
        {SDLK_TAB, nullptr, Key::Other, ""},
    };
    for (const KeyCase& c : cases) {
        push_key(c.code);
        if (c.entered) push_text(c.entered);
    }
    // Eight SDL events are queued for seven cases: the text for SDLK_a follows its key press and
    // must be merged into it, leaving one event per case.
    std::vector<Event> got = source->poll_events();
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(SDL_GetKeyName(cases[i].code));
        EXPECT_EQ(got[i].type, Event::Type::KeyDown);
        EXPECT_EQ(got[i].key, cases[i].key);
        EXPECT_EQ(got[i].text, cases[i].text);
        EXPECT_FALSE(got[i].repeat);
    }
}

TEST_F(EventSourceTest, HeldKeyAndLoneTextKeepTheirShape) {
    push_key(SDLK_BACKSPACE, true);
    // This text doesn't belong to the Backspace before it, so it must come out as a KeyDown of its
    // own with Key::Other.
    push_text("ů");
    std::vector<Event> got = source->poll_events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].key, Key::Backspace);
    EXPECT_TRUE(got[0].repeat);
    EXPECT_EQ(got[1].type, Event::Type::KeyDown);
    EXPECT_EQ(got[1].key, Key::Other);
    EXPECT_EQ(got[1].text, "ů");
}

TEST_F(EventSourceTest, WheelButtonsResizeAndQuit) {
    struct WheelCase {
        int y;
        Uint32 direction;
        int expected;
    };
    const std::vector<WheelCase> wheels = {
        {1, SDL_MOUSEWHEEL_NORMAL, 1},
        {-2, SDL_MOUSEWHEEL_NORMAL, -2},
        {1, SDL_MOUSEWHEEL_FLIPPED, -1},
        {-1, SDL_MOUSEWHEEL_FLIPPED, 1},
    };
    // A flipped wheel reports its y negated, so the source has to turn the sign back: y 1 flipped
    // comes out as -1.
    for (const WheelCase& w : wheels) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = w.y;
        e.wheel.direction = w.direction;
        push(e);
    }
    for (Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT}) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = b;
        e.button.state = SDL_PRESSED;
        push(e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        push(e);
    }
    SDL_Event size{};
    size.type = SDL_WINDOWEVENT;
    size.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    size.window.data1 = 1280;
    size.window.data2 = 720;
    push(size);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);

    std::vector<Event> got = source->poll_events();
    // 4 wheel events, 6 from pressing and releasing three buttons, then the resize and the quit:
    // 12 in all. The indexing below depends on this count.
    ASSERT_EQ(got.size(), wheels.size() + 6 + 2);
    size_t i = 0;
    for (const WheelCase& w : wheels) {
        EXPECT_EQ(got[i].type, Event::Type::MouseWheel);
        EXPECT_EQ(got[i].wheel_y, w.expected) << "y " << w.y << " direction " << w.direction;
        ++i;
    }
    // SDL numbers left, middle and right as 1, 2 and 3, and the events keep those numbers.
    for (int b = 1; b <= 3; ++b) {
        EXPECT_EQ(got[i].type, Event::Type::MouseButtonDown);
        EXPECT_EQ(got[i++].button, b);
        EXPECT_EQ(got[i].type, Event::Type::MouseButtonUp);
        EXPECT_EQ(got[i++].button, b);
    }
    EXPECT_EQ(got[i].type, Event::Type::WindowResized);
    EXPECT_EQ(got[i].width, 1280);
    EXPECT_EQ(got[i++].height, 720);
    EXPECT_EQ(got[i].type, Event::Type::Quit);
}

TEST_F(EventSourceTest, EventsCarryThePointerAsPolled) {
    SDL_WarpMouseInWindow(window->sdl(), 123, 45);
    push_key(SDLK_a);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    std::vector<Event> got = source->poll_events();
    // The warp may queue a motion event of its own, so the number of events isn't fixed.
    ASSERT_FALSE(got.empty());
    for (const Event& e : got) {
        EXPECT_EQ(e.pointer.x, 123);
        EXPECT_EQ(e.pointer.y, 45);
        EXPECT_FALSE(e.pointer.left);
    }
    InputState now = source->poll_input(77);
    EXPECT_EQ(now.mouse_x, 123);
    EXPECT_EQ(now.mouse_y, 45);
    EXPECT_FALSE(now.left);
    EXPECT_FALSE(now.return_held);
    EXPECT_EQ(now.ticks, 77u);
}

TEST_F(EventSourceTest, UninterestingEventsStillCount) {
    // The menu's wheel input depends on which event came last, so nothing may be dropped.
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    push(e);
    // A key release has no type of its own here but must still arrive, as Other and after the
    // wheel event.
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_a;
    push(up);
    std::vector<Event> got = source->poll_events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, Event::Type::MouseWheel);
    EXPECT_EQ(got[1].type, Event::Type::Other);
}

}  // namespace
