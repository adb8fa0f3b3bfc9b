#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/Color.h"

struct SDL_Surface;

// A rectangle of pixels: the window's surface, an off-screen map or overlay surface, rendered text.
// Owns its SDL surface unless made as a view.
class Surface {
 public:
    enum class Kind {
        Opaque,         // RGB; drawn over what is below it as is
        PerPixelAlpha,  // RGBA, blended over what is below it by its alpha
    };

    // Every pixel of Xrgb32 and Argb32 is one native-endian 32-bit word 0xAARRGGBB (the A byte is
    // unused in Xrgb32): the layout of Cairo's RGB24 and ARGB32, except that our alpha is straight.
    // A window surface may come in some other layout, which only SDL's own operations handle.
    enum class Layout { Xrgb32, Argb32, Other };

    // Zero width or height is allowed (an empty text renders to one). Throws std::runtime_error.
    Surface(int width, int height, Kind kind);

    // A view of a surface that SDL owns (the window's); it must not outlive it.
    static Surface view(SDL_Surface* surface);
    // Takes ownership of a surface SDL made; a null one throws std::runtime_error with SDL's reason.
    static Surface adopt(SDL_Surface* surface);
    // A PNG as written by save_png (or any PNG): Opaque when it has no alpha channel. Throws
    // std::runtime_error naming the file.
    static Surface load_png(const std::filesystem::path& path);

    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface();

    int width() const;
    int height() const;
    Kind kind() const;
    Layout layout() const;

    // Rows of pitch() bytes, top row first; only valid while the surface lives (for a window view:
    // until the window is resized and its surface refreshed).
    std::uint8_t* pixels();
    const std::uint8_t* pixels() const;
    int pitch() const;

    // Sets every pixel, alpha included: fill({0, 0, 0, 0}) clears a PerPixelAlpha surface.
    void fill(Color colour);
    // The part of the rectangle inside the surface; surface pixels.
    void fill_rect(int x, int y, int width, int height, Color colour);

    // Draws src with its top-left corner at (x, y) of this surface, clipped to it. A PerPixelAlpha
    // source blends by its alpha times its whole-surface alpha; an Opaque one is copied, or blended
    // by its whole-surface alpha when that is below 255.
    void blit(const Surface& src, int x, int y);

    // True only while every pixel is known to be fully transparent, (0, 0, 0, 0): from a fill() with
    // that colour of a PerPixelAlpha surface until anything may have written a pixel (pixels(),
    // fill_rect, a blit onto it, another fill). The overlays are cleared every frame and mostly stay
    // empty; this lets the canvas skip clearing one that is clear and compositing one that shows
    // nothing, each a pass over a whole window of pixels. False whenever in doubt.
    bool known_clear() const { return known_clear_; }

    // Whole-surface alpha, 0..255, applied when this surface is blitted.
    void set_alpha_mod(std::uint8_t alpha);
    std::uint8_t alpha_mod() const;

    // Colour of one pixel (a = 255 on an Opaque surface). Throws std::out_of_range outside.
    Color get_pixel(int x, int y) const;

    // Writes the pixels as a PNG, keeping alpha on a PerPixelAlpha surface. Throws
    // std::runtime_error naming the file.
    void save_png(const std::filesystem::path& path) const;

    // The SDL surface, for the rest of the platform layer (window, fonts).
    SDL_Surface* sdl() const { return surface_; }

    // What the pixels show, when that is a text (Font sets it to the rendered text), so a recorded
    // blit can say which text went where; empty otherwise.
    std::string label;

 private:
    Surface(SDL_Surface* surface, bool owned);
    void release();

    SDL_Surface* surface_ = nullptr;
    bool owned_ = false;
    bool known_clear_ = false;
};
