#include "platform/SurfaceCanvas.h"

#include <SDL.h>
#include <cairo.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/PixelLock.h"
#include "platform/Surface.h"

namespace {

// Cairo keeps path coordinates in 24.8 fixed point; beyond about 2^23 they wrap. The map at the
// highest zoom stays two orders of magnitude below this, so only odd input is ever cut down here.
constexpr double kCairoSafe = 1 << 22;

// Whole-pixel box [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool all_finite(const Polygon& points) { return std::all_of(points.begin(), points.end(), finite); }

bool within_cairo_range(const Polygon& points) {
    return std::all_of(points.begin(), points.end(), [](const Point& p) {
        return std::abs(p.x) < kCairoSafe && std::abs(p.y) < kCairoSafe;
    });
}

// The pixels of a surface that exist (Surface::drawable), as a box.
PixelBox drawable_box(const Surface& s) {
    const Rect d = s.drawable();
    return {d.x, d.y, d.x + d.w, d.y + d.h};
}

// The pixels the box [min_x, max_x] x [min_y, max_y], grown by `grow`, touches, cut to `bounds`.
PixelBox pixels_of_box(double min_x, double min_y, double max_x, double max_y, double grow,
                       const PixelBox& bounds) {
    auto cut = [](double v, int lo, int hi) {
        return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
    };
    return {cut(std::floor(min_x - grow), bounds.x0, bounds.x1), cut(std::floor(min_y - grow), bounds.y0, bounds.y1),
            cut(std::ceil(max_x + grow), bounds.x0, bounds.x1), cut(std::ceil(max_y + grow), bounds.y0, bounds.y1)};
}

// The box of a ring's points and whether they are all finite, in one pass: the filled polygons of a
// frame hand over tens of thousands of points, and each test of its own would walk them again.
struct PointsBox {
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    bool nan = false;  // NaN takes no part in the box, which std::min and std::max leave as it was

    explicit PointsBox(const Polygon& points) {
        for (const Point& p : points) {
            nan |= std::isnan(p.x) | std::isnan(p.y);
            min_x = std::min(min_x, p.x);
            max_x = std::max(max_x, p.x);
            min_y = std::min(min_y, p.y);
            max_y = std::max(max_y, p.y);
        }
    }
    bool all_finite() const {
        return !nan && std::isfinite(min_x) && std::isfinite(max_x) && std::isfinite(min_y) && std::isfinite(max_y);
    }
    // all_finite and within_cairo_range at once.
    bool within_cairo_range() const {
        return all_finite() && std::max({-min_x, max_x, -min_y, max_y}) < kCairoSafe;
    }
};

// The pixels the box of the finite points (grown by `grow`) touches, cut to `bounds`; empty when no
// point is finite.
PixelBox touched_pixels(const Polygon& points, double grow, const PixelBox& bounds) {
    double min_x = std::numeric_limits<double>::infinity(), max_x = -min_x, min_y = min_x, max_y = -min_x;
    for (const Point& p : points) {
        if (!finite(p)) continue;
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    if (min_x > max_x) return {};
    return pixels_of_box(min_x, min_y, max_x, max_y, grow, bounds);
}

// Sutherland-Hodgman against [lo_x, hi_x] x [lo_y, hi_y]; only used to bring absurd coordinates back
// into the range Cairo can take, so the few extra edges it makes along the border do not matter.
Polygon clip_ring(const Polygon& ring, double lo_x, double lo_y, double hi_x, double hi_y) {
    Polygon current = ring;
    Polygon next;
    for (int edge = 0; edge < 4 && !current.empty(); ++edge) {
        auto inside = [&](const Point& p) {
            switch (edge) {
                case 0:
                    return p.x >= lo_x;
                case 1:
                    return p.x <= hi_x;
                case 2:
                    return p.y >= lo_y;
                default:
                    return p.y <= hi_y;
            }
        };
        auto cross = [&](const Point& a, const Point& b) {
            const bool vertical_edge = edge < 2;
            const double at = edge == 0 ? lo_x : edge == 1 ? hi_x : edge == 2 ? lo_y : hi_y;
            if (vertical_edge) {
                const double t = (at - a.x) / (b.x - a.x);
                return Point{at, a.y + (b.y - a.y) * t};
            }
            const double t = (at - a.y) / (b.y - a.y);
            return Point{a.x + (b.x - a.x) * t, at};
        };
        next.clear();
        for (std::size_t i = 0; i < current.size(); ++i) {
            const Point& a = current[i];
            const Point& b = current[(i + 1) % current.size()];
            const bool a_in = inside(a), b_in = inside(b);
            if (a_in) next.push_back(a);
            if (a_in != b_in) next.push_back(cross(a, b));
        }
        std::swap(current, next);
    }
    return current;
}

// Liang-Barsky: cuts the segment to the rectangle; false when nothing of it lies inside. Works on half
// differences so that ends near the double limit do not overflow, and puts the cut ends firmly inside
// the rectangle: for absurd coordinates rounding may leave them a little off, and the callers loop
// over the pixels between them.
bool clip_segment(Point& a, Point& b, double lo_x, double lo_y, double hi_x, double hi_y) {
    const double hdx = b.x * 0.5 - a.x * 0.5, hdy = b.y * 0.5 - a.y * 0.5;
    double t0 = 0, t1 = 1;
    const double p[4] = {-hdx, hdx, -hdy, hdy};
    const double q[4] = {(a.x - lo_x) * 0.5, (hi_x - a.x) * 0.5, (a.y - lo_y) * 0.5, (hi_y - a.y) * 0.5};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    auto at = [&](double t) { return Point{a.x + (t * hdx) * 2, a.y + (t * hdy) * 2}; };
    Point start = t0 == 0 ? a : at(t0);
    Point end = t1 == 1 ? b : at(t1);
    if (!finite(start) || !finite(end)) return false;
    auto inside = [&](Point& pt) {
        pt.x = std::clamp(pt.x, lo_x, hi_x);
        pt.y = std::clamp(pt.y, lo_y, hi_y);
    };
    inside(start);
    inside(end);
    a = start;
    b = end;
    return true;
}

// (v + 127) / 255, that is v / 255 rounded, for v up to 255 * 255, without a division.
inline unsigned div255(unsigned v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// The colour of `src` (0x..RRGGBB) over an opaque pixel at `alpha` (0..255): dst + (src - dst) *
// alpha / 255 per channel, rounded, exactly as blend_pixel gives it, the spare byte of `dst` kept; no
// branches. Red and blue go side by side in the two 16-bit halves of one word, each lane staying below
// 2^16 throughout, so the per-lane rounding division is div255's.
inline std::uint32_t over_opaque(std::uint32_t dst, std::uint32_t src, unsigned alpha) {
    const unsigned inv = 255 - alpha;
    std::uint32_t rb = (src & 0xff00ffu) * alpha + (dst & 0xff00ffu) * inv + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
    const unsigned g = div255(((src >> 8) & 0xffu) * alpha + ((dst >> 8) & 0xffu) * inv);
    return (dst & 0xff000000u) | rb | g << 8;
}

#if defined(__SSE2__)
// Four pixels of over_opaque_run at once, with the same arithmetic in 16-bit lanes: every product and
// sum of the blend stays below 2^16 (s * a + d * (255 - a) <= 255 * 255, plus the rounding terms), so
// the lanes give over_opaque's results bit for bit. The destination's spare byte is kept.
inline void over_opaque_4(std::uint32_t* out, const std::uint32_t* in, unsigned alpha_mod, bool source_alpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    // Each pixel's alpha, div255(own * alpha_mod), in the low half of its 32-bit lane.
    const __m128i own = source_alpha ? _mm_srli_epi32(s, 24) : _mm_set1_epi32(255);
    __m128i a = _mm_add_epi32(_mm_mullo_epi16(own, _mm_set1_epi32(static_cast<int>(alpha_mod))), _mm_set1_epi32(128));
    a = _mm_srli_epi32(_mm_add_epi32(a, _mm_srli_epi32(a, 8)), 8);
    // Spread to the four 16-bit lanes of each pixel's channels.
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i a_lo = _mm_unpacklo_epi32(a, a), a_hi = _mm_unpackhi_epi32(a, a);
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    auto blend = [&](__m128i src, __m128i dst, __m128i alpha) {
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(src, alpha), _mm_mullo_epi16(dst, _mm_sub_epi16(full, alpha)));
        v = _mm_add_epi16(v, half);
        return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    const __m128i lo = blend(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), a_lo);
    const __m128i hi = blend(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), a_hi);
    const __m128i spare = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i result = _mm_or_si128(_mm_andnot_si128(spare, _mm_packus_epi16(lo, hi)), _mm_and_si128(spare, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
}
#endif

// N source pixels over N opaque ones by the source's alpha (255 for an opaque source) times
// `alpha_mod`. A fixed count and unaliased pointers let the compiler blend them side by side.
template <int N>
inline void over_opaque_run(std::uint32_t* __restrict out, const std::uint32_t* __restrict in,
                            unsigned alpha_mod, bool source_alpha) {
#if defined(__SSE2__)
    if constexpr (N % 4 == 0) {
        for (int i = 0; i < N; i += 4) over_opaque_4(out + i, in + i, alpha_mod, source_alpha);
        return;
    }
#endif
    for (int i = 0; i < N; ++i) {
        const std::uint32_t p = in[i];
        const unsigned own = source_alpha ? p >> 24 : 255;
        out[i] = over_opaque(out[i], p, div255(own * alpha_mod));
    }
}

// Straight-alpha "over" of the colour at `alpha` (its own alpha times coverage, 0..255) onto one pixel
// 0xAARRGGBB. On an Xrgb32 surface the destination counts as opaque and its A byte is left alone.
inline void blend_pixel(std::uint32_t& pixel, Color c, unsigned alpha, bool has_alpha) {
    if (alpha == 0) return;
    const std::uint32_t src = std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    if (alpha >= 255) {
        pixel = has_alpha ? (0xff000000u | src) : ((pixel & 0xff000000u) | src);
        return;
    }
    if (!has_alpha) {
        pixel = over_opaque(pixel, src, alpha);
        return;
    }
    const unsigned dr = pixel >> 16 & 0xff, dg = pixel >> 8 & 0xff, db = pixel & 0xff;
    const unsigned da = pixel >> 24;
    // Weights of source and destination colour, both scaled by 255.
    const unsigned ws = alpha * 255;
    const unsigned wd = da * (255 - alpha);
    const unsigned den = ws + wd;
    const unsigned r = (c.r * ws + dr * wd + den / 2) / den;
    const unsigned g = (c.g * ws + dg * wd + den / 2) / den;
    const unsigned b = (c.b * ws + db * wd + den / 2) / den;
    const unsigned a = (den + 127) / 255;
    pixel = a << 24 | r << 16 | g << 8 | b;
}

// Where direct pixel writes go: `pixels` holds the surface pixel (origin_x, origin_y) first, and the
// writable pixels are [origin_x, origin_x + width) x [origin_y, origin_y + height).
struct PixelSink {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    int origin_x = 0, origin_y = 0;
    int width = 0, height = 0;
    bool has_alpha = false;
    // On an overlay: per row of the sink, the columns written, which its dirty region grows by
    // (Surface::mark_rows). Every write to such a sink must be marked.
    Surface::Span* rows = nullptr;

    // Columns [x0, x1) of row y, in surface pixels, are written.
    void mark(int y, int x0, int x1) const {
        if (!rows) return;
        Surface::Span& s = rows[y - origin_y];
        s.first = std::min(s.first, x0);
        s.last = std::max(s.last, x1);
    }

    // `coverage` 0..255.
    void plot(int x, int y, Color c, unsigned coverage) const {
        if (x < origin_x || y < origin_y || x >= origin_x + width || y >= origin_y + height || coverage == 0)
            return;
        mark(y, x, x + 1);
        x -= origin_x;
        y -= origin_y;
        const unsigned alpha = c.a == 255 ? coverage : (c.a * coverage + 127) / 255;
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        blend_pixel(row[x], c, alpha, has_alpha);
    }
};

// floor() for values known to fit an int; the library call would dominate the line loop.
inline int floor_int(double v) {
    const int i = static_cast<int>(v);
    return i - (v < i);
}

// ceil() for values known to fit an int, likewise.
inline int ceil_int(double v) {
    const int i = static_cast<int>(v);
    return i + (v > i);
}

// llround() for values known to fit, without the library call: halves away from zero.
inline std::int64_t round_to_int64(double v) { return static_cast<std::int64_t>(v + (v < 0 ? -0.5 : 0.5)); }

// Xiaolin Wu's line without the end-gap weighting: every pixel column (row, for a steep segment)
// along the major axis gets full coverage, split between the two pixels the line passes between.
// Coordinates name pixel centres and must lie within a few pixels of the surface (the caller clips).
// The column of the segment's end point is left to the next segment of the polyline unless
// `include_end`, so a vertex is drawn once and a chain of short segments (outlines at low zoom) keeps
// the intensity of one long line instead of darkening or thinning at every joint. The minor
// coordinate steps in 16.16 fixed point: over the few thousand columns a surface has, the rounding
// stays far below the 1/256 resolution of the coverage.
void wu_segment(const PixelSink& sink, double x0, double y0, double x1, double y1, Color c,
                bool include_end) {
    const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    bool reversed = false;
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        reversed = true;
    }
    const double dx = x1 - x0;
    const double gradient = dx == 0 ? 0.0 : (y1 - y0) / dx;
    int from = floor_int(x0 + 0.5);
    int to = floor_int(x1 + 0.5);
    if (!include_end) {
        if (reversed)
            ++from;
        else
            --to;
    }
    if (from > to) return;
    constexpr double kOne = 65536;
    std::int64_t y = round_to_int64((y0 + gradient * (from - x0)) * kOne);
    const std::int64_t step = round_to_int64(gradient * kOne);

    // Only the columns (rows) of the sink are visited. The minor coordinate of each is still the one
    // stepping from the segment's first column gives (exactly: the steps are whole numbers), so a sink
    // that is part of a surface gets the pixels a sink on all of it would.
    const int major_lo = steep ? sink.origin_y : sink.origin_x;
    const int major_hi = major_lo + (steep ? sink.height : sink.width);
    if (from < major_lo) {
        y += step * (major_lo - from);
        from = major_lo;
    }
    to = std::min(to, major_hi - 1);
    if (from > to) return;

    // Most segments lie wholly on the sink: those skip the per-pixel bounds test.
    const int minor_first = static_cast<int>(y >> 16);
    const int minor_last = static_cast<int>((y + step * (to - from)) >> 16);
    const int minor_lo = std::min(minor_first, minor_last), minor_hi = std::max(minor_first, minor_last) + 1;
    const int across_lo = steep ? sink.origin_x : sink.origin_y;
    const int across_hi = across_lo + (steep ? sink.width : sink.height);
    if (from < major_lo || to >= major_hi || minor_lo < across_lo || minor_hi >= across_hi) {
        for (int x = from; x <= to; ++x, y += step) {
            const int yi = static_cast<int>(y >> 16);
            const unsigned below = static_cast<unsigned>(y >> 8) & 0xff;  // share of the lower pixel
            if (steep) {
                sink.plot(yi, x, c, 255 - below);
                sink.plot(yi + 1, x, c, below);
            } else {
                sink.plot(x, yi, c, 255 - below);
                sink.plot(x, yi + 1, c, below);
            }
        }
        return;
    }
    const std::ptrdiff_t pitch = sink.pitch;
    if (!sink.has_alpha) {
        // The map: an opaque target, where the blend is over_opaque's, branch-free and without
        // divisions; the two pixels of a column (row) are both written, a zero share leaving its pixel
        // as it was. Pointers step along the major axis, so a pixel costs no index arithmetic beyond
        // the minor coordinate's.
        auto run = [&](auto blend) {
            if (steep) {
                // Major axis down the rows: the pair lies side by side in one row.
                std::uint8_t* row = sink.pixels + static_cast<std::ptrdiff_t>(from - sink.origin_y) * pitch;
                for (int x = from; x <= to; ++x, y += step, row += pitch) {
                    auto* left =
                        reinterpret_cast<std::uint32_t*>(row) + (static_cast<int>(y >> 16) - sink.origin_x);
                    const unsigned below = static_cast<unsigned>(y >> 8) & 0xff;
                    left[0] = blend(left[0], 255 - below);
                    left[1] = blend(left[1], below);
                }
            } else {
                auto* column = reinterpret_cast<std::uint32_t*>(sink.pixels) + (from - sink.origin_x);
                for (int x = from; x <= to; ++x, y += step, ++column) {
                    auto* upper = reinterpret_cast<std::uint32_t*>(
                        reinterpret_cast<std::uint8_t*>(column) +
                        static_cast<std::ptrdiff_t>(static_cast<int>(y >> 16) - sink.origin_y) * pitch);
                    auto* lower =
                        reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(upper) + pitch);
                    const unsigned below = static_cast<unsigned>(y >> 8) & 0xff;
                    *upper = blend(*upper, 255 - below);
                    *lower = blend(*lower, below);
                }
            }
        };
        const std::uint32_t src = std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
        const unsigned ink = c.a;
        // Black, the ink of the outlines and of most of a frame's line pixels, drops out of the blend.
        if (src == 0 && ink == 255)
            run([](std::uint32_t d, unsigned a) { return over_opaque(d, 0, a); });
        else if (ink == 255)
            run([src](std::uint32_t d, unsigned a) { return over_opaque(d, src, a); });
        else
            run([src, ink](std::uint32_t d, unsigned a) { return over_opaque(d, src, div255(ink * a)); });
        return;
    }
    auto pixel = [&](int px, int py) -> std::uint32_t& {
        sink.mark(py, px, px + 1);
        return reinterpret_cast<std::uint32_t*>(
            sink.pixels + static_cast<std::ptrdiff_t>(py - sink.origin_y) * pitch)[px - sink.origin_x];
    };
    auto alpha = [&](unsigned coverage) { return c.a == 255 ? coverage : (c.a * coverage + 127) / 255; };
    for (int x = from; x <= to; ++x, y += step) {
        const int yi = static_cast<int>(y >> 16);
        const unsigned below = static_cast<unsigned>(y >> 8) & 0xff;
        if (steep) {
            blend_pixel(pixel(yi, x), c, alpha(255 - below), sink.has_alpha);
            blend_pixel(pixel(yi + 1, x), c, alpha(below), sink.has_alpha);
        } else {
            blend_pixel(pixel(x, yi), c, alpha(255 - below), sink.has_alpha);
            blend_pixel(pixel(x, yi + 1), c, alpha(below), sink.has_alpha);
        }
    }
}

// One polyline on a w x h surface whose pixels in `drawable` exist. Segments are cut to the surface
// (grown by a margin for the antialiased fringe) before rasterising, so a segment far off the surface
// costs nothing and a long one only as much as its visible stretch; the cut also keeps every pixel
// index small. The cut is the surface's, never the drawable part's, so that a segment's pixels are the
// same whichever part of the surface exists; a segment that comes nowhere near that part is skipped.
void wu_polyline(const PixelSink& sink, const Polygon& points, bool closed, Color c, int w, int h,
                 const PixelBox& drawable) {
    const std::size_t n = points.size();
    const std::size_t segments = closed ? n : n - 1;
    constexpr double kMargin = 2;
    auto inside = [&](const Point& p) {
        return p.x >= -kMargin && p.x <= w + kMargin && p.y >= -kMargin && p.y <= h + kMargin;
    };
    const bool whole = drawable.x0 == 0 && drawable.y0 == 0 && drawable.x1 == w && drawable.y1 == h;
    auto misses_drawable = [&](const Point& a, const Point& b) {
        return std::max(a.x, b.x) < drawable.x0 - kMargin || std::min(a.x, b.x) > drawable.x1 + kMargin ||
               std::max(a.y, b.y) < drawable.y0 - kMargin || std::min(a.y, b.y) > drawable.y1 + kMargin;
    };
    // Most lines lie wholly on the surface (NaN and the infinities fail the test): one look at each
    // point spares every segment its own tests.
    const bool all_inside = std::all_of(points.begin(), points.end(), inside);
    for (std::size_t i = 0; i < segments; ++i) {
        Point a = points[i];
        Point b = points[i + 1 < n ? i + 1 : 0];
        const bool last = i + 1 == segments;
        if (!all_inside) {
            if (!finite(a) || !finite(b)) continue;
            if (!(inside(a) && inside(b)) && !clip_segment(a, b, -kMargin, -kMargin, w + kMargin, h + kMargin))
                continue;
        }
        if (!whole && misses_drawable(a, b)) continue;
        // Pixel (i, j) covers [i, i + 1) x [j, j + 1); the line algorithm thinks in pixel centres. An open
        // line ends on its last point; a closed one's last segment ends where its first began.
        wu_segment(sink, a.x - 0.5, a.y - 0.5, b.x - 0.5, b.y - 0.5, c, last && !closed);
    }
}

// Whether every coordinate is finite and within +-1e9, where thin_out may take a point's pixel cell
// without further tests. NaN fails the comparisons.
bool small_coordinates(const Polygon& points) {
    return std::all_of(points.begin(), points.end(),
                       [](const Point& p) { return std::abs(p.x) < 1e9 && std::abs(p.y) < 1e9; });
}

// The vertices a drawing at pixel resolution needs. A vertex in the same pixel as the vertex before it
// moves the shape by less than a pixel, yet costs a segment or an edge: at low zoom, outlines and
// rivers hand over several vertices per pixel. The test looks only at a point and its predecessor,
// never at what was kept, so it carries no dependency from one point to the next and runs at memory
// speed. The first and the last point are always kept, so an open line still ends where it ends; a
// non-finite point is kept with its neighbours, so the callers still see (and skip) exactly the
// segments that touch it. `small`: the caller knows small_coordinates(points), which spares every
// point its range and finiteness tests.
void thin_out(const Polygon& points, Polygon& out, bool small) {
    out.resize(points.size());
    if (points.empty()) return;
    std::size_t kept = 0;
    out[0] = points[0];
    const std::size_t last = points.size() - 1;
    auto pass = [&](auto cell, auto finite_point) {
        int prev_x = cell(points[0].x), prev_y = cell(points[0].y);
        bool prev_finite = finite_point(points[0]);
        for (std::size_t i = 1; i < last; ++i) {
            const Point& p = points[i];
            const int x = cell(p.x), y = cell(p.y);
            const bool here_finite = finite_point(p);
            const bool keep = x != prev_x || y != prev_y || !here_finite || !prev_finite;
            // Branch-free: every point is written, and only a kept one advances the end.
            out[kept + 1] = p;
            kept += keep;
            prev_x = x;
            prev_y = y;
            prev_finite = here_finite;
        }
    };
    if (small) {
        pass([](double v) { return floor_int(v); }, [](const Point&) { return true; });
    } else {
        // Far-off coordinates share one cell per side, which is all the test needs of them.
        pass(
            [](double v) {
                if (!(v > -1e9)) return std::numeric_limits<int>::min();  // NaN too
                if (!(v < 1e9)) return std::numeric_limits<int>::max();
                return floor_int(v);
            },
            finite);
    }
    if (last > 0) out[++kept] = points[last];
    out.resize(kept + 1);
}

// An antialiased disc drawn straight into the pixels; a frame holds hundreds of city dots, for which
// Cairo's general path machinery costs ten times as much. A pixel's coverage is the mean of 2 x 2
// samples, each taking a linear ramp half a pixel wide across the rim; the radius is shrunk by the
// ramp's own area bias (r^2 - w^2 / 12), so the ink adds up to the disc's area even for the smallest
// dots. Pixels wholly inside or outside the rim skip the samples.
void disc_pixels(const PixelSink& sink, Point c, double radius, Color color) {
    constexpr double kRamp = 0.5;                        // sample spacing and ramp width, pixels
    constexpr double kSampleReach = 0.3535533905932738;  // sample to pixel centre, sqrt(2) / 4
    const double r = std::sqrt(std::max(radius * radius - kRamp * kRamp / 12, 0.0));
    const double solid = r - kSampleReach - kRamp / 2;  // pixel centres nearer are wholly inside
    const double empty = r + kSampleReach + kRamp / 2;  // pixel centres farther are wholly outside
    const double solid2 = solid > 0 ? solid * solid : -1;
    const double empty2 = empty * empty;
    // A sample this far inside (outside) the ramp takes the ramp's end, 1 (0), exactly: the margin
    // outweighs every rounding of the square root and the ramp, so the square root is skipped for it
    // with the same result to the bit.
    constexpr double kSureMargin = 1e-9;
    const double ramp_in = r - kRamp / 2 - kSureMargin, ramp_out = r + kRamp / 2 + kSureMargin;
    const double sure_in2 = ramp_in > 0 ? ramp_in * ramp_in : -1;
    const double sure_out2 = ramp_out * ramp_out;
    const int x0 = std::max(sink.origin_x, floor_int(c.x - empty));
    const int x1 = std::min(sink.origin_x + sink.width - 1, floor_int(c.x + empty));
    const int y0 = std::max(sink.origin_y, floor_int(c.y - empty));
    const int y1 = std::min(sink.origin_y + sink.height - 1, floor_int(c.y + empty));
    for (int y = y0; y <= y1; ++y) {
        const double dy = y + 0.5 - c.y;
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - c.x;
            const double d2 = dx * dx + dy * dy;
            if (d2 >= empty2) continue;
            if (d2 <= solid2) {
                sink.plot(x, y, color, 255);
                continue;
            }
            double coverage = 0;
            for (double sy : {-0.25, 0.25})
                for (double sx : {-0.25, 0.25}) {
                    const double ex = dx + sx, ey = dy + sy;
                    const double e2 = ex * ex + ey * ey;
                    if (e2 <= sure_in2) {
                        coverage += 1;
                    } else if (e2 < sure_out2) {
                        coverage += std::clamp((r - std::sqrt(e2)) / kRamp + 0.5, 0.0, 1.0);
                    }
                }
            sink.plot(x, y, color, static_cast<unsigned>(std::lround(coverage / 4 * 255)));
        }
    }
}

}  // namespace

// What fill_even_odd keeps between calls, so a frame's fills allocate nothing.
struct SurfaceCanvas::FillScratch {
    // One edge of the ring being filled, over the pixel rows whose centres it spans.
    struct Edge {
        double x0, y0;   // its upper end
        double slope;    // dx per dy
        int row0, row1;  // rows [row0, row1) of the target
    };
    std::vector<Edge> edges;
    std::vector<Edge> sorted;
    std::vector<std::uint32_t> row_starts;  // counting sort of the edges by first row
    // An edge spanning the current row, with where it crosses the row's centre line.
    struct Active {
        double x;  // the crossing
        double x0, y0, slope;
        int row1;
    };
    // Ordered by crossing. The crossings of neighbouring rows differ little, so the order carries
    // over from row to row nearly intact.
    std::vector<Active> active;
};

namespace {

// Fills the ring by the even-odd rule, sampling pixel centres: a pixel is filled when its centre lies
// inside, with a centre exactly on a left or top edge inside and on a right or bottom edge outside,
// as a rasteriser without antialiasing gives. A scanline walk over the ring's edges in the sink's
// rows, writing whole spans: a frame fills a few hundred rings of up to tens of thousands of edges,
// where Cairo's general path machinery spent most of its time on each edge before any pixel.
void fill_even_odd(const PixelSink& sink, const Polygon& ring, Color c, SurfaceCanvas::FillScratch& scratch) {
    const int row_lo = sink.origin_y, row_hi = sink.origin_y + sink.height;
    const int col_lo = sink.origin_x, col_hi = sink.origin_x + sink.width;
    // The first row (column) whose centre lies at or past v: ceil(v - 0.5), kept within [lo, hi]. Cut
    // down in floating point first, so a far-off v never overflows the conversion.
    auto first_centre = [](double v, int lo, int hi) {
        return std::clamp(ceil_int(std::clamp(v - 0.5, lo - 1.0, hi + 1.0)), lo, hi);
    };
    auto row_at = [&](double y) { return first_centre(y, row_lo, row_hi); };
    auto& edges = scratch.edges;
    edges.clear();
    const std::size_t n = ring.size();
    int first_row = row_hi, last_row = row_lo;
    for (std::size_t i = 0; i < n; ++i) {
        Point a = ring[i], b = ring[i + 1 < n ? i + 1 : 0];
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        const int row0 = row_at(a.y), row1 = row_at(b.y);
        if (row0 >= row1) continue;
        edges.push_back({a.x, a.y, (b.x - a.x) / (b.y - a.y), row0, row1});
        first_row = std::min(first_row, row0);
        last_row = std::max(last_row, row1);
    }
    if (edges.empty()) return;
    // By first row, a counting sort over the ring's own rows: edges are many, rows few.
    std::vector<std::uint32_t>& starts = scratch.row_starts;
    starts.assign(static_cast<std::size_t>(last_row - first_row) + 1, 0);
    for (const auto& e : edges) ++starts[static_cast<std::size_t>(e.row0 - first_row) + 1];
    for (std::size_t r = 1; r < starts.size(); ++r) starts[r] += starts[r - 1];
    auto& sorted = scratch.sorted;
    sorted.resize(edges.size());
    for (const auto& e : edges) sorted[starts[static_cast<std::size_t>(e.row0 - first_row)]++] = e;
    edges.swap(sorted);

    const std::uint32_t ink = 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    auto& active = scratch.active;
    active.clear();
    // Only the sorted crossings decide the pixels, so any order of edges with equal crossings will do;
    // each crossing is computed afresh from the edge's end, never accumulated, so it is the same
    // double whichever row came before.
    auto by_crossing = [](const SurfaceCanvas::FillScratch::Active& p,
                          const SurfaceCanvas::FillScratch::Active& q) { return p.x < q.x; };
    std::size_t next = 0;
    for (int row = edges.front().row0; next < edges.size() || !active.empty(); ++row) {
        if (active.empty() && edges[next].row0 > row) row = edges[next].row0;
        const double yc = row + 0.5;
        // Drop the edges that ended above this row, move the rest to this row's crossing.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < active.size(); ++i) {
            SurfaceCanvas::FillScratch::Active e = active[i];
            e.x = e.x0 + (yc - e.y0) * e.slope;
            active[kept] = e;
            kept += e.row1 > row;
        }
        active.resize(kept);
        std::size_t added = 0;
        for (; next < edges.size() && edges[next].row0 == row; ++next, ++added) {
            const auto& e = edges[next];
            active.push_back({e.x0 + (yc - e.y0) * e.slope, e.x0, e.y0, e.slope, e.row1});
        }
        if (active.empty()) continue;
        if (added > 32) {
            // A ring's first row, or a row where very many edges begin: sorting outright beats
            // sliding each newcomer through the list.
            std::sort(active.begin(), active.end(), by_crossing);
        } else {
            for (std::size_t i = 1; i < active.size(); ++i) {
                if (!(active[i].x < active[i - 1].x)) continue;
                const auto moving = active[i];
                std::size_t j = i;
                do {
                    active[j] = active[j - 1];
                    --j;
                } while (j > 0 && moving.x < active[j - 1].x);
                active[j] = moving;
            }
        }
        auto* pixels = reinterpret_cast<std::uint32_t*>(
            sink.pixels + static_cast<std::ptrdiff_t>(row - sink.origin_y) * sink.pitch);
        for (std::size_t k = 0; k + 1 < active.size(); k += 2) {
            // Pixels whose centre x + 0.5 lies in [left, right).
            const int from = first_centre(active[k].x, col_lo, col_hi);
            const int to = first_centre(active[k + 1].x, col_lo, col_hi);
            if (from >= to) continue;
            sink.mark(row, from, to);
            std::uint32_t* span = pixels + (from - sink.origin_x);
            const int count = to - from;
            if (c.a == 255) {
                std::fill_n(span, count, ink);
            } else if (!sink.has_alpha) {
                const std::uint32_t src = ink & 0xffffffu;
                for (int x = 0; x < count; ++x) span[x] = over_opaque(span[x], src, c.a);
            } else {
                for (int x = 0; x < count; ++x) blend_pixel(span[x], c, c.a, true);
            }
        }
    }
}

void add_path(cairo_t* cr, const Polygon& points, bool closed) {
    cairo_move_to(cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    if (closed) cairo_close_path(cr);
}

void set_source(cairo_t* cr, Color c) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// The pen for strokes of a width: round joins and caps keep sharp corners of highlighted outlines
// from growing spikes.
void set_pen(cairo_t* cr, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
}

}  // namespace

// A few Cairo contexts on surface pixels, keyed by where and how the pixels lie. A context whose
// surface has gone is never used again (no live surface matches its key unless it lies on the very
// same memory with the same geometry, where drawing through it is still right) and is dropped when
// the cache needs room; Cairo does not touch pixels it was lent when it lets them go.
class CairoContextCache {
 public:
    struct Entry {
        void* pixels = nullptr;
        int width = 0, height = 0, pitch = 0;
        int origin_x = 0, origin_y = 0;
        cairo_surface_t* surface = nullptr;
        cairo_t* cr = nullptr;
        unsigned long long used = 0;
    };
    static constexpr std::size_t kCapacity = 6;
    std::vector<Entry> entries;
    unsigned long long clock = 0;

    ~CairoContextCache() {
        for (Entry& e : entries) release(e);
    }

    static void release(Entry& e) {
        cairo_destroy(e.cr);
        cairo_surface_destroy(e.surface);
    }

    // A context on RGB24 pixels whose first is the surface pixel (origin_x, origin_y), drawing in
    // surface pixels; nullptr when Cairo cannot take this pitch.
    cairo_t* rgb24(std::uint8_t* pixels, int width, int height, int pitch, int origin_x, int origin_y) {
        ++clock;
        for (Entry& e : entries) {
            if (e.pixels == pixels && e.width == width && e.height == height && e.pitch == pitch &&
                e.origin_x == origin_x && e.origin_y == origin_y) {
                e.used = clock;
                cairo_surface_mark_dirty(e.surface);
                return e.cr;
            }
        }
        if (pitch % 4 != 0 || pitch < cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width))
            return nullptr;
        Entry e{pixels, width, height, pitch, origin_x, origin_y, nullptr, nullptr, clock};
        e.surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, pitch);
        e.cr = cairo_create(e.surface);
        if (cairo_status(e.cr) != CAIRO_STATUS_SUCCESS) {
            release(e);
            return nullptr;
        }
        // Kept for the context's life: every shape is drawn between a save and a restore.
        cairo_translate(e.cr, -origin_x, -origin_y);
        if (entries.size() >= kCapacity) {
            auto oldest = std::min_element(entries.begin(), entries.end(),
                                           [](const Entry& a, const Entry& b) { return a.used < b.used; });
            release(*oldest);
            *oldest = e;
        } else {
            entries.push_back(e);
        }
        return e.cr;
    }
};

namespace {

// What Cairo is to rasterise, in surface pixels: a path, and whether it is filled without
// antialiasing (fills) or painted antialiased (strokes, discs).
struct CairoShape {
    std::function<void(cairo_t*)> build;
    bool fill = true;
    bool antialias = false;
};

void paint(cairo_t* cr, const CairoShape& shape) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_antialias(cr, shape.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // Even-odd, as the click test decides inside and outside, so what shows filled is what a click hits.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    shape.build(cr);
    if (shape.fill)
        cairo_fill(cr);
    else
        cairo_stroke(cr);
    cairo_restore(cr);
}

// Rasterises the shape's coverage of `box` into `mask` (one byte a pixel, Cairo's A8 stride) and
// blends the colour through it onto `sink`, whose pixel (box.x0, box.y0) comes first.
void paint_through_mask(std::vector<std::uint8_t>& mask, const CairoShape& shape, const PixelBox& box,
                        const PixelSink& sink, Color c) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, box.width());
    mask.assign(static_cast<std::size_t>(stride) * box.height(), 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(mask.data(), CAIRO_FORMAT_A8, box.width(), box.height(), stride);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, -box.x0, -box.y0);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    paint(cr, shape);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);

    for (int y = 0; y < box.height(); ++y) {
        const std::uint8_t* coverage = mask.data() + static_cast<std::ptrdiff_t>(y) * stride;
        auto* row =
            reinterpret_cast<std::uint32_t*>(sink.pixels + static_cast<std::ptrdiff_t>(y) * sink.pitch);
        int first = box.width(), last = -1;
        for (int x = 0; x < box.width(); ++x) {
            if (coverage[x] == 0) continue;
            first = std::min(first, x);
            last = x;
            blend_pixel(row[x], c, (c.a * coverage[x] + 127) / 255, sink.has_alpha);
        }
        if (last >= first) sink.mark(box.y0 + y, box.x0 + first, box.x0 + last + 1);
    }
}

// Runs `draw` on a sink for the target pixels in `box`. Surfaces of our own two layouts are written in
// place; any other layout gets a transparent Argb32 scratch surface of the box's size, blitted onto
// the target afterwards (SDL knows how to write every layout).
// A template rather than a std::function: it runs for every shape of a frame, thousands of times, and
// a capturing std::function would allocate each time.
template <class Draw>
void with_sink(Surface& target, const PixelBox& box, std::vector<Surface::Span>& rows, Draw&& draw) {
    if (box.empty()) return;
    const Surface::Layout layout = target.layout();
    if (layout == Surface::Layout::Other) {
        Surface scratch(box.width(), box.height(), Surface::Kind::PerPixelAlpha);
        PixelSink sink{scratch.pixels(), scratch.pitch(), box.x0, box.y0, box.width(), box.height(), true};
        draw(sink);
        target.blit(scratch, box.x0, box.y0);
        return;
    }
    PixelLock lock(target.sdl());
    // Everything drawn keeps to the box. An overlay's dirty region grows by just what was written,
    // row by row; an opaque surface, which shows every pixel anyway, by the box. The pixels begin at
    // the drawable part's corner.
    const Rect d = target.drawable();
    const bool overlay = layout == Surface::Layout::Argb32;
    std::uint8_t* first =
        target.pixels(overlay ? Rect{} : Rect{box.x0, box.y0, box.width(), box.height()}) +
        static_cast<std::ptrdiff_t>(box.y0 - d.y) * target.pitch() + static_cast<std::ptrdiff_t>(box.x0 - d.x) * 4;
    PixelSink sink{first, target.pitch(), box.x0, box.y0, box.width(), box.height(), overlay};
    if (overlay) {
        rows.assign(static_cast<std::size_t>(box.height()),
                    Surface::Span{std::numeric_limits<int>::max(), std::numeric_limits<int>::min()});
        sink.rows = rows.data();
    }
    draw(sink);
    if (overlay) target.mark_rows(box.y0, rows);
}

}  // namespace

// The second thread of a shared run, with its own canvas (whose scratch buffers are its own). It
// sleeps until given a job, runs it, and is busy until the job returns.
class SurfaceCanvas::BandWorker {
 public:
    using Job = std::function<void(SurfaceCanvas&)>;

    BandWorker() : thread_([this] { work(); }) {
        if (pthread_getcpuclockid(thread_.native_handle(), &cpu_clock_) != 0) cpu_clock_ = -1;
    }
    ~BandWorker() {
        quit_ = true;
        generation_.fetch_add(1);
        generation_.notify_one();
        thread_.join();
    }
    BandWorker(const BandWorker&) = delete;
    BandWorker& operator=(const BandWorker&) = delete;

    // Whether a job given is not over yet.
    bool busy() const { return busy_.load(); }
    // The CPU time the worker has had, in nanoseconds: it stands still while the worker waits for a
    // core (or sleeps). -1 where the system cannot tell.
    std::int64_t cpu_ns() const {
        timespec t{};
        if (cpu_clock_ == -1 || clock_gettime(cpu_clock_, &t) != 0) return -1;
        return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
    }
    // Runs `job` (which must live until the worker is no longer busy); only when not busy.
    void start(const Job& job) {
        busy_.store(true);
        job_.store(&job);
        generation_.fetch_add(1);
        generation_.notify_one();
    }

 private:
    void work() {
        std::uint64_t seen = 0;
        for (;;) {
            generation_.wait(seen);
            seen = generation_.load();
            if (quit_) return;
            if (const Job* job = job_.load()) (*job)(canvas_);
            busy_.store(false);
        }
    }

    SurfaceCanvas canvas_;
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<const Job*> job_{nullptr};
    std::atomic<bool> busy_{false};
    std::atomic<bool> quit_{false};
    std::thread thread_;
    clockid_t cpu_clock_ = -1;
};

namespace {

// Never shared: a target lower than this, where waking the second thread costs more than it saves.
constexpr int kMinShareRows = 64;
// What a fill, a line or a disc may write beyond its points' rows: the fill's box grows by a pixel,
// a line's antialiased fringe reaches under two.
constexpr double kReachRows = 2;
// The band is cut by the points in each bucket of this many rows (their edges and segments are most of
// the drawing's work), plus each row's share of the pixels: a row with no point still costs its spans,
// counted as this share of the run's points spread evenly over the rows.
constexpr int kCostRows = 8;
constexpr double kPixelShare = 0.25;
// The share of that cost the worker's band starts with, and how far one run may move it. The worker
// also draws while the calls are being made, so its share settles above a half.
constexpr double kFirstShare = 0.55;
constexpr double kShareMin = 0.05, kShareMax = 0.95;
// Runs drawn by one thread after a band was taken over: this many after the first, twice as many after
// each one more, up to kMostRunsAlone (eight seconds of frames), until a shared run goes well. Half a
// second to begin with: a run whose band is taken over costs its frame more than one thread would.
constexpr int kFirstRunsAlone = 30;
constexpr int kMostRunsAlone = 480;
// Calls a run holds at most (chunks of a fixed size, so that a slot never moves while the worker reads
// it); a run that would hold more is finished there, and what follows is drawn as it comes.
constexpr std::size_t kChunkCalls = 256;
constexpr std::size_t kChunks = 4096;
// The calls are handed to the worker in batches of this many calls or points.
constexpr std::size_t kHandOverCalls = 32;
constexpr std::size_t kHandOverPoints = 2048;

}  // namespace

struct SurfaceCanvas::SharedRunSlot {
    DrawList::Call call;
    double first_row = 0, last_row = 0;  // the rows it may write, grown by kReachRows
    // Whether the points were thinned when written down; then the box of the points as given.
    bool prepared = false;
    std::array<double, 4> box{};
};

// A run shared with the worker. The worker's band is the target's rows [top, cut), drawn into a
// scratch surface while the calls are still being made and copied onto the target once all are drawn;
// the caller draws the rows [cut, bottom) on the target once the calls are made. Because the worker
// writes the target only in that last copy, a worker that falls behind can be left: the caller draws
// the worker's rows itself, straight on the target, and the worker, when it next looks, stops.
struct SurfaceCanvas::SharedRun {
    using Slot = SharedRunSlot;
    // The worker's band: Pending (not begun) -> CopyingIn (the target's rows into the scratch) ->
    // Drawing -> CopyingOut (the scratch onto the target) -> Done; the caller takes it over (Taken)
    // from Pending or Drawing, never while the worker reads or writes the target's rows.
    enum State : int { Pending, CopyingIn, Drawing, CopyingOut, Done, Taken };

    std::array<std::unique_ptr<Slot[]>, kChunks> chunks;
    std::size_t used = 0;                       // slots written by the caller
    std::size_t handed = 0, points_handed = 0;  // used and points when last handed over
    std::size_t points = 0;
    // Slots the worker may read, whether no more will come, and the band's state; each on a cache line
    // of its own, apart from what the caller writes.
    alignas(64) std::atomic<std::size_t> published{0};
    alignas(64) std::atomic<bool> closed{false};
    alignas(64) std::atomic<int> state{Pending};
    // The worker's progress: slots looked at, while it draws.
    alignas(64) std::atomic<std::size_t> progress{0};
    alignas(64) int top = 0, cut = 0, bottom = 0;
    // Views made by the caller and kept until the worker is no longer busy: the target's rows of each
    // band, and the worker's band on the scratch surface.
    // The scratch's pixels are ours rather than SDL's, which would zero them all (and so touch every
    // page of them) in the frame that makes them; the worker touches them first, beside that frame.
    std::unique_ptr<std::uint32_t[]> scratch_pixels;
    Surface scratch{Surface::view(nullptr)};
    BandWorker::Job touch_scratch;
    Surface worker_rows{Surface::view(nullptr)}, caller_rows{Surface::view(nullptr)};
    Surface scratch_rows{Surface::view(nullptr)};
    // Points per kCostRows rows of this run and of the last run, the worker's share of their cost, and
    // when each band was done (ms since the run began).
    std::vector<double> cost, last_cost;
    int height = 0, last_height = -1;
    double share = kFirstShare;
    std::chrono::steady_clock::time_point began;
    std::atomic<double> worker_done_ms{0};
    double last_worker_ms = 0;                  // when the worker's band was done in the last run it finished
    std::chrono::microseconds worker_delay{0};  // set_band_timing's
    BandWorker::Job job;

    const Slot& operator[](std::size_t k) const { return chunks[k / kChunkCalls][k % kChunkCalls]; }
    Slot& next() {
        auto& chunk = chunks[used / kChunkCalls];
        if (!chunk) chunk = std::make_unique<Slot[]>(kChunkCalls);
        return chunk[used % kChunkCalls];
    }
    bool full() const { return used == kChunkCalls * kChunks; }

    // The row that gives the worker `share` of the last run's cost, or of the rows when none.
    int cut_at(int first, int rows) const {
        int row = first + static_cast<int>(rows * share);
        if (last_height == rows && !last_cost.empty()) {
            const double per_row = [&] {
                double total = 0;
                for (double c : last_cost) total += c;
                return kPixelShare * total / rows;
            }();
            auto bucket_cost = [&](std::size_t b) {
                return last_cost[b] + per_row * std::min(kCostRows, rows - static_cast<int>(b) * kCostRows);
            };
            double all = 0;
            for (std::size_t b = 0; b < last_cost.size(); ++b) all += bucket_cost(b);
            double sum = 0;
            for (std::size_t b = 0; b < last_cost.size(); ++b) {
                const double next_sum = sum + bucket_cost(b);
                if (next_sum >= all * share) {
                    const double within = bucket_cost(b) > 0 ? (all * share - sum) / bucket_cost(b) : 0;
                    row = first + static_cast<int>((static_cast<double>(b) + within) * kCostRows);
                    break;
                }
                sum = next_sum;
            }
        }
        return std::clamp(row, first + 1, first + rows - 1);
    }
};

SurfaceCanvas::SurfaceCanvas()
    : cairo_(std::make_unique<CairoContextCache>()), fill_(std::make_unique<FillScratch>()) {}

SurfaceCanvas::~SurfaceCanvas() {
    // A run never ended is finished, so that the worker has nothing of it left to do.
    if (run_target_) draw_run();
}

bool SurfaceCanvas::begin_run(Surface& target, std::uint64_t key) {
    (void)key;
    if (run_target_) draw_run();
    const Rect d = target.drawable();
    static const bool two_cores = std::thread::hardware_concurrency() >= 2;
    const bool share =
        (bands_ == Bands::Always && d.h >= 2) || (bands_ == Bands::Auto && d.h >= kMinShareRows && two_cores);
    if (!share || target.layout() != Surface::Layout::Xrgb32 || target.kind() != Surface::Kind::Opaque ||
        d.w <= 0)
        return false;
    // A worker still busy with a run it was left behind on (it stops at its next look) is not waited
    // for: this run is drawn as it comes.
    if (worker_ && worker_->busy()) return false;
    // After a run whose band was taken over, the next runs are drawn as they come, the more the more
    // often it happens: while another program holds the second core, a shared run waits for a worker
    // that gets half a core, or none, and is slower than one thread.
    if (rest_runs_ > 0) {
        --rest_runs_;
        return false;
    }
    if (!shared_) shared_ = std::make_unique<SharedRun>();
    SharedRun& run = *shared_;
    if (!worker_) worker_ = std::make_unique<BandWorker>();
    if (run.scratch.width() < d.w || run.scratch.height() < d.h) {
        // A new scratch: its pages are touched by the worker while this run is drawn as it comes.
        const int w = std::max(d.w, run.scratch.width()), h = std::max(d.h, run.scratch.height());
        const std::size_t words = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        run.scratch = Surface::view(nullptr);
        run.scratch_rows = Surface::view(nullptr);
        run.scratch_pixels.reset(new std::uint32_t[words]);
        run.scratch = Surface::adopt(SDL_CreateRGBSurfaceWithFormatFrom(run.scratch_pixels.get(), w, h, 32,
                                                                        w * 4, SDL_PIXELFORMAT_XRGB8888));
        run.touch_scratch = [pixels = run.scratch_pixels.get(), words](SurfaceCanvas&) {
            std::fill_n(pixels, words, 0u);
        };
        worker_->start(run.touch_scratch);
        return false;
    }
    run_target_ = &target;
    run.used = run.handed = run.points_handed = run.points = 0;
    run.published.store(0);
    run.closed.store(false);
    run.state.store(SharedRun::Pending);
    run.progress.store(0);
    run.height = d.h;
    run.cost.assign(static_cast<std::size_t>((d.h + kCostRows - 1) / kCostRows), 0);
    run.top = d.y;
    run.bottom = d.y + d.h;
    if (pinned_share_ > 0) run.share = pinned_share_;
    run.cut = run.cut_at(d.y, d.h);
    run.worker_rows = target.rows_view(run.top, run.cut);
    run.caller_rows = target.rows_view(run.cut, run.bottom);
    // The scratch's pixel (0, 0) stands for the target's (d.x, d.y).
    run.scratch_rows = Surface::placed_view(run.scratch.sdl(), -d.x, -d.y, target.width(), target.height())
                           .rows_view(run.top, run.cut);
    if (!run.job) run.job = [this](SurfaceCanvas& canvas) { canvas.draw_worker_band(*shared_); };
    run.worker_delay = worker_delay_;
    run.worker_done_ms.store(0);
    run.began = std::chrono::steady_clock::now();
    worker_->start(run.job);
    return false;
}

void SurfaceCanvas::end_run() { draw_run(); }

bool SurfaceCanvas::writes_down(Surface& target) {
    if (!run_target_) return false;
    if (&target == run_target_) return true;
    draw_run();
    return false;
}

void SurfaceCanvas::write_down(DrawList::Op op, const Polygon* points, Color color, Color outline, bool closed,
                               Point center, double radius) {
    SharedRun& run = *shared_;
    SharedRun::Slot& slot = run.next();
    DrawList::Call& c = slot.call;
    c.op = op;
    c.target = run_target_;
    c.color = color;
    c.outline = outline;
    c.closed = closed;
    c.center = center;
    c.radius = radius;
    slot.prepared = false;
    double lo = center.y - radius - 1, hi = center.y + radius + 1;
    std::size_t count = 1;
    if (points) {
        const PointsBox extent(*points);
        lo = extent.min_y;
        hi = extent.max_y;
        if (extent.nan) lo = hi = std::numeric_limits<double>::quiet_NaN();
        if (extent.within_cairo_range()) {
            // thin_out is what a fill or a line does first: done here once, into the slot, the bands
            // draw the thinned points straight (draw_slot), as the fill or line would after thinning.
            // Only points all finite and within the fill's safe range, where the fill and the line
            // thin alike; the rest are drawn as given.
            thin_out(*points, c.points, true);
            slot.prepared = true;
            slot.box = {extent.min_x, extent.min_y, extent.max_x, extent.max_y};
        } else {
            c.points = *points;
        }
        count = c.points.size();
    }
    // NaN fails both tests and takes every row.
    slot.first_row = lo >= -1e9 ? lo - kReachRows : -1e9;
    slot.last_row = hi <= 1e9 ? hi + kReachRows : 1e9;
    // The call's points spread evenly over the buckets of the rows it reaches.
    const int top = run_target_->drawable().y;
    const double last_bucket = static_cast<double>(run.cost.size()) - 1;
    const auto b0 =
        static_cast<std::size_t>(std::clamp((slot.first_row - top) / kCostRows, 0.0, last_bucket));
    const auto b1 = static_cast<std::size_t>(std::clamp((slot.last_row - top) / kCostRows, 0.0, last_bucket));
    if (b0 <= b1) {
        const double share = static_cast<double>(count) / static_cast<double>(b1 - b0 + 1);
        for (std::size_t b = b0; b <= b1; ++b) run.cost[b] += share;
    }
    run.points += count;
    ++run.used;
    // Handed over in batches: the worker reads the count while this thread writes it, and a write per
    // call would bounce its cache line between the cores thousands of times a frame.
    if (run.used - run.handed >= kHandOverCalls || run.points - run.points_handed >= kHandOverPoints) {
        run.handed = run.used;
        run.points_handed = run.points;
        run.published.store(run.used, std::memory_order_release);
    }
    if (run.full()) draw_run();
}

// A written-down call on one band. Points thinned when written down are drawn as fill_polygon,
// polyline and fill_and_outline draw theirs after thinning (the same tests, the same box, the same
// rasterisers), without thinning them again; any other call is made as it was.
void SurfaceCanvas::draw_slot(const SharedRunSlot& slot, Surface& band) {
    const DrawList::Call& c = slot.call;
    if (!slot.prepared || c.op == DrawList::Op::Disc) {
        DrawList::replay_onto(*this, c, band);
        return;
    }
    const Polygon& points = c.points;
    const PixelBox bounds = drawable_box(band);
    const bool fills = c.op == DrawList::Op::FillPolygon || c.op == DrawList::Op::FillAndOutline;
    if (fills && points.size() >= 3 && c.color.a != 0) {
        const PixelBox box = pixels_of_box(slot.box[0], slot.box[1], slot.box[2], slot.box[3], 1, bounds);
        with_sink(band, box, rows_,
                  [&](const PixelSink& sink) { fill_even_odd(sink, points, c.color, *fill_); });
    }
    const Color ink = c.op == DrawList::Op::FillAndOutline ? c.outline : c.color;
    if (c.op != DrawList::Op::FillPolygon && points.size() >= 2 && ink.a != 0) {
        with_sink(band, bounds, rows_, [&](const PixelSink& sink) {
            wu_polyline(sink, points, c.op == DrawList::Op::Polyline && c.closed, ink, band.width(),
                        band.height(), bounds);
        });
    }
}

namespace {

// Copies rows [first, last) of one surface's pixels onto another's, both in surface coordinates and
// our own layout, over the columns both have (the scratch may be wider than the target's part).
void copy_rows(const Surface& from, Surface& onto, int first, int last) {
    const Rect a = from.drawable(), b = onto.drawable();
    const int x0 = std::max(a.x, b.x), x1 = std::min(a.x + a.w, b.x + b.w);
    if (x1 <= x0) return;
    const SDL_Surface* src = from.sdl();
    SDL_Surface* dst = onto.sdl();
    for (int y = first; y < last; ++y)
        std::memcpy(
            static_cast<std::uint8_t*>(dst->pixels) + static_cast<std::ptrdiff_t>(y - b.y) * dst->pitch +
                static_cast<std::ptrdiff_t>(x0 - b.x) * 4,
            static_cast<const std::uint8_t*>(src->pixels) +
                static_cast<std::ptrdiff_t>(y - a.y) * src->pitch + static_cast<std::ptrdiff_t>(x0 - a.x) * 4,
            static_cast<std::size_t>(x1 - x0) * 4);
}

}  // namespace

// A few dozen cycles of a spinning wait.
void pause_a_little() {
    for (int i = 0; i < 16; ++i) {
#if defined(__SSE2__)
        _mm_pause();
#endif
    }
}

// The worker's side of a shared run (on the worker's canvas): the band's rows from the target into the
// scratch, every call that reaches them as it comes, then the scratch onto the target. Between calls
// it looks whether the caller has taken the band over, and then stops.
void SurfaceCanvas::draw_worker_band(SharedRun& run) {
    if (run.worker_delay.count() > 0) std::this_thread::sleep_for(run.worker_delay);
    int expected = SharedRun::Pending;
    if (!run.state.compare_exchange_strong(expected, SharedRun::CopyingIn)) return;
    copy_rows(run.worker_rows, run.scratch_rows, run.top, run.cut);
    run.state.store(SharedRun::Drawing);
    const double top = run.top, bottom = run.cut;
    std::size_t k = 0;
    unsigned idle = 0;
    for (;;) {
        const std::size_t ready = run.published.load(std::memory_order_acquire);
        for (; k < ready; ++k) {
            const SharedRun::Slot& slot = run[k];
            if (slot.last_row < top || slot.first_row >= bottom) continue;
            if (run.state.load(std::memory_order_relaxed) == SharedRun::Taken) return;
            draw_slot(slot, run.scratch_rows);
            run.progress.store(k + 1, std::memory_order_relaxed);
        }
        // The count is handed over before the run is closed, so a closed run's count is final.
        if (run.closed.load(std::memory_order_acquire) && k == run.published.load(std::memory_order_acquire))
            break;
        if (run.state.load(std::memory_order_relaxed) == SharedRun::Taken) return;
        // Caught up with the calls being made: wait a little before looking again. Now and then the core
        // is offered to another thread, which lets the thread making the calls run should the two
        // share a core; every time would hand it to any other program as well, for a whole slice.
        pause_a_little();
        if (++idle % 64 == 0) std::this_thread::yield();
    }
    expected = SharedRun::Drawing;
    if (!run.state.compare_exchange_strong(expected, SharedRun::CopyingOut)) return;
    copy_rows(run.scratch_rows, run.worker_rows, run.top, run.cut);
    run.worker_done_ms.store(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - run.began).count());
    run.state.store(SharedRun::Done);
    run.state.notify_one();
}

// Every call of the run that reaches `rows`, in order, on this canvas's thread.
void SurfaceCanvas::draw_band(SharedRun& run, Surface& rows) {
    const Rect r = rows.drawable();
    const double top = r.y, bottom = r.y + r.h;
    for (std::size_t k = 0; k < run.used; ++k) {
        const SharedRun::Slot& slot = run[k];
        if (slot.last_row < top || slot.first_row >= bottom) continue;
        draw_slot(slot, rows);
    }
}

void SurfaceCanvas::draw_run() {
    if (!run_target_) return;
    run_target_ = nullptr;
    SharedRun& run = *shared_;
    run.published.store(run.used, std::memory_order_release);
    run.closed.store(true, std::memory_order_release);
    draw_band(run, run.caller_rows);
    const double caller_done =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - run.began).count();
    // Wait for the worker's band while the worker runs; take the band over once it has had no CPU
    // time for steal_after_ (or, where its CPU time cannot be read, has shown no progress for that
    // long plus half what its last band took, as one large fill shows none for a while): then it has
    // lost its core to another program, and waiting for it could cost the frame milliseconds. A
    // worker that is merely behind, as when the view has changed and the cut no longer halves the
    // work, is waited for: it has done part of its band, which drawing the band again would throw away.
    const auto patience =
        steal_after_ + (worker_->cpu_ns() < 0
                            ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double, std::milli>(run.last_worker_ms / 2))
                            : std::chrono::steady_clock::duration::zero());
    auto activity = [&] {
        const std::int64_t cpu = worker_->cpu_ns();
        return cpu >= 0 ? cpu : static_cast<std::int64_t>(run.progress.load(std::memory_order_relaxed));
    };
    auto last_change = std::chrono::steady_clock::now();
    std::int64_t last_activity = activity();
    bool taken = false;
    for (int state = run.state.load();; state = run.state.load()) {
        if (state == SharedRun::Done) break;
        std::int64_t active_now = -2;
        if (state == SharedRun::Pending || state == SharedRun::Drawing) {
            const auto now = std::chrono::steady_clock::now();
            const std::int64_t active = activity();
            active_now = active;
            if (active != last_activity) {
                last_activity = active;
                last_change = now;
            } else if (now - last_change >= patience) {
                if (run.state.compare_exchange_strong(state, SharedRun::Taken)) {
                    taken = true;
                    break;
                }
                continue;
            }
        }
        if (state == SharedRun::CopyingOut) {
            // Short: a copy of the band, after which the worker says Done.
            run.state.wait(state);
            continue;
        }
        // While the worker runs, this thread spins; once it stands still, the core is offered to it, as
        // it may be waiting for this very one.
        if (active_now == last_activity && state != SharedRun::CopyingIn)
            std::this_thread::yield();
        else
            pause_a_little();
    }
    if (taken) {
        ++bands_taken_;
        // The target's rows of the worker's band are as they were before the run: the worker writes
        // them only in its last copy, which it now never makes.
        draw_band(run, run.worker_rows);
        run.share = std::max(kShareMin, run.share * 0.8);
        // A band taken over says the second core is not free for the taking: another program runs
        // there, or shares it with the worker. (A long wait for a worker that runs says only that the
        // cut was off, as after a change of view, which the next cut mends.)
        const int runs = backoff_ == 0 ? kFirstRunsAlone : backoff_;
        rest_runs_ = runs;
        backoff_ = std::min(runs * 2, kMostRunsAlone);
    } else {
        backoff_ = 0;
        // Move the cut so that both bands end together next time (frames follow each other closely).
        const double worker_done = run.worker_done_ms.load();
        run.last_worker_ms = worker_done;
        if (worker_done > 0 && caller_done > 0)
            run.share = std::clamp(run.share * std::clamp(std::sqrt(caller_done / worker_done), 0.8, 1.25),
                                   kShareMin, kShareMax);
    }
    run.last_cost.swap(run.cost);
    run.last_height = run.height;
}

namespace {

// Shared by every Cairo-drawn operation: Xrgb32 targets take the shape directly, the rest go through
// a coverage mask so their alpha stays straight.
void draw_shape(Surface& target, const CairoShape& shape, const PixelBox& box, Color c,
                CairoContextCache& cairo, std::vector<std::uint8_t>& mask, std::vector<Surface::Span>& rows) {
    if (box.empty() || c.a == 0) return;
    if (target.layout() == Surface::Layout::Xrgb32) {
        PixelLock lock(target.sdl());
        const Rect d = target.drawable();
        if (cairo_t* cr = cairo.rgb24(target.pixels(), d.w, d.h, target.pitch(), d.x, d.y)) {
            set_source(cr, c);
            paint(cr, shape);
            cairo_surface_flush(cairo_get_target(cr));
            return;
        }
    }
    with_sink(target, box, rows, [&](const PixelSink& sink) { paint_through_mask(mask, shape, box, sink, c); });
}

}  // namespace

// Clearing an overlay clears only its dirty box (see Surface::fill), nothing at all when nothing was
// drawn on it since it was last cleared.
void SurfaceCanvas::fill(Surface& target, Color color) {
    if (run_target_) draw_run();
    target.fill(color);
}

void SurfaceCanvas::fill_polygon(Surface& target, const Polygon& points, Color color) {
    if (writes_down(target)) {
        write_down(DrawList::Op::FillPolygon, &points, color);
        return;
    }
    thinned_as_given_ = false;
    if (points.size() < 3 || color.a == 0) return;
    const PointsBox extent(points);
    if (!extent.all_finite()) return;
    const PixelBox box =
        pixels_of_box(extent.min_x, extent.min_y, extent.max_x, extent.max_y, 1, drawable_box(target));
    if (box.empty()) return;
    const Polygon* ring = &points;
    Polygon clipped;
    if (!extent.within_cairo_range()) {
        // Far-flung corners would make the edge arithmetic lose every digit that matters. Cut to the
        // surface rather than its drawable part, so that the edges are the same whichever part exists.
        const double lo_x = -1, lo_y = -1, hi_x = target.width() + 1.0, hi_y = target.height() + 1.0;
        clipped = clip_ring(points, lo_x, lo_y, hi_x, hi_y);
        if (clipped.size() < 3 || !all_finite(clipped)) return;
        for (Point& p : clipped) {
            p.x = std::clamp(p.x, lo_x, hi_x);
            p.y = std::clamp(p.y, lo_y, hi_y);
        }
        ring = &clipped;
    }
    // Inside Cairo's range by now, so small.
    thin_out(*ring, thinned_, true);
    thinned_as_given_ = ring == &points;
    if (thinned_.size() < 3) return;
    with_sink(target, box, rows_, [&](const PixelSink& sink) { fill_even_odd(sink, thinned_, color, *fill_); });
}

void SurfaceCanvas::polyline(Surface& target, const Polygon& points, Color color, bool closed) {
    if (writes_down(target)) {
        write_down(DrawList::Op::Polyline, &points, color, {}, closed);
        return;
    }
    if (points.size() < 2 || color.a == 0) return;
    draw_polyline(target, points, color, closed, false);
}

void SurfaceCanvas::fill_and_outline(Surface& target, const Polygon& points, Color fill, Color outline) {
    if (writes_down(target)) {
        write_down(DrawList::Op::FillAndOutline, &points, fill, outline);
        return;
    }
    fill_polygon(target, points, fill);
    if (points.size() < 2 || outline.a == 0) return;
    // Points the fill took as they were are all finite and small, so the outline would thin them the
    // same way.
    draw_polyline(target, points, outline, false, thinned_as_given_);
}

void SurfaceCanvas::draw_polyline(Surface& target, const Polygon& points, Color color, bool closed,
                                  bool thinned) {
    const PixelBox bounds = drawable_box(target);
    PixelBox box = bounds;
    if (target.layout() == Surface::Layout::Other || target.kind() == Surface::Kind::PerPixelAlpha) {
        // Only what the line can reach: the scratch surface need be no larger, and an overlay's dirty box
        // grows by no more. (On the opaque map, where the box does not matter, this pass over the points
        // is saved.)
        box = touched_pixels(points, 2, bounds);
        if (box.empty()) return;
    }
    if (!thinned) thin_out(points, thinned_, small_coordinates(points));
    with_sink(target, box, rows_, [&](const PixelSink& sink) {
        wu_polyline(sink, thinned_, closed, color, target.width(), target.height(), bounds);
    });
}

void SurfaceCanvas::wide_polyline(Surface& target, const Polygon& points, Color color, double width,
                                  bool closed) {
    if (run_target_) draw_run();
    if (points.size() < 2 || !all_finite(points) || !std::isfinite(width) || width <= 0) return;
    const int w = target.width(), h = target.height();
    const double reach = width / 2 + 2;
    const PixelBox box = touched_pixels(points, reach, drawable_box(target));
    if (box.empty()) return;
    if (within_cairo_range(points)) {
        draw_shape(target,
                   {[&](cairo_t* cr) {
                        set_pen(cr, width);
                        add_path(cr, points, closed);
                    },
                    false, true},
                   box, color, *cairo_, mask_, rows_);
        return;
    }
    // Far-flung points: stroke each segment's visible stretch on its own (round caps join them).
    const std::size_t n = points.size();
    const std::size_t segments = closed ? n : n - 1;
    draw_shape(target,
               {[&](cairo_t* cr) {
                    set_pen(cr, width);
                    for (std::size_t i = 0; i < segments; ++i) {
                        Point a = points[i], b = points[(i + 1) % n];
                        if (!clip_segment(a, b, -reach, -reach, w + reach, h + reach)) continue;
                        cairo_move_to(cr, a.x, a.y);
                        cairo_line_to(cr, b.x, b.y);
                    }
                },
                false, true},
               box, color, *cairo_, mask_, rows_);
}

void SurfaceCanvas::disc(Surface& target, Point center, double radius, Color color) {
    if (writes_down(target)) {
        write_down(DrawList::Op::Disc, nullptr, color, {}, false, center, radius);
        return;
    }
    if (!finite(center) || !std::isfinite(radius) || radius <= 0 || color.a == 0) return;
    const double reach = radius + 1;
    const PixelBox box = pixels_of_box(center.x, center.y, center.x, center.y, reach, drawable_box(target));
    if (box.empty()) return;
    with_sink(target, box, rows_, [&](const PixelSink& sink) { disc_pixels(sink, center, radius, color); });
}

void SurfaceCanvas::fill_rect(Surface& target, const Rect& rect, Color color) {
    if (run_target_) draw_run();
    if (rect.w <= 0 || rect.h <= 0) return;
    if (color.a == 255) {
        target.fill_rect(rect.x, rect.y, rect.w, rect.h, color);
        return;
    }
    const PixelBox d = drawable_box(target);
    const PixelBox box{std::max(rect.x, d.x0), std::max(rect.y, d.y0),
                       static_cast<int>(std::min<std::int64_t>(std::int64_t{rect.x} + rect.w, d.x1)),
                       static_cast<int>(std::min<std::int64_t>(std::int64_t{rect.y} + rect.h, d.y1))};
    with_sink(target, box, rows_, [&](const PixelSink& sink) {
        for (int y = 0; y < box.height(); ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(sink.pixels + static_cast<std::ptrdiff_t>(y) * sink.pitch);
            for (int x = 0; x < box.width(); ++x) blend_pixel(row[x], color, color.a, sink.has_alpha);
            sink.mark(box.y0 + y, box.x0, box.x1);
        }
    });
}

void SurfaceCanvas::outline_rect(Surface& target, const Rect& rect, Color color, int width) {
    if (run_target_) draw_run();
    if (width <= 0 || rect.w <= 0 || rect.h <= 0) return;
    if (2 * width >= rect.w || 2 * width >= rect.h) {
        fill_rect(target, rect, color);
        return;
    }
    // Four strips that do not overlap, so a translucent outline is even all round.
    fill_rect(target, {rect.x, rect.y, rect.w, width}, color);
    fill_rect(target, {rect.x, rect.y + rect.h - width, rect.w, width}, color);
    fill_rect(target, {rect.x, rect.y + width, width, rect.h - 2 * width}, color);
    fill_rect(target, {rect.x + rect.w - width, rect.y + width, width, rect.h - 2 * width}, color);
}

// Our own compositing for our own layouts: SDL's blitters divide by 256 where the blend asks for 255,
// which leaves the overlay up to two levels off, and they blend onto a transparent surface as if it
// were black. Other layouts, and a surface onto itself, go to SDL.
void SurfaceCanvas::blit(Surface& target, const Surface& source, int x, int y) {
    if (run_target_) draw_run();
    // Nothing to show: an empty overlay is the common case of every frame.
    if (source.known_clear()) return;
    const Surface::Layout to = target.layout(), from = source.layout();
    // Two views of the same pixels count as the same surface: the loops below assume the source's
    // pixels do not change under them.
    if (to == Surface::Layout::Other || from == Surface::Layout::Other ||
        target.underlying() == source.underlying()) {
        target.blit(source, x, y);
        return;
    }
    // Outside its dirty spans the source is clear and changes nothing: only they are visited, which on
    // an overlay holding a few highlights is a small part of the window. Source pixel (sx, sy) lands on
    // (sx + x, sy + y), which must be drawable on the target.
    const Rect onto = target.drawable();
    const std::int64_t dx = x, dy = y;
    const Rect shows = source.dirty_box();
    const int sy0 = static_cast<int>(std::max<std::int64_t>(shows.y, onto.y - dy));
    const int sy1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{shows.y} + shows.h, onto.y + onto.h - dy));
    const int lo_x = static_cast<int>(std::max<std::int64_t>(shows.x, onto.x - dx));
    const int hi_x = static_cast<int>(std::min<std::int64_t>(std::int64_t{shows.x} + shows.w, onto.x + onto.w - dx));
    if (sy1 <= sy0 || hi_x <= lo_x) return;
    PixelLock lock_target(target.sdl());
    PixelLock lock_source(source.sdl());
    // Both pixel blocks begin at their surface's drawable corner.
    const Rect from_part = source.drawable();
    std::uint8_t* const target_pixels = target.pixels(Rect{lo_x + x, sy0 + y, hi_x - lo_x, sy1 - sy0});
    const bool source_alpha = from == Surface::Layout::Argb32;
    const bool target_alpha = to == Surface::Layout::Argb32;
    const unsigned alpha_mod = source.alpha_mod();
    // Source pixels [sx0, sx1) of row sy, each once.
    auto stretch = [&](int sy, int sx0, int sx1) {
        const int n = sx1 - sx0;
        const auto* in = reinterpret_cast<const std::uint32_t*>(
                             source.pixels() + static_cast<std::ptrdiff_t>(sy - from_part.y) * source.pitch()) +
                         (sx0 - from_part.x);
        auto* out = reinterpret_cast<std::uint32_t*>(
                        target_pixels + static_cast<std::ptrdiff_t>(sy + y - onto.y) * target.pitch()) +
                    (sx0 + x - onto.x);
        if (!source_alpha && alpha_mod == 255) {
            // An opaque surface is copied; its spare byte means nothing, so the alpha is set outright.
            if (target_alpha) {
                for (int i = 0; i < n; ++i) out[i] = in[i] | 0xff000000u;
            } else {
                std::memcpy(out, in, static_cast<std::size_t>(n) * 4);
            }
            return;
        }
        if (source_alpha) {
            // The overlay is mostly transparent: find out cheaply whether this stretch shows anything.
            std::uint32_t any = 0;
            for (int i = 0; i < n; ++i) any |= in[i];
            if (any >> 24 == 0) return;
        }
        if (!target_alpha) {
            // Compositing onto the map or the window, every frame. In runs of eight: a run without any
            // alpha is skipped (most of an overlay's box is), the others are blended whole, which leaves
            // their transparent pixels as they were and lets the compiler blend the run side by side.
            constexpr int kRun = 8;
            int i = 0;
            for (; i + kRun <= n; i += kRun) {
                if (source_alpha) {
                    std::uint32_t any = 0;
                    for (int k = i; k < i + kRun; ++k) any |= in[k];
                    if (any >> 24 == 0) continue;
                }
                over_opaque_run<kRun>(out + i, in + i, alpha_mod, source_alpha);
            }
            for (; i < n; ++i) over_opaque_run<1>(out + i, in + i, alpha_mod, source_alpha);
            return;
        }
        for (int i = 0; i < n; ++i) {
            const std::uint32_t p = in[i];
            const unsigned own = source_alpha ? p >> 24 : 255;
            if (own == 0) continue;
            const unsigned alpha = (own * alpha_mod + 127) / 255;
            const Color c{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                          static_cast<std::uint8_t>(p)};
            blend_pixel(out[i], c, alpha, target_alpha);
        }
    };
    for (int sy = sy0; sy < sy1; ++sy) {
        const Surface::Span span = source.dirty_span(sy);
        const int from = std::max(span.first, lo_x), to = std::min(span.last, hi_x);
        if (from < to) stretch(sy, from, to);
    }
}
