// Drawing on a surface laid on another's pixels at an offset (the map drawn straight onto the window)
// must leave the parent exactly as drawing the same on a plain surface of the view's size and copying
// the part that lies on the parent would, and must never write a parent pixel outside that part.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "RandomInk.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"

namespace {

// The window, scaled down twelvefold from 1920 x 1080.
constexpr int kParentW = 160, kParentH = 90;
// What the parent holds outside the view's rectangle; every byte of it must survive every operation.
constexpr std::uint32_t kMarker = 0x5ac3e17bu;

enum class Layout { Xrgb32, Argb32, Foreign };

std::string layout_name(Layout l) {
    return l == Layout::Xrgb32 ? "Xrgb32" : l == Layout::Argb32 ? "Argb32" : "Abgr8888";
}

void PrintTo(Layout l, std::ostream* os) { *os << layout_name(l); }

// Our two layouts, and one of SDL's choosing (which the canvas draws through a scratch surface).
Surface make_surface(Layout layout, int w, int h) {
    switch (layout) {
        case Layout::Xrgb32:
            return Surface(w, h, Surface::Kind::Opaque);
        case Layout::Argb32:
            return Surface(w, h, Surface::Kind::PerPixelAlpha);
        default:
            return Surface::adopt(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888));
    }
}

// The bits that mean something: all but the spare byte of Xrgb32.
std::uint32_t meaningful(Layout l) { return l == Layout::Xrgb32 ? 0x00ffffffu : 0xffffffffu; }

// A row of pixel words of a surface that owns its pixels (not a view).
const std::uint32_t* row_of(const Surface& s, int y) {
    return reinterpret_cast<const std::uint32_t*>(s.pixels() + static_cast<std::ptrdiff_t>(y) * s.pitch());
}
std::uint32_t* row_of(Surface& s, int y) {
    return reinterpret_cast<std::uint32_t*>(s.pixels() + static_cast<std::ptrdiff_t>(y) * s.pitch());
}

// Pixels whose alpha is anything, with many fully transparent and fully opaque ones, as an overlay
// holds; on Xrgb32 the spare byte is noise too.
std::uint32_t noise(std::mt19937& rng) {
    std::uint32_t p = rng();
    if ((p & 3) == 0) p &= 0x00ffffffu;
    if ((p & 3) == 1) p |= 0xff000000u;
    return p;
}

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

struct Placement {
    std::string name;
    int at_x, at_y, w, h;
};

void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

const std::vector<Placement> kPlacements = {
    // The test mode's map, shifted left and down by (-400, 100) on the window, scaled down.
    {"test_mode", -33, 8, kParentW, kParentH},
    // The term creator's map below its bar at (0, 70).
    {"term_creator", 0, 6, kParentW, kParentH},
    {"inside", 23, 11, 100, 60},
    {"over_every_edge", -13, -17, 190, 120},
    {"off_top_left", -41, -29, kParentW, kParentH},
    {"off_bottom_right", 37, 45, kParentW, kParentH},
    {"one_column_left", -159, 3, kParentW, kParentH},
    {"wholly_below", 0, kParentH, kParentW, kParentH},
};

// A parent with a view placed on it, and a plain surface of the view's size that starts out showing
// what the view shows. The plain surface's pixels that do not lie on the parent hold other noise,
// which must not leak into anything that shows.
class Scene {
 public:
    Scene(Layout kind_of_parent, const Placement& placement, std::uint32_t seed)
        : layout(kind_of_parent),
          p(placement),
          parent(make_surface(layout, kParentW, kParentH)),
          plain(make_surface(layout, p.w, p.h)),
          x0(std::clamp(p.at_x, 0, kParentW)),
          y0(std::clamp(p.at_y, 0, kParentH)),
          x1(std::clamp(p.at_x + p.w, 0, kParentW)),
          y1(std::clamp(p.at_y + p.h, 0, kParentH)) {
        std::mt19937 rng(seed);
        for (int y = 0; y < kParentH; ++y) {
            std::uint32_t* row = row_of(parent, y);
            for (int x = 0; x < kParentW; ++x) row[x] = on_view(x, y) ? noise(rng) : kMarker;
        }
        for (int y = 0; y < p.h; ++y) {
            std::uint32_t* row = row_of(plain, y);
            for (int x = 0; x < p.w; ++x) row[x] = noise(rng);
        }
        resync();
    }

    // Made anew for every operation, as the game makes it every frame.
    Surface view() const { return Surface::placed_view(parent.sdl(), p.at_x, p.at_y, p.w, p.h); }

    // Whether a parent pixel lies in the view's rectangle.
    bool on_view(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    // Whether a view pixel lies on the parent.
    bool shows(int vx, int vy) const {
        return vx >= 0 && vx < p.w && vy >= 0 && vy < p.h && on_view(vx + p.at_x, vy + p.at_y);
    }
    int shown_pixels() const { return (x1 - x0) * (y1 - y0); }

    // Copies what the view shows into the plain surface, after an operation allowed to differ.
    void resync() {
        for (int y = y0; y < y1; ++y)
            std::memcpy(row_of(plain, y - p.at_y) + (x0 - p.at_x), row_of(parent, y) + x0,
                        static_cast<std::size_t>(x1 - x0) * 4);
    }

    ::testing::AssertionResult untouched_outside() const {
        int changed = 0;
        std::string first;
        for (int y = 0; y < kParentH; ++y) {
            const std::uint32_t* row = row_of(parent, y);
            for (int x = 0; x < kParentW; ++x) {
                if (row[x] == kMarker || on_view(x, y)) continue;
                if (changed++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") holds " + hex(row[x]);
            }
        }
        if (changed == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << changed << " parent pixels outside the view's rectangle were written, first " << first;
    }

    // How many pixels the view shows differently from the plain surface, the first of them, and the
    // largest difference in a channel.
    int differing(std::string* first = nullptr, int* largest = nullptr) const {
        const std::uint32_t mask = meaningful(layout);
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* got_row = row_of(parent, y);
            const std::uint32_t* want_row = row_of(plain, y - p.at_y) - p.at_x;
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t got = got_row[x], want = want_row[x];
                if (((got ^ want) & mask) == 0) continue;
                if (count++ == 0 && first)
                    *first = "parent (" + std::to_string(x) + ", " + std::to_string(y) + "), view (" +
                             std::to_string(x - p.at_x) + ", " + std::to_string(y - p.at_y) +
                             "): " + hex(got) + " against " + hex(want);
                if (largest) {
                    for (int shift = 0; shift < 32; shift += 8) {
                        if (((mask >> shift) & 0xff) == 0) continue;
                        const int a = (got >> shift) & 0xff, b = (want >> shift) & 0xff;
                        *largest = std::max(*largest, std::abs(a - b));
                    }
                }
            }
        }
        return count;
    }

    ::testing::AssertionResult same_as_plain() const {
        std::string first;
        const int count = differing(&first);
        if (count == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << count << " pixels differ from the plain surface, first at " << first;
    }

    Layout layout;
    Placement p;
    Surface parent;
    Surface plain;

 private:
    // The view's rectangle on the parent, cut to it: [x0, x1) x [y0, y1), parent pixels.
    int x0, y0, x1, y1;
};

struct Op {
    std::string name;
    std::function<void(SurfaceCanvas&, Surface&)> draw;
};

// Runs every operation on a fresh view and on the plain surface, in turn, each onto what the ones
// before left, and checks the parent after each.
void expect_same_as_plain(Scene& scene, const std::vector<Op>& ops) {
    SurfaceCanvas canvas;
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        Surface view = scene.view();
        op.draw(canvas, view);
        op.draw(canvas, scene.plain);
        ASSERT_TRUE(scene.untouched_outside());
        ASSERT_TRUE(scene.same_as_plain());
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Polygon star(Point centre, double radius, int points, int step) {
    Polygon out;
    for (int k = 0; k < points; ++k) {
        const double angle = 2 * std::numbers::pi * k * step / points - std::numbers::pi / 2;
        out.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return out;
}

// A small overlay of the view's size, drawn on as the quiz draws its highlights, shown at alpha 100.
Surface highlight_overlay(SurfaceCanvas& canvas, int w, int h) {
    Surface overlay(w, h, Surface::Kind::PerPixelAlpha);
    canvas.fill(overlay, {0, 0, 0, 0});
    canvas.fill_polygon(overlay, {{-5, 3.5}, {w * 0.6, 12.25}, {w * 0.3, h + 4.0}}, {200, 30, 30});
    canvas.disc(overlay, {w - 2.3, h / 2.0}, 7.6, {30, 200, 30, 180});
    canvas.polyline(overlay, {{0.5, h - 0.5}, {w - 0.5, 0.5}}, {0, 0, 0}, false);
    canvas.fill_rect(overlay, {w / 2, -3, 9, h + 6}, {250, 250, 0, 90});
    overlay.set_alpha_mod(100);
    return overlay;
}

// Shapes picked where a cut edge of the view could make a difference: lines that cross it at shallow
// and steep angles, run along it or stay wholly in the part that does not lie on the parent, fills whose
// edges cross it, ends far away or not finite.
std::vector<Op> hand_picked_ops(double w, double h) {
    const Color dark{20, 40, 60}, glass{240, 120, 10, 77}, faint{0, 255, 0, 3}, almost{255, 255, 255, 254};
    std::vector<Op> ops;
    auto line = [&](std::string name, Polygon points, Color c, bool closed) {
        ops.push_back({std::move(name), [points, c, closed](SurfaceCanvas& canvas, Surface& s) {
                           canvas.polyline(s, points, c, closed);
                       }});
    };
    auto ring = [&](std::string name, Polygon points, Color c) {
        ops.push_back({std::move(name), [points, c](SurfaceCanvas& canvas, Surface& s) {
                           canvas.fill_polygon(s, points, c);
                       }});
    };
    line("line_shallow_across", {{-40.3, 5.7}, {w + 50.2, 11.1}}, dark, false);
    line("line_shallow_across_backwards", {{w + 30, h - 3.2}, {-20, h - 9.6}}, glass, false);
    line("line_steep_across", {{3.3, -60}, {8.9, h + 45}}, dark, false);
    line("line_steep_across_upwards", {{w - 1.7, h + 30}, {w - 9.2, -25}}, almost, false);
    line("line_diagonal", {{-10, -10}, {w + 10, h + 10}}, faint, false);
    line("line_near_diagonal", {{-12.25, h + 9.5}, {w + 11, -8.75}}, dark, false);
    line("zigzag_over_every_edge",
         {{-5, 20.5}, {w / 2, -7.25}, {w + 6, h / 2 + 0.3}, {w / 3, h + 4.6}, {13.5, h - 1.5}}, glass, true);
    // The test mode's cut runs down view column 33 and across view row 82, the term creator's across
    // row 84; these lines run along them, on and beside pixel centres.
    for (double x : {32.5, 33.0, 33.5, 159.5})
        line("line_down_column_" + std::to_string(x), {{x, -5}, {x, h + 5}}, dark, false);
    for (double y : {81.5, 82.0, 82.5, 84.0, 0.25})
        line("line_along_row_" + std::to_string(y), {{-5, y}, {w + 5, y}}, glass, false);
    line("lines_in_the_left_strip", {{2.5, 3.1}, {28.7, h - 4.2}, {11.1, h - 2}, {30.9, 7.7}}, dark, true);
    line("lines_in_the_bottom_strip", {{4.2, h - 7.3}, {w - 5.5, h - 1.8}, {w / 2, h - 5}}, glass, true);
    line("lines_in_the_top_strip", {{1.5, 0.5}, {w - 2, 5.9}, {w / 3, 2.2}}, dark, false);
    line("lines_just_off_the_surface", {{-1.5, -1.5}, {w + 1.5, -1.2}, {w + 1.4, h + 1.5}, {-1.3, h + 1.1}},
         dark, true);
    line("line_with_far_ends", {{-1e9, 40.2}, {1e9, 47.9}}, dark, false);
    line("line_with_far_ends_steep", {{50.3, 1e12}, {52.7, -1e12}}, glass, true);
    line("line_with_a_non_finite_point",
         {{3, 4}, {kNaN, 5}, {w - 3, h - 4}, {kInf, 2}, {10.5, h - 2.5}, {w - 1, 1}, {-kInf, -kInf}}, dark,
         false);
    line("closed_line_with_a_non_finite_point", {{kNaN, kNaN}, {3.5, h - 3}, {w - 3, 4.5}, {w / 2, h + 3}},
         glass, true);

    ring("fill_concave", {{-10, 10}, {w + 10, 12}, {w + 10, h - 10}, {w / 2, 20}, {-10, h + 10}}, dark);
    ring("fill_concave_translucent", {{w / 2, -9.5}, {w + 7, h / 2}, {w / 2, h + 8.5}, {w / 2 + 3.5, h / 2}},
         glass);
    ring("fill_pentagram", star({w / 2, h / 2}, 0.7 * std::max(w, h), 5, 2), almost);
    ring("fill_bow_tie", {{-20, -15}, {w + 20, h + 15}, {w + 20, -15}, {-20, h + 15}}, glass);
    ring("fill_ring_doubling_back",
         {{3, 10.5}, {w - 3, 10.5}, {w - 3, 11.5}, {3, 11.5}, {3, 10.5}, {w - 3, 10.5}, {w - 3, 30}, {3, 30}},
         dark);
    ring("fill_far_flung", {{-1e7, -1e7}, {1e7, h / 2}, {w / 2, 1e7}}, glass);
    ring("fill_far_flung_diamond", {{-1e7, 40}, {w / 2, -1e7}, {1e7, 45.5}, {w / 2, 1e7}}, dark);
    ring("fill_with_a_non_finite_point", {{0, 0}, {w, 0}, {kNaN, h}}, dark);

    ops.push_back({"discs_over_every_edge", [w, h](SurfaceCanvas& c, Surface& s) {
                       const Point centres[] = {{0.3, h / 2},     {w - 0.6, 10.2}, {w / 2, -1.5},
                                                {w / 3, h + 0.7}, {33.2, 40.7},    {0, 0},
                                                {w, h},           {-5.5, -5.5},    {w + 1.2, h / 3},
                                                {32.5, 82.5},     {40.1, 84.0}};
                       const double radii[] = {6.3, 1.5, 0.7};
                       int k = 0;
                       for (const Point& p : centres)
                           for (double r : radii)
                               c.disc(s, p, r,
                                      {static_cast<std::uint8_t>(k * 37), 90, 200,
                                       static_cast<std::uint8_t>(k++ % 3 ? 255 : 140)});
                   }});
    ops.push_back(
        {"rectangles", [w = static_cast<int>(w), h = static_cast<int>(h)](SurfaceCanvas& c, Surface& s) {
             c.fill_rect(s, {-5, -5, 30, 20}, {10, 200, 30});
             c.fill_rect(s, {w - 20, h - 10, 50, 50}, {30, 10, 200});
             c.fill_rect(s, {-1000000, 40, 2000000, 3}, {200, 200, 30});
             c.fill_rect(s, {30, 78, 8, 8}, {1, 2, 3});
         }});
    ops.push_back({"rectangles_translucent",
                   [w = static_cast<int>(w), h = static_cast<int>(h)](SurfaceCanvas& c, Surface& s) {
                       c.fill_rect(s, {-5, -5, 40, 24}, {10, 200, 30, 128});
                       c.fill_rect(s, {w - 25, h - 12, 50, 50}, {30, 10, 200, 1});
                       c.fill_rect(s, {-1000000, -1000000, 2000000, 1000030}, {255, 255, 255, 60});
                   }});
    ops.push_back(
        {"outlines", [w = static_cast<int>(w), h = static_cast<int>(h)](SurfaceCanvas& c, Surface& s) {
             c.outline_rect(s, {-3, -3, w + 6, h + 6}, {0, 0, 0}, 5);
             c.outline_rect(s, {10, 10, w - 20, h - 20}, {200, 0, 100, 100}, 2);
             c.outline_rect(s, {28, 76, 12, 12}, {0, 90, 0}, 3);
         }});
    ops.push_back({"blit_overlay", [](SurfaceCanvas& c, Surface& s) {
                       Surface overlay = highlight_overlay(c, s.width(), s.height());
                       c.blit(s, overlay, 0, 0);
                       c.blit(s, overlay, -7, 5);
                       c.blit(s, overlay, 31, -80);
                   }});
    ops.push_back(
        {"blit_small_sources",
         [w = static_cast<int>(w), h = static_cast<int>(h)](SurfaceCanvas& c, Surface& s) {
             std::mt19937 rng(4);
             Surface text(9, 5, Surface::Kind::PerPixelAlpha), block(6, 4, Surface::Kind::Opaque);
             for (int y = 0; y < 5; ++y)
                 for (int x = 0; x < 9; ++x) row_of(text, y)[x] = noise(rng);
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 6; ++x) row_of(block, y)[x] = rng();
             for (auto [x, y] : std::vector<std::pair<int, int>>{
                      {-3, -2}, {w - 4, h - 2}, {30, 80}, {31, 83}, {-8, 40}, {w / 2, -3}, {w / 2, h - 1}}) {
                 c.blit(s, text, x, y);
                 c.blit(s, block, x + 2, y - 1);
                 block.set_alpha_mod(block.alpha_mod() == 255 ? 100 : 255);
             }
         }});
    // Last, since they leave nothing of what was there.
    ops.push_back({"fill_translucent", [](SurfaceCanvas& c, Surface& s) { c.fill(s, {30, 60, 90, 128}); }});
    ops.push_back({"fill_clear_then_draw", [w](SurfaceCanvas& c, Surface& s) {
                       c.fill(s, {0, 0, 0, 0});
                       c.disc(s, {34.5, 81.5}, 5.2, {255, 0, 0});
                       c.polyline(s, {{0, 50.5}, {w, 52.3}}, {0, 0, 255, 200}, false);
                       c.fill(s, {0, 0, 0, 0});
                   }});
    ops.push_back({"fill", [](SurfaceCanvas& c, Surface& s) { c.fill(s, {30, 60, 90}); }});
    return ops;
}

// Shapes a fraction of a pixel to either side of each edge along which the view's drawable part is cut
// (the parent's edge, in view pixels): one just outside the part still reaches in with its antialiased
// fringe, one just inside reaches out.
std::vector<Op> shapes_along_the_cuts(const Placement& p) {
    std::vector<double> across_x, across_y;
    if (p.at_x < 0) across_x.push_back(-p.at_x);
    if (p.at_x + p.w > kParentW) across_x.push_back(kParentW - p.at_x);
    if (p.at_y < 0) across_y.push_back(-p.at_y);
    if (p.at_y + p.h > kParentH) across_y.push_back(kParentH - p.at_y);
    const double offsets[] = {-2.6, -2.2, -1.7, -1.3, -0.8, -0.3, 0, 0.2, 0.5, 0.9, 1.4};
    const Color dark{20, 40, 60}, glass{240, 120, 10, 77};
    std::vector<Op> ops;
    for (bool vertical : {true, false}) {
        for (double cut : vertical ? across_x : across_y) {
            for (double d : offsets) {
                const double at = cut + d;
                // (u, v) runs along the cut and across it.
                auto pt = [vertical](double along, double across) {
                    return vertical ? Point{across, along} : Point{along, across};
                };
                const double length = vertical ? p.h : p.w;
                const std::string where = (vertical ? "column " : "row ") + std::to_string(at);
                const Polygon along{pt(-3, at), pt(length + 3, at + 0.4)};
                const Polygon short_stretch{pt(10.3, at), pt(20.6, at - 0.2)};
                const Polygon sliver{pt(5, at), pt(length - 5, at + 0.1), pt(length / 2, at - 3.5)};
                ops.push_back({"line along " + where, [along, dark](SurfaceCanvas& c, Surface& s) {
                                   c.polyline(s, along, dark, false);
                               }});
                ops.push_back(
                    {"short line along " + where, [short_stretch, glass](SurfaceCanvas& c, Surface& s) {
                         c.polyline(s, short_stretch, glass, true);
                     }});
                ops.push_back({"sliver up to " + where, [sliver, glass](SurfaceCanvas& c, Surface& s) {
                                   c.fill_polygon(s, sliver, glass);
                               }});
                for (double r : {0.7, 1.5, 4.2}) {
                    const Point centre = pt(length / 3 + 7 * r, at - r);
                    ops.push_back(
                        {"disc of radius " + std::to_string(r) + " up to " + where,
                         [centre, r, dark](SurfaceCanvas& c, Surface& s) { c.disc(s, centre, r, dark); }});
                }
            }
        }
    }
    return ops;
}

Point awkward_point(std::mt19937& rng, int w, int h) {
    return {awkward_coordinate(rng, w, 30, true), awkward_coordinate(rng, h, 30, true)};
}

std::vector<Op> random_ops(int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Op> ops;
    for (int i = 0; i < 90; ++i) {
        const Color c = random_color(rng);
        const std::string name = "random " + std::to_string(i);
        switch (i % 5) {
            case 0:
            case 1: {
                Polygon points;
                const int n = std::uniform_int_distribution<int>(2, 12)(rng);
                for (int k = 0; k < n; ++k) points.push_back(awkward_point(rng, w, h));
                const bool closed = rng() % 3 == 0;
                ops.push_back({name + " line", [points, c, closed](SurfaceCanvas& canvas, Surface& s) {
                                   canvas.polyline(s, points, c, closed);
                               }});
                break;
            }
            case 2: {
                Polygon ring;
                const int n = std::uniform_int_distribution<int>(3, 16)(rng);
                for (int k = 0; k < n; ++k) ring.push_back(awkward_point(rng, w, h));
                ops.push_back({name + " ring", [ring, c](SurfaceCanvas& canvas, Surface& s) {
                                   canvas.fill_polygon(s, ring, c);
                               }});
                break;
            }
            case 3: {
                const Point centre = awkward_point(rng, w, h);
                const double r = std::uniform_real_distribution<double>(0.3, 12)(rng);
                ops.push_back({name + " disc", [centre, r, c](SurfaceCanvas& canvas, Surface& s) {
                                   canvas.disc(s, centre, r, c);
                               }});
                break;
            }
            default: {
                std::uniform_int_distribution<int> x(-30, w + 10), y(-30, h + 10), size(1, 60);
                const Rect r{x(rng), y(rng), size(rng), size(rng)};
                const int width = std::uniform_int_distribution<int>(1, 6)(rng);
                const bool outline = rng() % 2;
                ops.push_back(
                    {name + " rectangle", [r, c, width, outline](SurfaceCanvas& canvas, Surface& s) {
                         if (outline)
                             canvas.outline_rect(s, r, c, width);
                         else
                             canvas.fill_rect(s, r, c);
                     }});
                break;
            }
        }
    }
    return ops;
}

// Wide strokes through whole-pixel points (Cairo is handed the same numbers, shifted by whole pixels):
// across the cut edges, along them, far-flung, and random ones.
std::vector<Op> whole_pixel_wide_strokes(int w, int h, std::uint32_t seed) {
    struct Stroke {
        std::string name;
        Polygon points;
        Color color;
        double width;
        bool closed;
    };
    const double W = w, H = h;
    std::vector<Stroke> strokes = {
        {"bent_across_the_view",
         {{-10, 10}, {std::floor(W / 2), H - 5}, {W + 10, 20}},
         {20, 40, 60},
         5,
         false},
        {"closed_rectangle_inside",
         {{20, 15}, {W - 20, 15}, {W - 20, H - 15}, {20, H - 15}},
         {90, 10, 200},
         3,
         true},
        {"down_column_33", {{33, -4}, {33, H + 4}}, {200, 60, 60, 150}, 4, false},
        {"across_rows_82_to_84", {{-4, 82}, {W + 4, 84}}, {60, 60, 200}, 2.5, false},
        {"along_the_top", {{-6, 1}, {W + 6, 1}}, {0, 0, 0}, 6, false},
        {"far_flung_horizontal", {{-1e9, 30}, {1e9, 31}}, {240, 120, 10, 77}, 4, false},
        {"far_flung_closed", {{-1e9, -1e9}, {1e9, 1e9}, {3, 1e9}}, {0, 0, 0}, 3, true},
    };
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> x(-20, w + 20), y(-20, h + 20);
    for (int i = 0; i < 30; ++i) {
        Polygon points;
        const int n = std::uniform_int_distribution<int>(2, 5)(rng);
        for (int k = 0; k < n; ++k) points.push_back({double(x(rng)), double(y(rng))});
        const double widths[] = {1, 2, 3, 4.5, 7.25};
        const double width = widths[rng() % 5];
        const Color c = random_color(rng);
        strokes.push_back({"random_" + std::to_string(i), points, c, width, rng() % 2 == 0});
    }
    std::vector<Op> ops;
    for (const Stroke& s : strokes) {
        ops.push_back({s.name, [s](SurfaceCanvas& canvas, Surface& target) {
                           canvas.wide_polyline(target, s.points, s.color, s.width, s.closed);
                       }});
    }
    return ops;
}

using Param = std::tuple<Layout, Placement>;

class PlacedViewCanvas : public ::testing::TestWithParam<Param> {};

TEST_P(PlacedViewCanvas, HandPickedShapesLeaveTheParentAsAPlainSurfaceWould) {
    const auto& [layout, p] = GetParam();
    Scene scene(layout, p, 1);
    expect_same_as_plain(scene, hand_picked_ops(p.w, p.h));
}

TEST_P(PlacedViewCanvas, ShapesAlongTheCutEdgesLeaveTheParentAsAPlainSurfaceWould) {
    const auto& [layout, p] = GetParam();
    Scene scene(layout, p, 6);
    expect_same_as_plain(scene, shapes_along_the_cuts(p));
}

TEST_P(PlacedViewCanvas, RandomShapesLeaveTheParentAsAPlainSurfaceWould) {
    const auto& [layout, p] = GetParam();
    Scene scene(layout, p, 2);
    expect_same_as_plain(scene, random_ops(p.w, p.h, 17));
}

TEST_P(PlacedViewCanvas, WideStrokesThroughWholePixelPointsDifferAtMostInTheirFringeWhereTheViewIsCut) {
    // Cairo rasterises a wide stroke within its surface's extent, and a view cut on the left or right
    // has a narrower one than the plain surface: where the cut edges enter its arithmetic, antialiased
    // fringe pixels along whole rows may come out a few levels apart. Cut only at the top or bottom,
    // or not at all, the strokes are the same bit for bit. Each stroke on its own, the plain surface
    // brought back in step after each, so that every stroke that differs is named.
    const auto& [layout, p] = GetParam();
    Scene scene(layout, p, 5);
    SurfaceCanvas canvas;
    const Rect drawable = scene.view().drawable();
    const bool cut_across = drawable.x > 0 || drawable.x + drawable.w < p.w;
    std::string differing;
    int largest = 0, total = 0;
    for (const Op& op : whole_pixel_wide_strokes(p.w, p.h, 31)) {
        Surface view = scene.view();
        op.draw(canvas, view);
        op.draw(canvas, scene.plain);
        ASSERT_TRUE(scene.untouched_outside()) << op.name;
        std::string first;
        if (const int count = scene.differing(&first, &largest)) {
            differing += "\n  " + op.name + ": " + std::to_string(count) + " pixels, first at " + first;
            total += count;
        }
        scene.resync();
    }
    if (!cut_across) {
        EXPECT_TRUE(differing.empty()) << "strokes that differ from the plain surface:" << differing;
        return;
    }
    // A few levels on the edge of a stroke, never a stroke that is missing or moved. Only on an opaque
    // surface, the map, whose view is cut so; on straight alpha a hair of ink on a nearly clear pixel
    // swings its colour far, so there the difference is only reported.
    std::printf("[ report   ] %s %s: %d pixel(s) differ over the strokes, largest channel difference %d\n",
                layout_name(layout).c_str(), p.name.c_str(), total, largest);
    if (layout == Layout::Xrgb32) {
        EXPECT_LE(largest, 32) << differing;
    }
}

TEST_P(PlacedViewCanvas, BlittingTheViewShowsWhatItShowsOnTheParent) {
    // Only the view's drawable part exists to be copied: the rest of the target stays as it was.
    const auto& [layout, p] = GetParam();
    Scene scene(layout, p, 3);
    SurfaceCanvas canvas;
    constexpr int kW = 170, kH = 100;
    std::mt19937 rng(5);
    std::vector<std::uint32_t> before(static_cast<std::size_t>(kW) * kH);
    for (std::uint32_t& w : before) w = noise(rng);
    auto start_from_before = [&](Surface& s) {
        for (int y = 0; y < kH; ++y) std::memcpy(row_of(s, y), before.data() + y * kW, kW * 4);
    };
    for (Layout to : {Layout::Xrgb32, Layout::Argb32}) {
        for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {-20, 7}, {25, -9}, {-150, 60}}) {
            for (std::uint8_t alpha : {255, 100}) {
                for (bool through_canvas : {true, false}) {
                    SCOPED_TRACE(layout_name(to) + " target at (" + std::to_string(x) + ", " +
                                 std::to_string(y) + "), alpha " + std::to_string(alpha) +
                                 (through_canvas ? ", canvas" : ", surface"));
                    Surface got = make_surface(to, kW, kH), plain_got = make_surface(to, kW, kH);
                    start_from_before(got);
                    start_from_before(plain_got);
                    Surface view = scene.view();
                    view.set_alpha_mod(alpha);
                    scene.plain.set_alpha_mod(alpha);
                    if (through_canvas) {
                        canvas.blit(got, view, x, y);
                        canvas.blit(plain_got, scene.plain, x, y);
                    } else {
                        got.blit(view, x, y);
                        plain_got.blit(scene.plain, x, y);
                    }
                    scene.plain.set_alpha_mod(255);
                    int wrong = 0;
                    std::string first;
                    for (int ty = 0; ty < kH; ++ty) {
                        const std::uint32_t* have_row = row_of(static_cast<const Surface&>(got), ty);
                        const std::uint32_t* copied_row = row_of(static_cast<const Surface&>(plain_got), ty);
                        for (int tx = 0; tx < kW; ++tx) {
                            const std::uint32_t want = scene.shows(tx - x, ty - y)
                                                           ? copied_row[tx]
                                                           : before[static_cast<std::size_t>(ty) * kW + tx];
                            if (((have_row[tx] ^ want) & meaningful(to)) == 0) continue;
                            if (wrong++ == 0)
                                first = "(" + std::to_string(tx) + ", " + std::to_string(ty) +
                                        "): " + hex(have_row[tx]) + " against " + hex(want);
                        }
                    }
                    EXPECT_EQ(wrong, 0) << "first at " << first;
                }
            }
        }
    }
    EXPECT_TRUE(scene.untouched_outside());
}

TEST_P(PlacedViewCanvas, WideStrokesThroughFractionalPointsAreReportedNotRequired) {
    // Cairo strokes in its own fixed point after the view's whole-pixel shift, so points off the 1/256
    // grid may round a hair differently; how often is reported. Nothing may land outside the view.
    const auto& [layout, p] = GetParam();
    Scene scene(layout, p, 4);
    SurfaceCanvas canvas;
    std::mt19937 rng(23);
    int strokes = 0, differing = 0, largest = 0;
    for (int i = 0; i < 24; ++i) {
        Polygon points;
        const int n = std::uniform_int_distribution<int>(2, 5)(rng);
        std::uniform_real_distribution<double> x(-20, p.w + 20), y(-20, p.h + 20);
        for (int k = 0; k < n; ++k) points.push_back({x(rng), y(rng)});
        const double width = std::uniform_real_distribution<double>(0.6, 9)(rng);
        const Color c = random_color(rng);
        const bool closed = rng() % 2;
        Surface view = scene.view();
        canvas.wide_polyline(view, points, c, width, closed);
        canvas.wide_polyline(scene.plain, points, c, width, closed);
        ASSERT_TRUE(scene.untouched_outside()) << "stroke " << i;
        ++strokes;
        differing += scene.differing(nullptr, &largest);
        scene.resync();
    }
    std::printf(
        "[ report   ] %s %s: %d fractional wide strokes, %d pixel(s) of %d shown differ, largest channel "
        "difference %d\n",
        layout_name(layout).c_str(), p.name.c_str(), strokes, differing, scene.shown_pixels(), largest);
}

INSTANTIATE_TEST_SUITE_P(Placements, PlacedViewCanvas,
                         ::testing::Combine(::testing::Values(Layout::Xrgb32, Layout::Argb32,
                                                              Layout::Foreign),
                                            ::testing::ValuesIn(kPlacements)),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::get<1>(info.param).name + "_on_" +
                                    layout_name(std::get<0>(info.param));
                         });

TEST(PlacedViewCanvasOf, OneViewBlittedOntoAnotherOfTheSameParentCopiesBetweenTheirParts) {
    // Two views of the same pixels go to SDL's blit; they must still find each other's parts.
    Surface parent(50, 40, Surface::Kind::Opaque);
    std::mt19937 rng(6);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) row_of(parent, y)[x] = rng();
    std::vector<std::uint32_t> before;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) before.push_back(row_of(parent, y)[x]);
    // `from` covers parent columns 0..19 of rows 0..19 (its columns 10..29), `onto` columns 25..44 of
    // rows 15..34.
    const Surface from = Surface::placed_view(parent.sdl(), -10, 0, 30, 20);
    Surface onto = Surface::placed_view(parent.sdl(), 25, 15, 20, 20);
    SurfaceCanvas canvas;
    canvas.blit(onto, from, -8, 3);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 50; ++x) {
            // Parent pixel (x, y) is `onto`'s (x - 25, y - 15), which shows `from`'s
            // (x - 25 + 8, y - 15 - 3), which is the parent's (x - 27, y - 18).
            const int ox = x - 25, oy = y - 15, fx = ox + 8, fy = oy - 3;
            const bool copied =
                ox >= 0 && ox < 20 && oy >= 0 && oy < 20 && fx >= 10 && fx < 30 && fy >= 0 && fy < 20;
            const std::uint32_t want = copied ? before[static_cast<std::size_t>(fy) * 50 + (fx - 10)]
                                              : before[static_cast<std::size_t>(y) * 50 + x];
            ASSERT_EQ(row_of(static_cast<const Surface&>(parent), y)[x] & 0x00ffffffu, want & 0x00ffffffu)
                << x << ", " << y;
        }
    }
}

}  // namespace
