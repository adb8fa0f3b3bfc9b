#include "platform/Window.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <stdexcept>

#include "platform/WindowIcon.h"

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + SDL_GetError()); }

// Gives the window the game's own icon; without it the desktop shows a generic one in the task bar
// and the window switcher. A window without its icon still serves, so a failure is not an error.
void set_icon(SDL_Window* window) {
    const WindowIconPixels icon = window_icon_pixels();
    // SDL only reads the pixels (it copies them into the window system's icon), so pointing the
    // surface at the constant bytes is safe.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                           icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace

Window::Window(int width, int height, const std::string& caption) : screen_(Surface::view(nullptr)) {
    // The game draws every pixel on the CPU into the window's surface; presenting it only has to hand
    // those pixels to the display. SDL's own framebuffer does that with one copy (shared memory on
    // X11). Its default, a texture drawn through a renderer, adds an upload and a draw to that copy,
    // and on a machine without a graphics card the renderer is Mesa's software OpenGL, which costs
    // most of a core at rest. A user's SDL_FRAMEBUFFER_ACCELERATION in the environment still wins:
    // SDL takes a variable of the environment over a hint set at this priority.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_NORMAL);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) fail("cannot start SDL video");
    if (TTF_Init() != 0) {
        SDL_Quit();
        fail("cannot start SDL_ttf");
    }
    window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                               height, SDL_WINDOW_RESIZABLE);
    if (!window_) {
        std::string why = SDL_GetError();
        TTF_Quit();
        SDL_Quit();
        throw std::runtime_error("cannot open the window: " + why);
    }
    set_icon(window_);
}

Window::~Window() {
    // The view points into the window; drop it before SDL frees the window's surface.
    screen_ = Surface::view(nullptr);
    SDL_DestroyWindow(window_);
    TTF_Quit();
    SDL_Quit();
}

Surface& Window::surface() {
    SDL_Surface* current = SDL_GetWindowSurface(window_);
    if (!current) fail("cannot get the window surface");
    if (current != screen_.sdl()) screen_ = Surface::view(current);
    return screen_;
}

void Window::present() {
    // Fails only when a resize made the surface stale after surface() was called; that one frame is
    // dropped and the next one rebinds.
    SDL_UpdateWindowSurface(window_);
}

void Window::set_size(int width, int height) { SDL_SetWindowSize(window_, width, height); }

std::string Window::caption() const { return SDL_GetWindowTitle(window_); }

bool Window::on_a_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const std::string_view name(driver);
    return name != "dummy" && name != "offscreen";
}

bool Window::show_error(std::string_view title, std::string_view message) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, std::string(title).c_str(),
                                    std::string(message).c_str(), nullptr) == 0;
}
