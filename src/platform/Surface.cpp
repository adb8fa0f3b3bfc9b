/*
 * Wraps an SDL surface in an owning or viewing object that also tracks which pixels may be
 * non-clear, so that clearing and compositing can skip the rest. Callers speak in surface
 * coordinates; on a placed view these differ from the SDL surface's own by origin_x_ and
 * origin_y_, which the drawing methods subtract before touching SDL. Writes are announced to the
 * observer before they happen. The dirty region is one box, refined to a span per row once
 * mark_rows has run, until set_box makes it a plain box again. PNG files pass through Cairo
 * images, which hold alpha premultiplied.
 */
#include "platform/Surface.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/PixelLock.h"

namespace {

// Must stay in step with layout(), which recognises exactly these two formats; rows_view refuses a
// surface in any other.
std::uint32_t sdl_format_of(Surface::Kind kind) {
    return kind == Surface::Kind::Opaque ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_ARGB8888;
}

// Lets the PNG functions throw at any point without leaking the Cairo image.
struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

// Negative sizes count as empty too, so callers can pass unchecked differences.
bool is_empty(const Rect& r) { return r.w <= 0 || r.h <= 0; }

// The part of [x, x + w) x [y, y + h) within `bounds`; 64-bit, so that no caller's far-off rectangle
// overflows.
Rect cut_to(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, const Rect& bounds) {
    // With bounds {0, 0, 100, 100}, x = -5 and w = 20 give x0 = 0 and x1 = 15, so 15 columns
    // remain.
    const std::int64_t x0 = std::max<std::int64_t>(x, bounds.x), y0 = std::max<std::int64_t>(y, bounds.y);
    const std::int64_t x1 = std::min<std::int64_t>(x + w, std::int64_t{bounds.x} + bounds.w);
    const std::int64_t y1 = std::min<std::int64_t>(y + h, std::int64_t{bounds.y} + bounds.h);
    // A miss gives the zero rectangle, not a position with zero size. Past this test the result
    // lies within the int-sized bounds, so the casts below lose nothing.
    if (w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0) return {};
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// The same on a width x height surface.
Rect on_surface(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, int width, int height) {
    return cut_to(x, y, w, h, {0, 0, width, height});
}

// All four channels must be zero, not just alpha: the dirty box promises (0, 0, 0, 0) outside it,
// and a coloured pixel with alpha 0 would break that.
bool is_transparent(Color c) { return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0; }

// Sets the pixels of `r` (on the surface) to `value`. SDL's own fill writes 32-bit pixels with
// non-temporal stores, which send them past the caches to memory: the map drawn over its sea right
// afterwards, and the highlights over a cleared overlay, then wait on memory for every pixel they
// blend. Plain stores leave a window's worth of pixels in the cache for them.
void fill_pixels(SDL_Surface* s, const SDL_Rect* r, Uint32 value) {
    // The rectangle is in the SDL surface's own coordinates and must already be clipped, because
    // the loop below does no clipping. Null means the whole surface.
    const SDL_Rect all{0, 0, s->w, s->h};
    const SDL_Rect& at = r ? *r : all;
    // The loop writes whole 32-bit words straight to memory, so other pixel sizes and surfaces
    // that need locking go to SDL.
    if (s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) {
        SDL_FillRect(s, r, value);
        return;
    }
    for (int y = at.y; y < at.y + at.h; ++y) {
        // The pitch counts bytes and may exceed w * 4, so the row is found in bytes before the
        // cast, and at.x is then added in pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * s->pitch) +
                    at.x;
        std::fill_n(row, at.w, value);
    }
}

Surface::WriteObserver* observer = nullptr;
std::atomic<std::uint64_t> last_stamp{0};

// fetch_add returns the old value, so the first stamp is 1 and 0 is not handed out at the start.
// Relaxed order is enough because only the numbers' uniqueness matters, not their order against
// other memory.
std::uint64_t new_stamp() { return last_stamp.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace

void Surface::set_write_observer(WriteObserver* o) { observer = o; }

// Call before touching the pixels, so the observer can still act on the old content. A view from
// rows_view has observed_ false: it neither reaches the observer nor takes a new stamp here.
void Surface::note_write() {
    if (observer && observed_ && observer->surface_written(*this)) stamp_ = new_stamp();
}

void Surface::note_read() const {
    if (observer && observed_) observer->surface_read(*this);
}

// Must run while surface_ is still set, since the observer may need the pixels one last time.
void Surface::note_release() const {
    if (observer && observed_) observer->surface_released(*this);
}

// Nothing is known of pixels SDL made: the whole surface may show something.
Surface::Surface(SDL_Surface* surface, bool owned) : surface_(surface), owned_(owned), stamp_(new_stamp()) {
    set_box(whole());
}

Surface::Surface(int width, int height, Kind kind) : stamp_(new_stamp()) {
    if (width < 0 || height < 0) {
        throw std::runtime_error("surface size " + std::to_string(width) + "x" + std::to_string(height) +
                                 " is negative");
    }
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, sdl_format_of(kind));
    if (!surface_) throw std::runtime_error(std::string("cannot create a surface: ") + SDL_GetError());
    // Set only after creation succeeded; the throws above leave nothing to free.
    owned_ = true;
    // A fresh SDL surface is zeroed: opaque black, or fully transparent with per-pixel alpha; an
    // alpha surface blends from the start, an opaque one is copied.
    SDL_SetSurfaceBlendMode(surface_, kind == Kind::Opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // A PerPixelAlpha surface keeps its empty box, which matches its zeroed pixels.
    if (kind == Kind::Opaque) set_box(whole());
}

Surface Surface::view(SDL_Surface* surface) { return Surface(surface, false); }

Surface Surface::placed_view(SDL_Surface* parent, int at_x, int at_y, int width, int height) {
    if (!parent) throw std::runtime_error("a placed view needs a surface to lie on");
    if (width < 0 || height < 0) {
        throw std::runtime_error("surface size " + std::to_string(width) + "x" + std::to_string(height) +
                                 " is negative");
    }
    // The view addresses the parent's pixels directly and takes no lock on it, so a parent that
    // needs locking is refused.
    if (SDL_MUSTLOCK(parent)) throw std::runtime_error("cannot place a view on a run-length-encoded surface");
    // The part on the parent, in the parent's pixels; an empty part keeps the view's own corner.
    Rect on = on_surface(at_x, at_y, width, height, parent->w, parent->h);
    if (is_empty(on)) on = {0, 0, 0, 0};
    // Address of the first shared pixel in the parent. The new header reuses the parent's pitch,
    // so stepping down a row stays in the same parent column.
    auto* first = static_cast<std::uint8_t*>(parent->pixels) +
                  static_cast<std::ptrdiff_t>(on.y) * parent->pitch +
                  static_cast<std::ptrdiff_t>(on.x) * parent->format->BytesPerPixel;
    SDL_Surface* part = SDL_CreateRGBSurfaceWithFormatFrom(first, on.w, on.h, parent->format->BitsPerPixel,
                                                           parent->pitch, parent->format->format);
    if (!part) throw std::runtime_error(std::string("cannot create a surface: ") + SDL_GetError());
    // SDL frees only the header of a surface made on pixels it was lent.
    Surface out(part, true);
    // A non-null parent_ is what makes width() and height() report the placed size instead of the
    // size of the clipped part.
    out.parent_ = parent;
    out.placed_w_ = width;
    out.placed_h_ = height;
    // A 200 x 100 view at (-30, 10) on a 100 x 100 parent shares the part {0, 10, 100, 90}. Its
    // origin becomes (30, 0): the first stored pixel is the view's (30, 0) and the parent's (0,
    // 10).
    out.origin_x_ = is_empty(on) ? 0 : on.x - at_x;
    out.origin_y_ = is_empty(on) ? 0 : on.y - at_y;
    // The constructor set the box while the origin was still (0, 0), so it has to be set again now
    // that drawable() has its final position.
    out.set_box(out.whole());
    return out;
}

Surface Surface::adopt(SDL_Surface* surface) {
    if (!surface) throw std::runtime_error(std::string("no surface: ") + SDL_GetError());
    return Surface(surface, true);
}

Surface Surface::rows_view(int first_row, int last_row) const {
    if (layout() == Layout::Other)
        throw std::runtime_error("rows of a surface can be viewed only in our own layouts");
    const Rect d = drawable();
    // Clamping the end to at least y0 turns a reversed range into zero rows. With drawable rows 10
    // to 100, asking for [-5, 40) gives y0 = 10 and y1 = 40.
    const int y0 = std::clamp(first_row, d.y, d.y + d.h), y1 = std::clamp(last_row, y0, d.y + d.h);
    auto* first = static_cast<std::uint8_t*>(surface_->pixels) +
                  static_cast<std::ptrdiff_t>(y0 - d.y) * surface_->pitch;
    SDL_Surface* part = SDL_CreateRGBSurfaceWithFormatFrom(
        first, d.w, y1 - y0, surface_->format->BitsPerPixel, surface_->pitch, surface_->format->format);
    if (!part) throw std::runtime_error(std::string("cannot create a surface: ") + SDL_GetError());
    // The blend mode belongs to the SDL header, not the pixels, so the new header needs its own.
    SDL_SetSurfaceBlendMode(part, kind() == Kind::Opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // A placed view in all but name: it lies on the pixels of whatever this surface lies on.
    Surface out(part, true);
    // Taking underlying() rather than surface_ keeps a band of a placed view tied to the real
    // parent, not to the intermediate header.
    out.parent_ = underlying();
    out.placed_w_ = width();
    out.placed_h_ = height();
    out.origin_x_ = d.x;
    // The origin is in this surface's coordinates, so callers draw on a band with unchanged
    // positions and clipping alone limits them to its rows.
    out.origin_y_ = y0;
    out.observed_ = false;
    out.set_box(out.whole());
    return out;
}

Surface::Surface(Surface&& other) noexcept
    : label(std::move(other.label)),
      surface_(other.surface_),
      owned_(other.owned_),
      box_(other.box_),
      rows_(std::move(other.rows_)),
      rows_in_use_(other.rows_in_use_),
      parent_(other.parent_),
      placed_w_(other.placed_w_),
      placed_h_(other.placed_h_),
      origin_x_(other.origin_x_),
      origin_y_(other.origin_y_),
      observed_(other.observed_) {
    // This object now holds other pixels, so a stamp remembered for either object must not match
    // it.
    stamp_ = new_stamp();
    // Told before the pointer is cleared, so the observer sees the source with its pixels still
    // attached.
    other.note_release();
    // Cleared first so that release() does not free the surface just taken over; it then only
    // resets the geometry and dirty region.
    other.surface_ = nullptr;
    other.release();
}

Surface& Surface::operator=(Surface&& other) noexcept {
    // Self-assignment must do nothing: release() would free the very pixels to be kept.
    if (this != &other) {
        // Both objects lose their present pixels, so both are announced before anything is freed
        // or moved.
        note_release();
        other.note_release();
        release();
        stamp_ = new_stamp();
        label = std::move(other.label);
        surface_ = other.surface_;
        owned_ = other.owned_;
        box_ = other.box_;
        rows_ = std::move(other.rows_);
        rows_in_use_ = other.rows_in_use_;
        parent_ = other.parent_;
        placed_w_ = other.placed_w_;
        placed_h_ = other.placed_h_;
        origin_x_ = other.origin_x_;
        origin_y_ = other.origin_y_;
        observed_ = other.observed_;
        other.surface_ = nullptr;
        other.release();
    }
    return *this;
}

Surface::~Surface() {
    note_release();
    release();
}

// Frees only what is owned and leaves the object as an empty surface of size 0 x 0, so a second
// call does nothing. The stamp, label and observed_ stay as they are.
void Surface::release() {
    if (owned_ && surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    owned_ = false;
    set_box({});
    parent_ = nullptr;
    placed_w_ = placed_h_ = origin_x_ = origin_y_ = 0;
}

namespace {

// Both rectangles must be non-empty: an empty one at (0, 0) would drag the result to the corner.
// {2, 3, 4, 1} with {10, 3, 2, 2} gives {2, 3, 10, 2}.
Rect bounding(const Rect& a, const Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Also drops the row spans in favour of the plain box. rows_ itself keeps its memory, and
// mark_rows refills it before it is used again.
void Surface::set_box(const Rect& box) {
    box_ = is_empty(box) ? Rect{} : box;
    rows_in_use_ = false;
}

void Surface::grow_box(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    // Clipping to the drawable part keeps the box inside the surface and the row indexes below
    // within rows_.
    const Rect on = cut_to(x, y, w, h, drawable());
    if (is_empty(on)) return;
    box_ = is_empty(box_) ? on : bounding(box_, on);
    if (!rows_in_use_) return;
    // Once spans are in use they must grow with the box, or a later clear would miss these pixels.
    // Each row holds a single span, so [2, 5) joined with [10, 12) becomes [2, 12), gap included.
    for (int row = on.y; row < on.y + on.h; ++row) {
        Span& s = rows_[static_cast<std::size_t>(row - origin_y_)];
        s = s.empty() ? Span{on.x, on.x + on.w}
                      : Span{std::min(s.first, on.x), std::max(s.last, on.x + on.w)};
    }
}

Surface::Span Surface::dirty_span(int y) const {
    // The box test comes first because rows_ is only meaningful for rows inside the box and has no
    // entries outside the drawable part.
    if (y < box_.y || y >= box_.y + box_.h) return {};
    if (!rows_in_use_) return {box_.x, box_.x + box_.w};
    return rows_[static_cast<std::size_t>(y - origin_y_)];
}

void Surface::mark_rows(int first_row, std::span<const Span> spans) {
    // Announces the write even when all spans turn out empty or off the surface.
    note_write();
    const Rect d = drawable();
    if (kind() != Kind::PerPixelAlpha) {
        // An opaque surface shows all its pixels anyway.
        for (std::size_t i = 0; i < spans.size(); ++i)
            if (!spans[i].empty())
                grow_box(spans[i].first, std::int64_t{first_row} + static_cast<std::int64_t>(i),
                         std::int64_t{spans[i].last} - spans[i].first, 1);
        return;
    }
    if (!rows_in_use_) {
        // From here on row by row; what the box held so far covers its rows across.
        rows_.assign(static_cast<std::size_t>(d.h), Span{});
        // Without this, pixels dirtied before the switch to spans would count as clear and survive
        // the next clearing fill.
        for (int row = box_.y; row < box_.y + box_.h; ++row)
            rows_[static_cast<std::size_t>(row - d.y)] = {box_.x, box_.x + box_.w};
        rows_in_use_ = true;
    }
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::int64_t row = std::int64_t{first_row} + static_cast<std::int64_t>(i);
        // Rows and columns off the surface are cut here because this path writes rows_ directly
        // instead of going through grow_box. The 64-bit row keeps a far-off first_row from
        // overflowing.
        if (row < d.y || row >= std::int64_t{d.y} + d.h) continue;
        const int first = std::max(spans[i].first, d.x), last = std::min(spans[i].last, d.x + d.w);
        if (first >= last) continue;
        Span& s = rows_[static_cast<std::size_t>(row - d.y)];
        s = s.empty() ? Span{first, last} : Span{std::min(s.first, first), std::max(s.last, last)};
        const Rect on{first, static_cast<int>(row), last - first, 1};
        // The box has to cover every span, since dirty_span and fill look no further than its
        // rows.
        box_ = is_empty(box_) ? on : bounding(box_, on);
    }
}

int Surface::width() const { return parent_ ? placed_w_ : surface_ ? surface_->w : 0; }
int Surface::height() const { return parent_ ? placed_h_ : surface_ ? surface_->h : 0; }

// In surface coordinates, so on a placed view it may start at a corner other than (0, 0). Empty
// without a surface, which lets callers clip to it before testing the pointer.
Rect Surface::drawable() const {
    if (!surface_) return {};
    return {origin_x_, origin_y_, surface_->w, surface_->h};
}

// Judged by the pixel format alone, so it also works for surfaces SDL made. An object without a
// surface counts as Opaque.
Surface::Kind Surface::kind() const {
    return surface_ && surface_->format->Amask != 0 ? Kind::PerPixelAlpha : Kind::Opaque;
}

Surface::Layout Surface::layout() const {
    if (!surface_) return Layout::Other;
    switch (surface_->format->format) {
        case SDL_PIXELFORMAT_XRGB8888:
            return Layout::Xrgb32;
        case SDL_PIXELFORMAT_ARGB8888:
            return Layout::Argb32;
        default:
            return Layout::Other;
    }
}

std::uint8_t* Surface::pixels() {
    note_write();
    // The caller may write anywhere and at any later time through this pointer, so everything is
    // marked dirty up front.
    set_box(whole());
    return surface_ ? static_cast<std::uint8_t*>(surface_->pixels) : nullptr;
}
std::uint8_t* Surface::pixels(const Rect& will_write) {
    note_write();
    grow_box(will_write.x, will_write.y, will_write.w, will_write.h);
    return surface_ ? static_cast<std::uint8_t*>(surface_->pixels) : nullptr;
}
const std::uint8_t* Surface::pixels() const {
    note_read();
    return surface_ ? static_cast<const std::uint8_t*>(surface_->pixels) : nullptr;
}
int Surface::pitch() const { return surface_ ? surface_->pitch : 0; }

void Surface::fill(Color c) {
    note_write();
    if (!surface_) return;
    const Uint32 value = SDL_MapRGBA(surface_->format, c.r, c.g, c.b, c.a);
    // Clearing needs to touch only the dirty region, but that holds just for PerPixelAlpha: an
    // opaque surface is not known to be zero anywhere.
    if (kind() == Kind::PerPixelAlpha && is_transparent(c)) {
        // A plain box is cleared in one go. Otherwise each row clears its own span, so a row
        // marked [40, 43) costs three pixels however wide the box is. An empty box makes the loop
        // run zero times.
        if (!rows_in_use_ && !is_empty(box_)) {
            SDL_Rect r{box_.x - origin_x_, box_.y - origin_y_, box_.w, box_.h};
            fill_pixels(surface_, &r, value);
        } else {
            for (int row = box_.y; row < box_.y + box_.h; ++row) {
                const Span span = dirty_span(row);
                if (span.empty()) continue;
                SDL_Rect r{span.first - origin_x_, row - origin_y_, span.last - span.first, 1};
                fill_pixels(surface_, &r, value);
            }
        }
        // Must come after the clearing, which reads the box and spans to know what to write.
        set_box({});
        return;
    }
    fill_pixels(surface_, nullptr, value);
    set_box(whole());
}

// Overwrites the pixels, alpha included, without blending. A transparent colour still grows the
// box: only fill() shrinks it.
void Surface::fill_rect(int x, int y, int w, int h, Color c) {
    note_write();
    if (!surface_) return;
    const Rect on = cut_to(x, y, w, h, drawable());
    if (is_empty(on)) return;
    grow_box(on.x, on.y, on.w, on.h);
    SDL_Rect r{on.x - origin_x_, on.y - origin_y_, on.w, on.h};
    fill_pixels(surface_, &r, SDL_MapRGBA(surface_->format, c.r, c.g, c.b, c.a));
}

// Measures against width() and height(), not drawable(), so on a placed view the parts may reach
// beyond the pixels that exist.
std::vector<Rect> Surface::outside(const Rect& covered) const {
    const int w = width(), h = height();
    std::vector<Rect> parts;
    const Rect in = on_surface(covered.x, covered.y, covered.w, covered.h, w, h);
    if (is_empty(in)) {
        if (w > 0 && h > 0) parts.push_back({0, 0, w, h});
        return parts;
    }
    // On a 100 x 80 surface with {10, 20, 30, 40} covered, the parts are {0, 0, 100, 20}, {0, 20,
    // 10, 40}, {40, 20, 60, 40} and {0, 60, 100, 20}.
    const int right = in.x + in.w, bottom = in.y + in.h;
    if (in.y > 0) parts.push_back({0, 0, w, in.y});
    if (in.x > 0) parts.push_back({0, in.y, in.x, in.h});
    if (right < w) parts.push_back({right, in.y, w - right, in.h});
    if (bottom < h) parts.push_back({0, bottom, w, h - bottom});
    return parts;
}

void Surface::blit(const Surface& src, int x, int y) {
    note_write();
    src.note_read();
    // A zero-sized source, such as an empty text, draws nothing and is no error.
    if (!surface_ || !src.surface_ || src.surface_->w == 0 || src.surface_->h == 0) return;
    // Outside its box the source holds only (0, 0, 0, 0), which leaves a clear pixel clear whether
    // SDL blends it or copies it.
    const Rect reach = src.dirty_box();
    // A source box {5, 5, 10, 10} drawn at (100, 50) dirties {105, 55, 10, 10} here. The sums are
    // 64-bit, and grow_box cuts off what misses the surface.
    grow_box(std::int64_t{reach.x} + x, std::int64_t{reach.y} + y, reach.w, reach.h);
    // Both SDL surfaces begin at their drawable corner.
    SDL_Rect r{x + src.origin_x_ - origin_x_, y + src.origin_y_ - origin_y_, src.surface_->w,
               src.surface_->h};
    // SDL takes only the position from r, ignores its size and clips to the target itself.
    if (SDL_BlitSurface(src.surface_, nullptr, surface_, &r) != 0) {
        throw std::runtime_error(std::string("blit failed: ") + SDL_GetError());
    }
}

void Surface::set_alpha_mod(std::uint8_t alpha) {
    // The pixels stay the same, but what a blit of this surface shows does not, so it counts as a
    // write.
    note_write();
    if (!surface_) return;
    SDL_SetSurfaceAlphaMod(surface_, alpha);
    // SDL applies the alpha modulation only while blending; an opaque surface is otherwise copied.
    if (kind() == Kind::Opaque) {
        SDL_SetSurfaceBlendMode(surface_, alpha < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    }
}

std::uint8_t Surface::alpha_mod() const {
    // SDL's neutral value, which an object without a surface reports.
    Uint8 a = 255;
    if (surface_) SDL_GetSurfaceAlphaMod(surface_, &a);
    return a;
}

Color Surface::get_pixel(int x, int y) const {
    note_read();
    // Without a surface the drawable part is empty, so this throws before surface_ is used below.
    // The message gives the caller's coordinates, as the origin is subtracted only afterwards.
    if (!drawable().contains(x, y)) {
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside a " +
                                std::to_string(width()) + "x" + std::to_string(height()) + " surface");
    }
    x -= origin_x_;
    y -= origin_y_;
    PixelLock lock(surface_);
    const int bpp = surface_->format->BytesPerPixel;
    const auto* p = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * bpp;
    Uint32 value = 0;
    switch (bpp) {
        case 1:
            value = *p;
            break;
        case 2: {
            // Copied through memcpy because the byte pointer carries no promise of type or
            // alignment.
            Uint16 v;
            std::memcpy(&v, p, 2);
            value = v;
            break;
        }
        case 3:
            // Three-byte pixels have no integer type to load, so the value is built in the
            // machine's byte order: bytes 11, 22, 33 (hex) give 0x332211 on little-endian and
            // 0x112233 on big-endian.
            value = SDL_BYTEORDER == SDL_BIG_ENDIAN ? (p[0] << 16 | p[1] << 8 | p[2])
                                                    : (p[0] | p[1] << 8 | p[2] << 16);
            break;
        default:
            std::memcpy(&value, p, 4);
            break;
    }
    Color c;
    // Handles every pixel size read above; for palette formats the value is an index that SDL
    // looks up.
    SDL_GetRGBA(value, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

void Surface::save_png(const std::filesystem::path& path) const {
    note_read();
    // Never returns, so the code after each call may rely on the failed condition being false.
    auto fail = [&](const std::string& why) {
        throw std::runtime_error("cannot write PNG " + path.string() + ": " + why);
    };
    if (!surface_) fail("no surface");
    const bool alpha = kind() == Kind::PerPixelAlpha;
    CairoSurface image(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                  surface_->w, surface_->h));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
        fail(cairo_status_to_string(cairo_surface_status(image.get())));
    }
    // Cairo requires a flush before its pixels are accessed directly, and the mark_dirty below
    // once they have been changed.
    cairo_surface_flush(image.get());
    // An empty surface has no pixels to convert and skips straight to the writing step.
    if (surface_->w > 0 && surface_->h > 0) {
        PixelLock lock(surface_);
        unsigned char* dst = cairo_image_surface_get_data(image.get());
        const int dst_pitch = cairo_image_surface_get_stride(image.get());
        // Cairo keeps alpha premultiplied; SDL keeps it straight.
        const int rc =
            alpha ? SDL_PremultiplyAlpha(surface_->w, surface_->h, surface_->format->format, surface_->pixels,
                                         surface_->pitch, SDL_PIXELFORMAT_ARGB8888, dst, dst_pitch)
                  : SDL_ConvertPixels(surface_->w, surface_->h, surface_->format->format, surface_->pixels,
                                      surface_->pitch, SDL_PIXELFORMAT_XRGB8888, dst, dst_pitch);
        // The lock and the image are released as the exception leaves these scopes.
        if (rc != 0) fail(SDL_GetError());
    }
    cairo_surface_mark_dirty(image.get());
    const cairo_status_t status = cairo_surface_write_to_png(image.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) fail(cairo_status_to_string(status));
}

Surface Surface::load_png(const std::filesystem::path& path) {
    CairoSurface image(cairo_image_surface_create_from_png(path.c_str()));
    // On failure Cairo returns a surface in an error state rather than null, so the status has to
    // be checked before anything else is asked of it.
    const cairo_status_t status = cairo_surface_status(image.get());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot read PNG " + path.string() + ": " + cairo_status_to_string(status));
    }
    const cairo_format_t format = cairo_image_surface_get_format(image.get());
    // The loop below reads 32-bit words, so images that Cairo decodes to another layout are
    // refused.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        throw std::runtime_error("cannot read PNG " + path.string() + ": unsupported pixel format");
    }
    const bool alpha = format == CAIRO_FORMAT_ARGB32;
    const int w = cairo_image_surface_get_width(image.get());
    const int h = cairo_image_surface_get_height(image.get());
    Surface out(w, h, alpha ? Kind::PerPixelAlpha : Kind::Opaque);
    cairo_surface_flush(image.get());
    const unsigned char* src = cairo_image_surface_get_data(image.get());
    const int src_pitch = cairo_image_surface_get_stride(image.get());
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src + y * src_pitch);
        // The writable pixels() marks the whole surface dirty, so a loaded image is composited in
        // full even where it is transparent.
        auto* row = reinterpret_cast<std::uint32_t*>(out.pixels() + y * out.pitch());
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = in[x];
            const std::uint32_t a = alpha ? p >> 24 : 255;
            // Alpha 0 would divide by zero, and at 255 premultiplied and straight values are
            // equal, so both keep the pixel as read.
            if (alpha && a != 0 && a != 255) {
                // Adding a / 2 rounds to nearest: with a = 128 and c = 100, (25500 + 64) / 128
                // gives 199. A premultiplied channel does not exceed its alpha, so the result
                // stays within 255 and fits its byte.
                auto unpremultiply = [a](std::uint32_t c) { return (c * 255 + a / 2) / a; };
                p = a << 24 | unpremultiply(p >> 16 & 0xff) << 16 | unpremultiply(p >> 8 & 0xff) << 8 |
                    unpremultiply(p & 0xff);
            }
            // Cairo leaves the top byte of RGB24 undefined, so it is zeroed to give opaque pixels
            // one fixed form.
            row[x] = alpha ? p : (p & 0x00ffffff);
        }
    }
    return out;
}
