#include "platform/FrameRecorder.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/HashMix.h"

namespace {

constexpr std::uint64_t kLaneOffset = 0x9E3779B97F4A7C15ull;
// Sources of up to this many bytes of pixels are known by their pixels (see mix_content).
constexpr std::size_t kPixelsHashedUpTo = 256 * 1024;

std::uint64_t step(std::uint64_t h, std::uint64_t word) { return hash_step(h, word); }

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// What the canvas is asked to do, as the first word of each call's sum.
enum Operation : std::uint64_t {
    kFill = 1,
    kFillPolygon,
    kPolyline,
    kFillAndOutline,
    kWide,
    kDisc,
    kRect,
    kOutlineRect,
    kBlit,
    kRun
};

// A surface by its object, its pixels and where it lies on them.
std::uint64_t surface_sum(const Surface& s) {
    std::uint64_t h = kHashSeed;
    h = step(h, reinterpret_cast<std::uintptr_t>(&s));
    h = step(h, reinterpret_cast<std::uintptr_t>(s.underlying()));
    // Not through Surface::pixels(), which counts as reading them.
    h = step(h, reinterpret_cast<std::uintptr_t>(s.sdl() ? s.sdl()->pixels : nullptr));
    const Rect d = s.drawable();
    h = step(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(d.x)) << 32 |
                    static_cast<std::uint32_t>(d.y));
    h = step(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(d.w)) << 32 |
                    static_cast<std::uint32_t>(d.h));
    h = step(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.width())) << 32 |
                    static_cast<std::uint32_t>(s.height()));
    return step(h, static_cast<std::uint64_t>(s.pitch()) << 8 | static_cast<std::uint64_t>(s.kind()));
}

// Sets a flag for as long as it lives, then gives it back what it was (they nest).
class Raised {
 public:
    explicit Raised(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Raised() { flag_ = was_; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

 private:
    bool& flag_;
    bool was_;
};

}  // namespace

FrameRecorder::FrameRecorder(Canvas& draws) : draws_(draws) { Surface::set_write_observer(this); }

FrameRecorder::~FrameRecorder() { Surface::set_write_observer(nullptr); }

void FrameRecorder::begin_frame() {
    hash_ = kHashSeed;
    targets_.clear();
    named_.clear();
    list_.clear();
    written_outside_ = false;
    run_at_ = kNoRun;
    run_seen_ = false;
    writing_down_ = enabled_ && same_as_before_;
}

bool FrameRecorder::end_frame() {
    ++frames_;
    if (run_open_) {
        // A run never closed: its calls were not summed up, so the sum does not tell this frame.
        run_open_ = false;
        run_broken_ = true;
        end_passed_run();
    }
    const bool comparable =
        enabled_ && !written_outside_ && !run_broken_ &&
        std::all_of(targets_.begin(), targets_.end(), [](const Target& t) { return t.filled_first; });
    const bool same = comparable && last_comparable_ && hash_ == last_hash_ && !force_;
    if (writing_down_) {
        if (same)
            ++frames_not_drawn_;
        else
            replay_written();
    }
    if (run_broken_) run_valid_ = false;
    run_broken_ = false;
    last_run_key_ = run_seen_ ? this_run_key_ : 0;
    writing_down_ = false;
    list_.clear();
    named_.clear();
    run_at_ = kNoRun;
    last_hash_ = hash_;
    last_comparable_ = comparable;
    same_as_before_ = same;
    force_ = false;
    return !same;
}

void FrameRecorder::replay_written() {
    Raised on(drawing_);
    if (run_at_ == kNoRun) {
        list_.replay(draws_);
        return;
    }
    list_.replay(draws_, 0, run_at_);
    replay_run(*run_target_);
    list_.replay(draws_, run_at_, list_.size());
}

// The kept run, as a run of the drawing canvas.
void FrameRecorder::replay_run(Surface& target) {
    Raised on(drawing_);
    if (draws_.begin_run(target, run_key_)) return;
    for (std::size_t i = 0; i < run_calls_.size(); ++i) DrawList::replay_onto(draws_, run_calls_[i], target);
    draws_.end_run();
}

void FrameRecorder::end_passed_run() {
    if (!passed_run_) return;
    passed_run_ = false;
    Raised on(drawing_);
    draws_.end_run();
}

void FrameRecorder::flush() {
    replay_written();
    writing_down_ = false;
    list_.clear();
    named_.clear();
    run_at_ = kNoRun;
}

bool FrameRecorder::begin_run(Surface& target, std::uint64_t key) {
    if (!enabled_) {
        // Drawing as without this canvas: the run is the drawing canvas's.
        if (!passed_run_) {
            Raised on(drawing_);
            passed_run_ = !draws_.begin_run(target, key);
        }
        return false;
    }
    // One run a frame is all the base map needs; a second one is drawn as it comes.
    if (run_open_ || run_seen_) return false;
    run_seen_ = true;
    mix(kRun);
    note_target(target, false);
    this_run_key_ = hash_step(key, surface_sum(target));
    // The key stands in the frame's sum for the calls it decides.
    mix(this_run_key_);
    if (run_valid_ && this_run_key_ == run_key_) {
        if (writing_down_) {
            run_at_ = list_.size();
            run_target_ = &target;
        } else {
            replay_run(target);
        }
        return true;
    }
    run_open_ = true;
    // Calls passed on as they come make a run on the drawing canvas too, which may share its drawing
    // between threads (SurfaceCanvas). Keeping runs is this canvas's business: the drawing canvas keeps
    // none (its begin_run says false), so it is only told that the calls to come make one.
    if (!writing_down_) {
        Raised on(drawing_);
        passed_run_ = !draws_.begin_run(target, this_run_key_);
    }
    run_target_ = &target;
    // Kept only once the same run came twice in a row, so that a drag, whose every frame has a run of
    // its own, costs no copy.
    run_capturing_ = this_run_key_ == last_run_key_;
    if (run_capturing_) {
        run_calls_.clear();
        run_valid_ = false;
    }
    return false;
}

void FrameRecorder::end_run() {
    end_passed_run();
    if (!run_open_) return;
    run_open_ = false;
    if (run_capturing_) {
        run_key_ = this_run_key_;
        run_valid_ = true;
        run_capturing_ = false;
    }
}

bool FrameRecorder::in_run(const Surface& target, bool blit) {
    if (!run_open_) return false;
    if (&target != run_target_ || blit) {
        // Not what a run may hold: the key does not decide it, so the frame is always drawn, and the
        // run is not kept.
        run_broken_ = true;
        run_capturing_ = false;
        return false;
    }
    return true;
}

bool FrameRecorder::referenced(const Surface& surface) const {
    return std::find(named_.begin(), named_.end(), &surface) != named_.end();
}

bool FrameRecorder::surface_written(const Surface& surface) {
    if (drawing_) return false;
    if (writing_down_ && referenced(surface)) flush();
    for (const Target& t : targets_)
        if (t.surface == &surface) written_outside_ = true;
    return true;
}

void FrameRecorder::surface_read(const Surface& surface) {
    if (!drawing_ && writing_down_ && referenced(surface)) flush();
}

void FrameRecorder::surface_released(const Surface& surface) {
    if (drawing_) return;
    if (writing_down_ && referenced(surface)) flush();
    // What was drawn on it is gone (or moved elsewhere): the frame's sum no longer tells its pixels.
    for (const Target& t : targets_)
        if (t.surface == &surface) written_outside_ = true;
}

void FrameRecorder::mix(std::uint64_t word) { hash_ = step(hash_, word); }

void FrameRecorder::mix(Color c) {
    mix(std::uint64_t{c.r} | std::uint64_t{c.g} << 8 | std::uint64_t{c.b} << 16 | std::uint64_t{c.a} << 24);
}

void FrameRecorder::mix(double v) { mix(bits(v)); }

void FrameRecorder::mix(const Rect& r) {
    mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.x)) << 32 | static_cast<std::uint32_t>(r.y));
    mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.w)) << 32 | static_cast<std::uint32_t>(r.h));
}

// Four running sums, so that the multiplications of a long polygon overlap.
void FrameRecorder::mix(const Polygon& points) {
    mix(static_cast<std::uint64_t>(points.size()));
    std::uint64_t a = hash_, b = ~hash_, c = hash_ ^ kLaneOffset, d = hash_ + kLaneOffset;
    std::size_t i = 0;
    for (; i + 1 < points.size(); i += 2) {
        a = step(a, bits(points[i].x));
        b = step(b, bits(points[i].y));
        c = step(c, bits(points[i + 1].x));
        d = step(d, bits(points[i + 1].y));
    }
    if (i < points.size()) {
        a = step(a, bits(points[i].x));
        b = step(b, bits(points[i].y));
    }
    mix(a);
    mix(b);
    mix(c);
    mix(d);
}

void FrameRecorder::mix(const Surface& s) { mix(surface_sum(s)); }

// A text rendered anew every frame is a new surface every frame, with the same pixels: it counts by
// them, wherever they lie. A large surface counts by its object and stamp, which cost nothing to read.
void FrameRecorder::mix_content(const Surface& s) {
    const SDL_Surface* sdl = s.sdl();
    const std::size_t row_bytes = sdl ? static_cast<std::size_t>(sdl->w) * sdl->format->BytesPerPixel : 0;
    const std::size_t bytes = row_bytes * static_cast<std::size_t>(sdl ? sdl->h : 0);
    // An empty text has no pixels at all, and nothing to tell apart but its size.
    if (!sdl || (!sdl->pixels && bytes > 0) || bytes > kPixelsHashedUpTo) {
        mix(s);
        mix(s.stamp());
        return;
    }
    mix(Rect{0, 0, sdl->w, sdl->h});
    mix(std::uint64_t{sdl->format->format});
    std::uint64_t a = hash_, b = ~hash_;
    for (int y = 0; y < sdl->h; ++y) {
        const auto* row =
            static_cast<const std::uint8_t*>(sdl->pixels) + static_cast<std::ptrdiff_t>(y) * sdl->pitch;
        for (std::size_t i = 0; i < row_bytes; i += 16) {
            std::uint64_t w0 = 0, w1 = 0;
            std::memcpy(&w0, row + i, std::min<std::size_t>(8, row_bytes - i));
            if (i + 8 < row_bytes) std::memcpy(&w1, row + i + 8, std::min<std::size_t>(8, row_bytes - i - 8));
            a = step(a, w0);
            b = step(b, w1);
        }
    }
    mix(a);
    mix(b);
}

void FrameRecorder::note_target(Surface& target, bool fills_whole) {
    mix(target);
    if (targets_.empty() || targets_.back().surface != &target) {
        auto known = std::find_if(targets_.begin(), targets_.end(),
                                  [&](const Target& t) { return t.surface == &target; });
        if (known == targets_.end()) targets_.push_back({&target, fills_whole});
    }
    if (writing_down_ && (named_.empty() || named_.back() != &target) && !referenced(target))
        named_.push_back(&target);
}

template <class Call>
void FrameRecorder::pass(const Call& call) {
    if (run_capturing_) call(static_cast<Canvas&>(run_calls_));
    if (writing_down_) {
        call(static_cast<Canvas&>(list_));
        return;
    }
    Raised on(drawing_);
    call(draws_);
}

void FrameRecorder::fill(Surface& target, Color color) {
    if (!in_run(target)) {
        mix(kFill);
        note_target(target, true);
        mix(color);
    }
    pass([&](Canvas& c) { c.fill(target, color); });
}

void FrameRecorder::fill_polygon(Surface& target, const Polygon& points, Color color) {
    if (!in_run(target)) {
        mix(kFillPolygon);
        note_target(target, false);
        mix(color);
        mix(points);
    }
    pass([&](Canvas& c) { c.fill_polygon(target, points, color); });
}

void FrameRecorder::polyline(Surface& target, const Polygon& points, Color color, bool closed) {
    if (!in_run(target)) {
        mix(kPolyline);
        note_target(target, false);
        mix(color);
        mix(std::uint64_t{closed});
        mix(points);
    }
    pass([&](Canvas& c) { c.polyline(target, points, color, closed); });
}

void FrameRecorder::fill_and_outline(Surface& target, const Polygon& points, Color fill, Color outline) {
    if (!in_run(target)) {
        mix(kFillAndOutline);
        note_target(target, false);
        mix(fill);
        mix(outline);
        mix(points);
    }
    pass([&](Canvas& c) { c.fill_and_outline(target, points, fill, outline); });
}

void FrameRecorder::wide_polyline(Surface& target, const Polygon& points, Color color, double width,
                                  bool closed) {
    if (!in_run(target)) {
        mix(kWide);
        note_target(target, false);
        mix(color);
        mix(width);
        mix(std::uint64_t{closed});
        mix(points);
    }
    pass([&](Canvas& c) { c.wide_polyline(target, points, color, width, closed); });
}

void FrameRecorder::disc(Surface& target, Point center, double radius, Color color) {
    if (!in_run(target)) {
        mix(kDisc);
        note_target(target, false);
        mix(color);
        mix(center.x);
        mix(center.y);
        mix(radius);
    }
    pass([&](Canvas& c) { c.disc(target, center, radius, color); });
}

void FrameRecorder::fill_rect(Surface& target, const Rect& rect, Color color) {
    if (!in_run(target)) {
        mix(kRect);
        note_target(target, false);
        mix(color);
        mix(rect);
    }
    pass([&](Canvas& c) { c.fill_rect(target, rect, color); });
}

void FrameRecorder::outline_rect(Surface& target, const Rect& rect, Color color, int width) {
    if (!in_run(target)) {
        mix(kOutlineRect);
        note_target(target, false);
        mix(color);
        mix(rect);
        mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)));
    }
    pass([&](Canvas& c) { c.outline_rect(target, rect, color, width); });
}

void FrameRecorder::blit(Surface& target, const Surface& source, int x, int y) {
    if (!in_run(target, true)) {
        mix(kBlit);
        note_target(target, false);
        // Drawn on earlier in this frame, the source holds what the frame's calls say; otherwise what its
        // pixels say.
        const bool drawn_this_frame = std::any_of(targets_.begin(), targets_.end(),
                                                  [&](const Target& t) { return t.surface == &source; });
        if (drawn_this_frame)
            mix(source);
        else
            mix_content(source);
        mix(std::uint64_t{source.alpha_mod()});
        mix(Rect{x, y, 0, 0});
        if (writing_down_ && !referenced(source)) named_.push_back(&source);
    }
    pass([&](Canvas& c) { c.blit(target, source, x, y); });
}
