#pragma once

#include <string>
#include <string_view>

#include "platform/Surface.h"

struct SDL_Window;

// The game's one window. Starts SDL's video and SDL_ttf for the whole run and shuts them down when
// destroyed; make it before anything else that uses SDL and destroy it last.
class Window {
 public:
    // A window the user can resize. Throws std::runtime_error when SDL cannot start or open it.
    explicit Window(int width = 1920, int height = 1080, const std::string& caption = "Zeměpis");
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window's surface. The object stays the same for the whole run, so holders may keep a
    // reference; each call rebinds it to SDL's current surface, which SDL replaces after a resize.
    // Call it once per frame after the events are taken, before anything draws.
    Surface& surface();

    // Shows what was drawn on surface().
    void present();

    // Asks for a new size, as a user dragging the border would.
    void set_size(int width, int height);

    std::string caption() const;

    // A modal message box; false when it could not be shown (no display, as in headless runs).
    // Needs no window, so it serves also when opening the window failed.
    static bool show_error(std::string_view title, std::string_view message);
    // Whether the window is seen by anyone: false for SDL's dummy and offscreen video drivers, which
    // the tests and benchmarks run on.
    static bool on_a_display();

    // The SDL window, for the rest of the platform layer.
    SDL_Window* sdl() const { return window_; }

 private:
    SDL_Window* window_ = nullptr;
    Surface screen_;
};
