#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Rect.h"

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

    // Zero width or height is allowed (an empty text renders to one). A new PerPixelAlpha surface is
    // fully transparent (SDL zeroes the pixels), so its dirty box starts empty. Throws
    // std::runtime_error.
    Surface(int width, int height, Kind kind);

    // A view of a surface that SDL owns (the window's); it must not outlive it.
    static Surface view(SDL_Surface* surface);
    // A width x height surface laid onto the pixels of `parent` (the window's) with its top-left corner
    // at the parent's pixel (at_x, at_y): its pixel (x, y) is the parent's (x + at_x, y + at_y). Only the
    // part lying on the parent exists (drawable()); drawing elsewhere is cut off as at any surface's
    // edge. The quiz draws its shifted map this way, straight onto the window, instead of drawing it
    // whole off-screen and copying the part that shows. It must not outlive the parent's pixels. Throws
    // std::runtime_error for a run-length-encoded parent, whose pixels do not lie in rows.
    static Surface placed_view(SDL_Surface* parent, int at_x, int at_y, int width, int height);
    // A view of this surface's pixels with the same size and coordinates, of which only the rows
    // [first_row, last_row) of the drawable part exist: what is drawn on it lands where drawing on this
    // surface would put it, cut to those rows. Two threads draw a frame's map in bands this way. Only
    // for our own two layouts; it must not outlive this surface's pixels. It is the drawing canvas's
    // own, named by no call, so the write observer is not told of it (it may be written from the
    // canvas's second thread). Throws std::runtime_error.
    Surface rows_view(int first_row, int last_row) const;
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
    // The pixels that exist: the whole surface, but for a placed view only the part on its parent.
    Rect drawable() const;
    // The SDL surface whose pixels these are: a placed view's parent, sdl() for any other surface.
    SDL_Surface* underlying() const { return parent_ ? parent_ : surface_; }

    // Rows of pitch() bytes, top row first, starting at the pixel (drawable().x, drawable().y), which
    // is (0, 0) but on a placed view; only valid while the surface lives (for a window view: until
    // the window is resized and its surface refreshed). Writable pixels may be written anywhere, so
    // the dirty box becomes the whole surface; a writer that keeps to a rectangle says so with the
    // second form, which grows the box by that rectangle only (the pointer is the same).
    std::uint8_t* pixels();
    std::uint8_t* pixels(const Rect& will_write);
    const std::uint8_t* pixels() const;
    int pitch() const;

    // Sets every pixel, alpha included: fill({0, 0, 0, 0}) clears a PerPixelAlpha surface, and writes
    // only the dirty box to do so, since every pixel outside it is clear already.
    void fill(Color colour);
    // The part of the rectangle inside the surface; surface pixels.
    void fill_rect(int x, int y, int width, int height, Color colour);

    // The parts of this surface outside `covered` (surface pixels), as rectangles that do not overlap:
    // the full-width strip above it, the parts left and right of it, the full-width strip below it,
    // each only when not empty. The whole surface when `covered` misses it. A screen that is about to
    // blit an opaque surface over most of the window paints only these.
    std::vector<Rect> outside(const Rect& covered) const;

    // Draws src with its top-left corner at (x, y) of this surface, clipped to it. A PerPixelAlpha
    // source blends by its alpha times its whole-surface alpha; an Opaque one is copied, or blended
    // by its whole-surface alpha when that is below 255.
    void blit(const Surface& src, int x, int y);

    // A rectangle outside which every pixel of a PerPixelAlpha surface is (0, 0, 0, 0); always the
    // whole surface (its drawable part) for any other. Emptied by a fill() with that colour, grown by
    // whatever may write a pixel: by the rectangle of fill_rect, by the parts a blit onto it can reach
    // (the source's own dirty parts where they land), by the rectangle given to pixels(rect), to the
    // whole surface by pixels() and by a fill with any other colour. The overlays are cleared and
    // composited every frame and mostly show a few small shapes; clearing only this box, and
    // compositing only this box of the source (SurfaceCanvas::blit), spares two passes over a window
    // of pixels. Whoever writes pixels through sdl() must go through pixels() or pixels(rect) as well.
    // Surface pixels; never reaches outside.
    Rect dirty_box() const { return box_; }
    // Columns [first, last) of one row; empty when first >= last.
    struct Span {
        int first = 0, last = 0;
        bool empty() const { return first >= last; }
    };
    // The dirty box row by row: the columns of row y that may not be clear, within the box (empty
    // outside it). A highlighted river crossing the window has a box of half the window but a few
    // pixels in each row; clearing and compositing only these spares the rest.
    Span dirty_span(int y) const;
    // Grows the dirty region by exact spans, spans[i] on row first_row + i (empty ones grow nothing),
    // for a writer that knows which pixels of its box it wrote: SurfaceCanvas on an overlay. A writer
    // that asks for the pointer with pixels(Rect{}) and then writes must report every pixel here.
    void mark_rows(int first_row, std::span<const Span> spans);
    // True while the dirty box is empty: every pixel is fully transparent.
    bool known_clear() const { return box_.w <= 0 || box_.h <= 0; }

    // Whole-surface alpha, 0..255, applied when this surface is blitted.
    void set_alpha_mod(std::uint8_t alpha);
    std::uint8_t alpha_mod() const;

    // Colour of one pixel (a = 255 on an Opaque surface). Throws std::out_of_range outside the
    // drawable part.
    Color get_pixel(int x, int y) const;

    // Writes the pixels (of a placed view: its drawable part) as a PNG, keeping alpha on a
    // PerPixelAlpha surface. Throws std::runtime_error naming the file.
    void save_png(const std::filesystem::path& path) const;

    // The SDL surface, for the rest of the platform layer (window, fonts): of a placed view, one that
    // holds just its drawable part. Writing its pixels behind this object's back leaves the dirty box
    // short (see dirty_box).
    SDL_Surface* sdl() const { return surface_; }

    // What the pixels show, when that is a text (Font sets it to the rendered text), so a recorded
    // blit can say which text went where; empty otherwise.
    std::string label;

    // Told of every write to any surface's pixels (and of a change of its whole-surface alpha) and of
    // every read before it happens, and of every surface about to lose its pixels (destroyed, moved from or
    // into), so that calls written down for later (FrameRecorder) never outlive what they draw on or from.
    // May be told from a drawing thread; an observer does not change what the surface does.
    class WriteObserver {
     public:
        virtual ~WriteObserver() = default;
        // Returns whether the write comes from outside the observer's own drawing, which gives the
        // surface a new stamp().
        virtual bool surface_written(const Surface& surface) = 0;
        // Before its pixels are read outside a canvas call (blit, get_pixel, save_png, const pixels()).
        virtual void surface_read(const Surface& surface) = 0;
        virtual void surface_released(const Surface& surface) = 0;
    };
    // One observer for the whole run, or none (nullptr).
    static void set_write_observer(WriteObserver* observer);
    // Which pixels this object holds, as far as writes an observer calls outside its own are
    // concerned: a number no other content had, taken anew by every such write and whenever the
    // object gets other pixels. Without an observer it changes only with the pixels' owner.
    std::uint64_t stamp() const { return stamp_; }

 private:
    Surface(SDL_Surface* surface, bool owned);
    void release();
    // Grows the dirty box (and the rows in use) by the part of [x, x + w) x [y, y + h) on the surface.
    void grow_box(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
    // Sets the dirty region to one rectangle (the whole surface, or nothing).
    void set_box(const Rect& box);
    Rect whole() const { return drawable(); }

    // Before a write: tells the observer, and takes a new stamp when it says so.
    void note_write();
    // Before this object's pixels are read or go (or others come): tells the observer.
    void note_read() const;
    void note_release() const;

    SDL_Surface* surface_ = nullptr;
    bool owned_ = false;
    std::uint64_t stamp_ = 0;
    Rect box_;
    // Per row of the drawable part, the dirty columns, once a writer has marked exact spans; until then
    // every row of the box is dirty across the box. Kept allocated between frames.
    std::vector<Span> rows_;
    bool rows_in_use_ = false;
    // Of a placed view: the parent, its size, and the place of surface_'s first pixel in its own
    // coordinates. A surface of any other kind has no parent and is surface_'s size.
    SDL_Surface* parent_ = nullptr;
    int placed_w_ = 0, placed_h_ = 0;
    int origin_x_ = 0, origin_y_ = 0;
    bool observed_ = true;  // the write observer is told of this object (see rows_view)
};
