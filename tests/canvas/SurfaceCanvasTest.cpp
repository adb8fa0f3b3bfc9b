#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "RandomInk.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"

namespace {

constexpr Color kBackground{200, 200, 200};
constexpr Color kInk{20, 40, 60};

std::string describe(Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// How much of the ink a pixel of an opaque surface shows, 0 (background) to 1 (ink), from its red
// channel.
double ink_share(const Surface& s, int x, int y) {
    return (kBackground.r - s.get_pixel(x, y).r) / double(kBackground.r - kInk.r);
}

Surface opaque(int w, int h, Color fill = kBackground) {
    Surface s(w, h, Surface::Kind::Opaque);
    s.fill(fill);
    return s;
}

bool same_rgb(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// ---------------------------------------------------------------- 1-pixel lines

TEST(WuLine, ColumnsCarryOneLineWidthOfInkSplitBetweenTwoPixels) {
    // A shallow line at fractional heights: every column it crosses must hold one pixel's worth of
    // ink, shared between neighbours, and some pixels must be partly covered.
    Surface s = opaque(60, 40);
    SurfaceCanvas canvas;
    canvas.polyline(s, {{2, 10.3}, {58, 27.9}}, kInk, false);
    int partial = 0;
    for (int x = 4; x < 56; ++x) {
        double column = 0;
        int touched = 0;
        for (int y = 0; y < 40; ++y) {
            const double share = ink_share(s, x, y);
            column += share;
            if (share > 0.02) ++touched;
            if (share > 0.05 && share < 0.95) ++partial;
        }
        EXPECT_NEAR(column, 1.0, 0.03) << "column " << x;
        EXPECT_LE(touched, 2) << "column " << x;
    }
    EXPECT_GT(partial, 20);
}

TEST(WuLine, FollowsTheGeometryOfTheSegment) {
    // The ink-weighted centre of each column lies on the segment (in pixel-centre terms).
    const Point a{3.0, 35.2}, b{50.0, 4.6};
    Surface s = opaque(60, 40);
    SurfaceCanvas canvas;
    canvas.polyline(s, {a, b}, kInk, false);
    for (int x = 6; x < 48; ++x) {
        double weight = 0, moment = 0;
        for (int y = 0; y < 40; ++y) {
            const double share = ink_share(s, x, y);
            weight += share;
            moment += share * (y + 0.5);
        }
        const double want = a.y + (b.y - a.y) * ((x + 0.5) - a.x) / (b.x - a.x);
        EXPECT_NEAR(moment / weight, want, 0.05) << "column " << x;
    }
}

TEST(WuLine, LineOnPixelCentresIsSolid) {
    Surface s = opaque(20, 20);
    SurfaceCanvas canvas;
    canvas.polyline(s, {{2, 5.5}, {15, 5.5}}, kInk, false);
    for (int x = 3; x < 15; ++x) {
        EXPECT_EQ(s.get_pixel(x, 5), kInk) << x;
        EXPECT_EQ(s.get_pixel(x, 4), kBackground) << x;
        EXPECT_EQ(s.get_pixel(x, 6), kBackground) << x;
    }
}

TEST(WuLine, ClosedAddsTheClosingSegmentOpenDoesNot) {
    const Polygon triangle{{5.5, 5.5}, {30.5, 5.5}, {5.5, 30.5}};
    for (bool closed : {false, true}) {
        Surface s = opaque(40, 40);
        SurfaceCanvas canvas;
        canvas.polyline(s, triangle, kInk, closed);
        // The midpoint of the closing segment (from the last point back to the first) is (5.5, 18).
        EXPECT_EQ(s.get_pixel(5, 18) == kInk, closed) << "closed " << closed;
        EXPECT_EQ(s.get_pixel(18, 5), kInk) << "first segment, closed " << closed;
    }
}

TEST(WuLine, SharedVerticesAreNotDrawnTwice) {
    // A chain of short collinear segments must look exactly like the one long segment.
    Surface chain = opaque(50, 20), single = opaque(50, 20);
    SurfaceCanvas canvas;
    Polygon points;
    for (int i = 0; i <= 40; ++i) points.push_back({4.0 + i, 7.3 + i * 0.1});
    canvas.polyline(chain, points, kInk, false);
    canvas.polyline(single, {points.front(), points.back()}, kInk, false);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            EXPECT_EQ(chain.get_pixel(x, y), single.get_pixel(x, y)) << x << "," << y;
}

struct FarSegmentCase {
    std::string name;
    Polygon points;
    bool crosses;  // whether the surface should show ink
};

class WuLineFarAway : public ::testing::TestWithParam<FarSegmentCase> {};

TEST_P(WuLineFarAway, DrawsOnlyTheVisibleStretch) {
    // Surfaces sized like the map view at high zoom would make a naive line loop over billions of
    // pixels; the sanitizer build catches any write past the pixel buffer.
    const auto& c = GetParam();
    Surface s = opaque(64, 48);
    SurfaceCanvas canvas;
    canvas.polyline(s, c.points, kInk, false);
    int inked = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (!(s.get_pixel(x, y) == kBackground)) ++inked;
    if (c.crosses)
        EXPECT_GT(inked, 40);
    else
        EXPECT_EQ(inked, 0);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, WuLineFarAway,
    ::testing::Values(FarSegmentCase{"diagonal_from_far_corners", {{-1e9, -1e9}, {1e9, 1e9}}, true},
                      FarSegmentCase{"horizontal_across", {{-5e12, 20.5}, {7e12, 20.5}}, true},
                      FarSegmentCase{"steep_across", {{31.2, 1e15}, {33.9, -1e15}}, true},
                      FarSegmentCase{"entirely_left", {{-1e9, -5}, {-3, 1e9}}, false},
                      FarSegmentCase{"entirely_below", {{-100, 60}, {1e7, 49}}, false},
                      FarSegmentCase{"nan_point_skips_its_segments", {{0, 0}, {kNaN, 5}, {-10, -10}}, false},
                      FarSegmentCase{"inf_point_skips_its_segments", {{-10, -10}, {kInf, 5}}, false},
                      FarSegmentCase{"segments_after_a_nan_still_drawn", {{kNaN, 0}, {2, 2}, {60, 40}}, true},
                      FarSegmentCase{"one_point_draws_nothing", {{10, 10}}, false}),
    [](const auto& info) { return info.param.name; });

TEST(WuLine, AbsurdCoordinatesStillGiveNoMoreThanALine) {
    // Ends near the double limit lose all precision once cut to the surface; whatever is drawn must
    // stay a line's worth of pixels (at most two per column and row) and the call must return.
    const std::vector<Polygon> lines = {{{-1e308, 10}, {1e308, 30}},
                                        {{-1.7e308, -1.7e308}, {1.7e308, 1.7e308}},
                                        {{5, -1e308}, {6, 1e308}},
                                        {{std::numeric_limits<double>::lowest(), 0}, {0, 1e-320}}};
    for (const Polygon& line : lines) {
        Surface s = opaque(64, 48);
        SurfaceCanvas canvas;
        canvas.polyline(s, line, kInk, true);
        int inked = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (!(s.get_pixel(x, y) == kBackground)) ++inked;
        EXPECT_LE(inked, 2 * 2 * (64 + 48)) << line[0].x << "," << line[0].y;
    }
}

// ---------------------------------------------------------------- fills

struct SquareCase {
    std::string name;
    double lo, hi;    // the square's corners, same on both axes
    int first, last;  // pixels expected inside, inclusive
    Surface::Kind kind;
};

class FilledSquare : public ::testing::TestWithParam<SquareCase> {};

TEST_P(FilledSquare, HasExactEdges) {
    // A pixel is filled when its centre lies in the square: no antialiased fringe, no bleeding.
    const auto& c = GetParam();
    Surface s(30, 30, c.kind);
    if (c.kind == Surface::Kind::Opaque) s.fill(kBackground);
    SurfaceCanvas canvas;
    canvas.fill_polygon(s, {{c.lo, c.lo}, {c.hi, c.lo}, {c.hi, c.hi}, {c.lo, c.hi}}, kInk);
    const Color outside = c.kind == Surface::Kind::Opaque ? kBackground : Color{0, 0, 0, 0};
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool in = x >= c.first && x <= c.last && y >= c.first && y <= c.last;
            const Color got = s.get_pixel(x, y);
            EXPECT_EQ(got, in ? kInk : outside) << x << "," << y << " got " << describe(got);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilledSquare,
    ::testing::Values(SquareCase{"whole_pixels", 10, 20, 10, 19, Surface::Kind::Opaque},
                      SquareCase{"fractional", 10.3, 19.6, 10, 19, Surface::Kind::Opaque},
                      SquareCase{"past_centres", 10.6, 19.4, 11, 18, Surface::Kind::Opaque},
                      SquareCase{"whole_pixels_on_overlay", 10, 20, 10, 19, Surface::Kind::PerPixelAlpha},
                      SquareCase{"fractional_on_overlay", 10.3, 19.6, 10, 19, Surface::Kind::PerPixelAlpha},
                      SquareCase{"beyond_the_surface", -1e7, 1e7, 0, 29, Surface::Kind::Opaque}),
    [](const auto& info) { return info.param.name; });

TEST(FillPolygon, TooFewPointsOrNonFiniteDrawNothing) {
    const std::vector<Polygon> shapes = {
        {}, {{5, 5}}, {{1, 1}, {20, 20}}, {{1, 1}, {20, 1}, {kNaN, 20}}, {{1, 1}, {kInf, 1}, {20, 20}},
    };
    for (const Polygon& shape : shapes) {
        Surface s = opaque(25, 25);
        SurfaceCanvas canvas;
        canvas.fill_polygon(s, shape, kInk);
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x)
                ASSERT_EQ(s.get_pixel(x, y), kBackground) << shape.size() << " points";
    }
}

TEST(FillPolygon, RingWithAHoleLeavesTheHoleOpen) {
    // One path winding round twice, the inner ring the same way: even-odd leaves it open, as the
    // click test would.
    Surface s = opaque(40, 40);
    SurfaceCanvas canvas;
    canvas.fill_polygon(
        s, {{5, 5}, {35, 5}, {35, 35}, {5, 35}, {5, 5}, {15, 15}, {25, 15}, {25, 25}, {15, 25}, {15, 15}},
        kInk);
    EXPECT_EQ(s.get_pixel(8, 20), kInk);
    EXPECT_EQ(s.get_pixel(20, 20), kBackground);
}

// Whether a point lies inside the ring by the even-odd rule, and how near it is to an edge.
bool inside_even_odd(const Polygon& ring, Point p) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point& a = ring[i];
        const Point& b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

double distance_to_edges(const Polygon& ring, Point p) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point a = ring[j], b = ring[i];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
    return best;
}

struct RingCase {
    std::string name;
    Polygon ring;
};

class FilledRing : public ::testing::TestWithParam<std::tuple<RingCase, Surface::Kind>> {};

TEST_P(FilledRing, FillsExactlyThePixelsWhoseCentresLieInside) {
    // Against a point-in-polygon test at every pixel centre (those a hair from an edge aside, where
    // rounding may go either way): concave and self-crossing rings, rings running off the surface.
    const auto& [c, kind] = GetParam();
    Surface s(48, 40, kind);
    if (kind == Surface::Kind::Opaque) s.fill(kBackground);
    const Color outside = kind == Surface::Kind::Opaque ? kBackground : Color{0, 0, 0, 0};
    SurfaceCanvas canvas;
    canvas.fill_polygon(s, c.ring, kInk);
    int inked = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 48; ++x) {
            const Point centre{x + 0.5, y + 0.5};
            if (distance_to_edges(c.ring, centre) < 1e-6) continue;
            const bool in = inside_even_odd(c.ring, centre);
            inked += in;
            ASSERT_EQ(s.get_pixel(x, y), in ? kInk : outside)
                << x << "," << y << " got " << describe(s.get_pixel(x, y));
        }
    }
    EXPECT_GT(inked, 20);
}

std::vector<RingCase> ring_cases() {
    return {
        {"concave", {{3.3, 2.2}, {40.7, 4.1}, {38.2, 35.6}, {22.4, 12.9}, {6.1, 33.3}}},
        {"pentagram", {{24.3, 1.7}, {35.9, 37.2}, {5.6, 15.1}, {42.8, 14.6}, {12.2, 37.9}}},
        {"off_every_edge", {{-30.2, 20.3}, {24.1, -25.7}, {80.4, 19.8}, {23.9, 70.2}}},
        {"sliver", {{1.2, 3.4}, {46.7, 5.1}, {46.9, 7.3}}},
        {"spiral_arm",
         {{4.1, 4.2},   {44.3, 4.4},  {44.1, 36.2}, {10.3, 36.1}, {10.4, 12.3}, {36.2, 12.1}, {36.3, 28.4},
          {18.1, 28.2}, {18.3, 20.1}, {28.4, 20.3}, {28.2, 24.1}, {22.2, 24.3}, {22.1, 25.8}, {32.1, 25.9},
          {32.3, 16.2}, {14.2, 16.1}, {14.1, 32.2}, {40.2, 32.3}, {40.4, 8.1},  {4.2, 8.3}}},
    };
}

std::string ring_case_name(const ::testing::TestParamInfo<std::tuple<RingCase, Surface::Kind>>& info) {
    const bool opaque = std::get<1>(info.param) == Surface::Kind::Opaque;
    return std::get<0>(info.param).name + (opaque ? "_opaque" : "_overlay");
}

INSTANTIATE_TEST_SUITE_P(Cases, FilledRing,
                         ::testing::Combine(::testing::ValuesIn(ring_cases()),
                                            ::testing::Values(Surface::Kind::Opaque,
                                                              Surface::Kind::PerPixelAlpha)),
                         ring_case_name);

TEST(FillPolygon, TranslucentInkBlendsOverWhatIsThere) {
    Surface s = opaque(20, 20);
    SurfaceCanvas canvas;
    const Color ink{20, 40, 60, 128};
    canvas.fill_polygon(s, {{2.2, 2.3}, {17.8, 2.1}, {17.6, 17.7}, {2.4, 17.9}}, ink);
    auto mix = [](int dst, int src) { return (src * 128 + dst * 127 + 127) / 255; };
    const Color inside = s.get_pixel(10, 10);
    EXPECT_EQ(inside.r, mix(kBackground.r, ink.r));
    EXPECT_EQ(inside.g, mix(kBackground.g, ink.g));
    EXPECT_EQ(inside.b, mix(kBackground.b, ink.b));
    EXPECT_EQ(s.get_pixel(1, 1), kBackground);
}

TEST(FillPolygon, ManyVerticesPerPixelStillGiveTheShape) {
    // A ring sampled far finer than the pixels (as coastlines are at low zoom) fills the same disc: the
    // vertices the drawing drops move the edge by less than a pixel.
    Surface s = opaque(40, 40);
    SurfaceCanvas canvas;
    const Point c{20.2, 19.7};
    const double r = 12.3;
    Polygon ring;
    for (int i = 0; i < 3000; ++i) {
        const double a = 2 * std::numbers::pi * i / 3000;
        ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    canvas.fill_polygon(s, ring, kInk);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const double d = std::hypot(x + 0.5 - c.x, y + 0.5 - c.y);
            if (d < r - 1.5) {
                EXPECT_EQ(s.get_pixel(x, y), kInk) << x << "," << y;
            } else if (d > r + 1.5) {
                EXPECT_EQ(s.get_pixel(x, y), kBackground) << x << "," << y;
            }
        }
    }
}

TEST(WuLine, ManyVerticesPerPixelDrawLikeTheStraightLine) {
    // A straight line handed over as a point every twentieth of a pixel, as rivers come at low zoom,
    // must look like the line through its ends: one pixel's worth of ink per column, where the line
    // is, and nothing darker at the vertices that were dropped.
    const Point from{3.2, 10.4}, to{56.8, 30.1};
    Polygon dense;
    const int n = 1200;
    for (int i = 0; i <= n; ++i)
        dense.push_back({from.x + (to.x - from.x) * i / n, from.y + (to.y - from.y) * i / n});
    Surface chain = opaque(60, 40), single = opaque(60, 40);
    SurfaceCanvas canvas;
    canvas.polyline(chain, dense, kInk, false);
    canvas.polyline(single, {from, to}, kInk, false);
    for (int x = 5; x < 55; ++x) {
        double column = 0;
        for (int y = 0; y < 40; ++y) {
            column += ink_share(chain, x, y);
            EXPECT_NEAR(ink_share(chain, x, y), ink_share(single, x, y), 0.05) << x << "," << y;
        }
        EXPECT_NEAR(column, 1.0, 0.03) << "column " << x;
    }
}

TEST(WuLine, AnOpenLineStillEndsOnItsLastPoint) {
    // The last point lies in the same pixel as the one before it; the line must still bend down to it,
    // which puts a fifth of the last column's ink in the row below.
    Surface s = opaque(40, 12);
    SurfaceCanvas canvas;
    canvas.polyline(s, {{2.5, 5.5}, {30.2, 5.5}, {30.8, 5.9}}, kInk, false);
    EXPECT_NEAR(ink_share(s, 30, 6), 0.2, 0.05);
    EXPECT_NEAR(ink_share(s, 30, 5), 0.8, 0.05);
    EXPECT_EQ(s.get_pixel(31, 5), kBackground);
    EXPECT_GT(ink_share(s, 2, 5), 0.95);
}

// ---------------------------------------------------------------- discs

struct DiscCase {
    Point center;
    double radius;
};

class Disc : public ::testing::TestWithParam<DiscCase> {};

TEST_P(Disc, IsCentredAndOfItsArea) {
    const auto& c = GetParam();
    Surface s = opaque(40, 40);
    SurfaceCanvas canvas;
    canvas.disc(s, c.center, c.radius, kInk);
    double area = 0, mx = 0, my = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const double share = ink_share(s, x, y);
            area += share;
            mx += share * (x + 0.5);
            my += share * (y + 0.5);
            const double dx = x + 0.5 - c.center.x, dy = y + 0.5 - c.center.y;
            if (std::hypot(dx, dy) > c.radius + 1) {
                EXPECT_EQ(share, 0.0) << x << "," << y;
            }
        }
    }
    const double want_area = std::numbers::pi * c.radius * c.radius;
    EXPECT_NEAR(area, want_area, want_area * 0.08);
    EXPECT_NEAR(mx / area, c.center.x, 0.06);
    EXPECT_NEAR(my / area, c.center.y, 0.06);
}

INSTANTIATE_TEST_SUITE_P(Cases, Disc,
                         ::testing::Values(DiscCase{{20, 20}, 1.5}, DiscCase{{20.5, 20.5}, 1.5},
                                           DiscCase{{17.3, 22.8}, 1.5}, DiscCase{{20, 20}, 3.5},
                                           DiscCase{{20.5, 19.5}, 1}, DiscCase{{10.25, 30.75}, 5}));

TEST(Disc, OfRadiusOneAndAHalfIsSymmetricAboutItsCentre) {
    // Centred on a pixel corner, the four quadrants must mirror each other exactly.
    Surface s = opaque(20, 20);
    SurfaceCanvas canvas;
    canvas.disc(s, {10, 10}, 1.5, kInk);
    for (int dy = 0; dy < 3; ++dy) {
        for (int dx = 0; dx < 3; ++dx) {
            const Color c = s.get_pixel(10 + dx, 10 + dy);
            EXPECT_EQ(s.get_pixel(9 - dx, 10 + dy), c) << dx << "," << dy;
            EXPECT_EQ(s.get_pixel(10 + dx, 9 - dy), c) << dx << "," << dy;
            EXPECT_EQ(s.get_pixel(9 - dx, 9 - dy), c) << dx << "," << dy;
        }
    }
    EXPECT_EQ(s.get_pixel(10, 10), kInk);
}

// A disc's coverage by its definition: the mean of 2 x 2 samples, each a linear ramp half a pixel wide
// across the rim of the radius shrunk by the ramp's area bias. Every sample is taken in full here; the
// canvas skips the square root of a sample sure to lie off the ramp, and must give the same alpha to
// the bit, on radii from below the ramp's half width up to large dots.
TEST(Disc, CoverageIsEverySampleTakenInFull) {
    auto alpha_by_definition = [](Point c, double radius, int x, int y) {
        const double ramp = 0.5;
        const double r = std::sqrt(std::max(radius * radius - ramp * ramp / 12, 0.0));
        double coverage = 0;
        for (double sy : {-0.25, 0.25})
            for (double sx : {-0.25, 0.25}) {
                const double ex = x + 0.5 - c.x + sx, ey = y + 0.5 - c.y + sy;
                coverage += std::clamp((r - std::sqrt(ex * ex + ey * ey)) / ramp + 0.5, 0.0, 1.0);
            }
        return static_cast<int>(std::lround(coverage / 4 * 255));
    };
    std::mt19937 random(20261218);
    std::uniform_real_distribution<double> offset(0.0, 1.0);
    const double radii[] = {0.2, 0.26, 0.31, 0.7, 1, 1.5, 2, 2.5, 3.5, 5, 8.3};
    const Color ink{kInk.r, kInk.g, kInk.b, 255};
    std::size_t partial = 0;
    for (double radius : radii) {
        for (int i = 0; i < 25; ++i) {
            // Centres on pixel corners and centres as well as anywhere between.
            const Point c = i < 2 ? Point{12 + 0.5 * i, 12 + 0.5 * i} : Point{12 + offset(random), 12 + offset(random)};
            Surface s(24, 24, Surface::Kind::PerPixelAlpha);
            SurfaceCanvas canvas;
            canvas.disc(s, c, radius, ink);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    const int want = alpha_by_definition(c, radius, x, y);
                    partial += want > 0 && want < 255;
                    ASSERT_EQ(s.get_pixel(x, y).a, want)
                        << "radius " << radius << " at " << c.x << ", " << c.y << ", pixel " << x << ", " << y;
                }
        }
    }
    EXPECT_GT(partial, 1000u) << "the rims must have been sampled";
}

TEST(Disc, DegenerateInputDrawsNothing) {
    const std::vector<DiscCase> cases = {{{10, 10}, 0},       {{10, 10}, -2},   {{kNaN, 10}, 3},
                                         {{10, 10}, kNaN},    {{10, 10}, kInf}, {{-1e12, 5}, 3},
                                         {{1e300, 1e300}, 2}, {{-4, -4}, 2}};
    for (const DiscCase& c : cases) {
        Surface s = opaque(20, 20);
        SurfaceCanvas canvas;
        canvas.disc(s, c.center, c.radius, kInk);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(s.get_pixel(x, y), kBackground)
                    << c.center.x << "," << c.center.y << " r " << c.radius;
    }
}

// ---------------------------------------------------------------- straight alpha on the overlay

TEST(Overlay, OpaqueInkOnTransparentKeepsItsColourAndCoverageBecomesAlpha) {
    // Antialiased edges on a transparent surface must hold the ink's own colour with partial alpha;
    // premultiplied values would show as dark fringes once SDL blends the overlay.
    const Color ink{100, 100, 100};
    Surface s(30, 30, Surface::Kind::PerPixelAlpha);
    SurfaceCanvas canvas;
    canvas.disc(s, {15.2, 14.7}, 6.3, ink);
    canvas.polyline(s, {{1, 28.3}, {29, 22.1}}, ink, false);
    canvas.wide_polyline(s, {{2, 2}, {27, 9}}, ink, 3.5, false);
    int partial = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const Color got = s.get_pixel(x, y);
            if (got.a == 0) continue;
            EXPECT_TRUE(same_rgb(got, ink)) << x << "," << y << " got " << describe(got);
            if (got.a < 255) ++partial;
        }
    }
    EXPECT_EQ(s.get_pixel(15, 14), (Color{100, 100, 100, 255}));
    EXPECT_GT(partial, 20);
}

TEST(Overlay, InkOverPartlyCoveredPixelBlendsInStraightAlpha) {
    // One pixel at alpha 128 of white, then black at half coverage over it: the colour is the
    // alpha-weighted mean and the alpha the usual "over" sum.
    Surface s(4, 4, Surface::Kind::PerPixelAlpha);
    s.fill({255, 255, 255, 128});
    SurfaceCanvas canvas;
    canvas.fill_rect(s, {0, 0, 4, 4}, {0, 0, 0, 128});
    const Color got = s.get_pixel(1, 1);
    const double a_src = 128 / 255.0, a_dst = 128 / 255.0;
    const double a_out = a_src + a_dst * (1 - a_src);
    const double white = 255 * a_dst * (1 - a_src) / a_out;
    EXPECT_NEAR(got.a, a_out * 255, 1);
    EXPECT_NEAR(got.r, white, 1);
    EXPECT_NEAR(got.g, white, 1);
}

struct CompositeCase {
    Color overlay;
    Color map;
};

class OverlayComposite : public ::testing::TestWithParam<CompositeCase> {};

TEST_P(OverlayComposite, AtAlphaHundredMixesEachChannel) {
    const auto& c = GetParam();
    Surface map = opaque(16, 16, c.map);
    Surface overlay(16, 16, Surface::Kind::PerPixelAlpha);
    overlay.set_alpha_mod(100);
    SurfaceCanvas canvas;
    canvas.fill_polygon(overlay, {{4, 4}, {12, 4}, {12, 12}, {4, 12}}, c.overlay);
    canvas.blit(map, overlay, 0, 0);
    auto mix = [](int dst, int src) { return dst + (src - dst) * 100.0 / 255.0; };
    const Color inside = map.get_pixel(8, 8);
    EXPECT_NEAR(inside.r, mix(c.map.r, c.overlay.r), 1);
    EXPECT_NEAR(inside.g, mix(c.map.g, c.overlay.g), 1);
    EXPECT_NEAR(inside.b, mix(c.map.b, c.overlay.b), 1);
    EXPECT_EQ(map.get_pixel(1, 1), c.map);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayComposite,
                         ::testing::Values(CompositeCase{{100, 100, 100}, {100, 155, 100}},
                                           CompositeCase{{255, 0, 0}, {100, 100, 255}},
                                           CompositeCase{{0, 0, 0}, {255, 255, 255}},
                                           CompositeCase{{10, 200, 30}, {60, 60, 220}}));

// Every way of putting ink on a cleared overlay: the canvas skips clearing and compositing an overlay
// it knows to be clear, so each must make the next composite show it.
struct InkWay {
    std::string name;
    void (*draw)(SurfaceCanvas&, Surface&);
};

class ClearedOverlay : public ::testing::TestWithParam<InkWay> {};

TEST_P(ClearedOverlay, ShowsWhateverIsDrawnOnItAfterwards) {
    Surface map = opaque(16, 16, {100, 100, 255});
    Surface overlay(16, 16, Surface::Kind::PerPixelAlpha);
    overlay.set_alpha_mod(100);
    SurfaceCanvas canvas;
    for (int frame = 0; frame < 3; ++frame) {
        // As the map view does each frame: clear, draw (or not), composite.
        canvas.fill(overlay, {0, 0, 0, 0});
        canvas.fill(overlay, {0, 0, 0, 0});
        ASSERT_EQ(overlay.get_pixel(8, 8), (Color{0, 0, 0, 0})) << "frame " << frame << " was not cleared";
        const bool draw = frame != 1;
        if (draw) GetParam().draw(canvas, overlay);
        map.fill({100, 100, 255});
        canvas.blit(map, overlay, 0, 0);
        const Color shown = map.get_pixel(8, 8);
        if (draw) {
            EXPECT_NE(shown, (Color{100, 100, 255})) << "frame " << frame;
        } else {
            EXPECT_EQ(shown, (Color{100, 100, 255})) << "frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClearedOverlay,
    ::testing::Values(
        InkWay{"canvas_fill_polygon",
               [](SurfaceCanvas& c, Surface& s) {
                   c.fill_polygon(s, {{4, 4}, {12, 4}, {12, 12}, {4, 12}}, kInk);
               }},
        InkWay{"canvas_polyline",
               [](SurfaceCanvas& c, Surface& s) {
                   c.polyline(s, {{2, 8.5}, {14, 8.5}}, kInk, false);
               }},
        InkWay{"canvas_disc",
               [](SurfaceCanvas& c, Surface& s) {
                   c.disc(s, {8.5, 8.5}, 3, kInk);
               }},
        InkWay{"canvas_wide_polyline",
               [](SurfaceCanvas& c, Surface& s) {
                   c.wide_polyline(s, {{2, 8.5}, {14, 8.5}}, kInk, 3, false);
               }},
        InkWay{"canvas_fill_rect",
               [](SurfaceCanvas& c, Surface& s) {
                   c.fill_rect(s, {6, 6, 4, 4}, kInk);
               }},
        InkWay{"canvas_fill_with_a_colour", [](SurfaceCanvas& c, Surface& s) { c.fill(s, kInk); }},
        InkWay{"canvas_blit_onto_it",
               [](SurfaceCanvas& c, Surface& s) {
                   Surface text(16, 16, Surface::Kind::PerPixelAlpha);
                   text.fill(kInk);
                   c.blit(s, text, 0, 0);
               }},
        InkWay{"surface_fill_rect", [](SurfaceCanvas&, Surface& s) { s.fill_rect(6, 6, 4, 4, kInk); }},
        InkWay{"surface_blit_onto_it",
               [](SurfaceCanvas&, Surface& s) {
                   Surface text(16, 16, Surface::Kind::PerPixelAlpha);
                   text.fill(kInk);
                   s.blit(text, 0, 0);
               }},
        InkWay{"pixels_written_directly",
               [](SurfaceCanvas&, Surface& s) {
                   auto* row = reinterpret_cast<std::uint32_t*>(s.pixels() + 8 * s.pitch());
                   row[8] = 0xff000000u | 20u << 16 | 40u << 8 | 60u;
               }}),
    [](const auto& info) { return info.param.name; });

TEST(ClearedOverlay, AMovedOverlayKeepsWhatItKnows) {
    // The map view replaces its overlay when the window is resized; the new one must be cleared and
    // drawn like any other.
    SurfaceCanvas canvas;
    Surface overlay(16, 16, Surface::Kind::PerPixelAlpha);
    canvas.fill(overlay, {0, 0, 0, 0});
    Surface drawn(16, 16, Surface::Kind::PerPixelAlpha);
    drawn.fill(kInk);
    overlay = std::move(drawn);
    Surface map = opaque(16, 16);
    canvas.blit(map, overlay, 0, 0);
    EXPECT_EQ(map.get_pixel(8, 8), kInk);
    canvas.fill(overlay, {0, 0, 0, 0});
    EXPECT_EQ(overlay.get_pixel(8, 8), (Color{0, 0, 0, 0}));
}

// ---------------------------------------------------------------- the overlay's dirty box

// One way of putting ink on an overlay around an anchor point (surface pixels). `reach`: how far from
// the anchor the ink may grow the dirty box, so that drawing a small shape does not make the whole
// overlay count as drawn (0: no bound).
struct OverlayInk {
    std::string name;
    void (*draw)(SurfaceCanvas&, Surface&, Point);
    int reach;
};

void PrintTo(const OverlayInk& ink, std::ostream* os) { *os << ink.name; }

Polygon around(Point a, std::initializer_list<Point> offsets) {
    Polygon out;
    for (const Point& d : offsets) out.push_back({a.x + d.x, a.y + d.y});
    return out;
}

const std::vector<OverlayInk>& overlay_inks() {
    static const std::vector<OverlayInk> inks = {
        {"fill_polygon",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             c.fill_polygon(s, around(a, {{-6, -5}, {7, -2}, {-1, 6}}), {100, 100, 100});
         },
         9},
        {"polyline_open",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             c.polyline(s, around(a, {{-9, 1.3}, {8.6, -2.7}, {2.2, 5.1}}), {0, 0, 0}, false);
         },
         12},
        {"polyline_closed_steep",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             c.polyline(s, around(a, {{-1.2, -9}, {0.7, 8.4}, {2.9, 7.5}}), {60, 60, 200, 180}, true);
         },
         12},
        {"wide_polyline",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             c.wide_polyline(s, around(a, {{-7, -3}, {7, 3}}), {200, 60, 60}, 5.5, false);
         },
         13},
        {"wide_polyline_closed",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             c.wide_polyline(s, around(a, {{-5, -4}, {5, -4}, {0, 5}}), {50, 200, 50}, 3, true);
         },
         10},
        {"wide_polyline_far_flung",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             c.wide_polyline(s, {{-1e9, a.y}, {1e9, a.y + 0.5}}, {200, 60, 60}, 4, false);
         },
         0},
        {"disc",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             c.disc(s, a, 4.3, {220, 20, 60});
         },
         7},
        {"small_disc",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             c.disc(s, a, 0.7, {34, 139, 34});
         },
         3},
        {"fill_rect",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             c.fill_rect(s, {int(std::floor(a.x)) - 3, int(std::floor(a.y)) - 3, 7, 6}, {100, 250, 100});
         },
         5},
        {"fill_rect_translucent",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             c.fill_rect(s, {int(std::floor(a.x)) - 3, int(std::floor(a.y)) - 3, 7, 6}, {250, 100, 100, 90});
         },
         5},
        {"outline_rect",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             c.outline_rect(s, {int(std::floor(a.x)) - 6, int(std::floor(a.y)) - 5, 12, 10}, {0, 0, 0}, 2);
         },
         7},
        {"blit_text",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             Surface text(9, 5, Surface::Kind::PerPixelAlpha);
             text.fill_rect(1, 1, 7, 3, {10, 10, 10, 200});
             text.fill_rect(8, 4, 1, 1, {10, 10, 10, 60});
             c.blit(s, text, int(std::floor(a.x)) - 4, int(std::floor(a.y)) - 2);
         },
         6},
        {"blit_opaque",
         [](SurfaceCanvas& c, Surface& s, Point a) {
             Surface block = opaque(5, 4, {1, 2, 3});
             c.blit(s, block, int(std::floor(a.x)) - 2, int(std::floor(a.y)) - 2);
         },
         4},
        {"surface_fill_rect",
         [](SurfaceCanvas&, Surface& s, Point a) {
             s.fill_rect(int(std::floor(a.x)) - 2, int(std::floor(a.y)) - 2, 4, 4, {90, 60, 30, 255});
         },
         3},
        {"surface_blit",
         [](SurfaceCanvas&, Surface& s, Point a) {
             Surface text(6, 3, Surface::Kind::PerPixelAlpha);
             text.fill({250, 250, 0, 160});
             s.blit(text, int(std::floor(a.x)) - 3, int(std::floor(a.y)) - 1);
         },
         4},
    };
    return inks;
}

// On every edge and corner, just off them (where only a fringe or a pen reaches in), and in the middle
// of a 64 x 48 overlay; the first is the middle.
const std::vector<Point> kAnchors = {{32.3, 24.6}, {0.4, 24.2},  {-2.5, 20.5}, {63.6, 24.2}, {66.2, 30.5},
                                     {32.5, 0.3},  {28.1, -3.4}, {32.5, 47.6}, {36.7, 50.2}, {0.5, 0.5},
                                     {63.5, 47.5}, {-1.5, 49.5}, {65.0, -1.0}};

// The overlay in our own layout, or in one SDL chose (drawn through a scratch surface).
Surface make_overlay(std::uint32_t format) {
    Surface s = format == SDL_PIXELFORMAT_ARGB8888
                    ? Surface(64, 48, Surface::Kind::PerPixelAlpha)
                    : Surface::adopt(SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, format));
    s.set_alpha_mod(100);
    return s;
}

// The same pixels with a dirty box of the whole surface: blitting it visits every pixel, as blits did
// before there was a box.
Surface whole_copy(const Surface& s) {
    Surface copy =
        Surface::adopt(SDL_CreateRGBSurfaceWithFormat(0, s.width(), s.height(), 32, s.sdl()->format->format));
    std::uint8_t* to = copy.pixels();
    for (int y = 0; y < s.height(); ++y)
        std::memcpy(to + y * copy.pitch(), s.pixels() + y * s.pitch(),
                    static_cast<std::size_t>(s.width()) * 4);
    copy.set_alpha_mod(s.alpha_mod());
    return copy;
}

// A map with a different colour in every pixel, so that any blend that differs shows.
Surface patterned_map() {
    Surface map(64, 48, Surface::Kind::Opaque);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            map.fill_rect(x, y, 1, 1,
                          {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5), 180});
    return map;
}

::testing::AssertionResult all_clear(const Surface& s, const Rect& except = {}) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (!except.contains(x, y) && s.get_pixel(x, y) != Color{0, 0, 0, 0})
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") holds " << describe(s.get_pixel(x, y));
    return ::testing::AssertionSuccess();
}

// Every pixel outside the dirty spans of its row must be clear: the clearing and the composite visit
// only the spans.
::testing::AssertionResult clear_outside_spans(const Surface& s) {
    for (int y = 0; y < s.height(); ++y) {
        const Surface::Span span = s.dirty_span(y);
        for (int x = 0; x < s.width(); ++x)
            if ((span.empty() || x < span.first || x >= span.last) && s.get_pixel(x, y) != Color{0, 0, 0, 0})
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") holds "
                                                     << describe(s.get_pixel(x, y)) << " outside its row's span";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_pixels(const Surface& a, const Surface& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.get_pixel(x, y) != b.get_pixel(x, y))
                return ::testing::AssertionFailure()
                       << "at (" << x << ", " << y << "): " << describe(a.get_pixel(x, y)) << " against "
                       << describe(b.get_pixel(x, y));
    return ::testing::AssertionSuccess();
}

class OverlayDirtyBox : public ::testing::TestWithParam<std::tuple<OverlayInk, std::uint32_t>> {};

TEST_P(OverlayDirtyBox, ClearingLeavesNoGhostAndBlittingMatchesAFullBlit) {
    // A pixel drawn outside the box would never be cleared again (a highlight that never goes away)
    // and would be missing from the composite.
    const auto& [ink, format] = GetParam();
    SurfaceCanvas canvas;
    Surface overlay = make_overlay(format);
    canvas.fill(overlay, {0, 0, 0, 0});
    ASSERT_TRUE(all_clear(overlay));
    for (std::size_t i = 0; i < kAnchors.size(); ++i) {
        const Point a = kAnchors[i];
        SCOPED_TRACE("anchor (" + std::to_string(a.x) + ", " + std::to_string(a.y) + ")");
        ink.draw(canvas, overlay, a);
        const Rect box = overlay.dirty_box();
        ASSERT_TRUE(all_clear(overlay, box)) << "ink outside the dirty box";
        ASSERT_TRUE(clear_outside_spans(overlay));
        if (i == 0 && ink.reach > 0) {
            EXPECT_GE(box.x, a.x - ink.reach);
            EXPECT_GE(box.y, a.y - ink.reach);
            EXPECT_LE(box.x + box.w, a.x + ink.reach + 1);
            EXPECT_LE(box.y + box.h, a.y + ink.reach + 1);
        }
        const Surface reference = whole_copy(overlay);
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {-5, 7}, {9, -4}}) {
            Surface shown = patterned_map(), expected = patterned_map();
            canvas.blit(shown, overlay, x, y);
            canvas.blit(expected, reference, x, y);
            EXPECT_TRUE(same_pixels(shown, expected)) << "blitted at (" << x << ", " << y << ")";
        }
        canvas.fill(overlay, {0, 0, 0, 0});
        ASSERT_TRUE(all_clear(overlay)) << "a ghost after clearing";
        EXPECT_TRUE(overlay.known_clear());
    }
    // A frame with ink at every anchor at once, cleared once.
    for (const Point& a : kAnchors) ink.draw(canvas, overlay, a);
    canvas.fill(overlay, {0, 0, 0, 0});
    EXPECT_TRUE(all_clear(overlay)) << "a ghost after clearing many shapes";
}

INSTANTIATE_TEST_SUITE_P(Inks, OverlayDirtyBox,
                         ::testing::Combine(::testing::ValuesIn(overlay_inks()),
                                            ::testing::Values(SDL_PIXELFORMAT_ARGB8888,
                                                              SDL_PIXELFORMAT_ABGR8888)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == SDL_PIXELFORMAT_ARGB8888 ? "_our_layout"
                                                                                         : "_foreign_layout");
                         });

TEST(OverlayDirtyBox, ThinDiagonalShapesLeaveNarrowSpans) {
    // A highlighted river across the window has a box of half the window and a few pixels in each row;
    // only those are cleared and composited. Shapes drawn over one another keep each row's span
    // covering all of them.
    struct Case {
        std::string name;
        std::function<void(SurfaceCanvas&, Surface&)> draw;
        int widest;  // the widest a row's span may be
    };
    const Polygon diagonal{{2.5, 3.5}, {120.5, 150.5}, {197.5, 190.5}};
    const std::vector<Case> cases = {
        {"line", [&](SurfaceCanvas& c, Surface& s) { c.polyline(s, diagonal, kInk, false); }, 6},
        {"wide_stroke", [&](SurfaceCanvas& c, Surface& s) { c.wide_polyline(s, diagonal, kInk, 4, false); }, 12},
        {"thin_sliver",
         [](SurfaceCanvas& c, Surface& s) { c.fill_polygon(s, {{0, 0}, {6, 0}, {199, 199}, {193, 199}}, kInk); },
         10},
        {"two_strokes_crossing",
         [&](SurfaceCanvas& c, Surface& s) {
             c.wide_polyline(s, diagonal, kInk, 4, false);
             c.wide_polyline(s, {{197, 3}, {3, 197}}, kInk, 4, false);
         },
         200},
    };
    SurfaceCanvas canvas;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface overlay(200, 200, Surface::Kind::PerPixelAlpha);
        overlay.set_alpha_mod(100);
        c.draw(canvas, overlay);
        ASSERT_TRUE(clear_outside_spans(overlay));
        long spanned = 0;
        int widest = 0;
        for (int y = 0; y < 200; ++y) {
            const Surface::Span span = overlay.dirty_span(y);
            if (span.empty()) continue;
            spanned += span.last - span.first;
            widest = std::max(widest, span.last - span.first);
        }
        const Rect box = overlay.dirty_box();
        EXPECT_GT(box.w * box.h, 150 * 150) << "the shapes reach across";
        EXPECT_LE(widest, c.widest);
        if (c.widest < 200) {
            EXPECT_LT(spanned * 10, static_cast<long>(box.w) * box.h) << "spans much smaller than the box";
        }
        // The composite through the spans is the composite of every pixel.
        Surface shown = opaque(200, 200, {30, 90, 200}), expected = opaque(200, 200, {30, 90, 200});
        canvas.blit(shown, overlay, 0, 0);
        canvas.blit(expected, whole_copy(overlay), 0, 0);
        EXPECT_TRUE(same_pixels(shown, expected));
        canvas.fill(overlay, {0, 0, 0, 0});
        EXPECT_TRUE(all_clear(overlay)) << "a ghost after clearing";
        // Something drawn later by a rectangle covers its rows across again.
        canvas.polyline(overlay, diagonal, kInk, false);
        overlay.fill_rect(150, 20, 30, 10, kInk);
        ASSERT_TRUE(clear_outside_spans(overlay));
        canvas.fill(overlay, {0, 0, 0, 0});
        EXPECT_TRUE(all_clear(overlay)) << "a ghost after clearing a line and a rectangle";
    }
}

TEST(OverlayDirtyBox, InkOnAnOverlayCoversWhatItCoversOnTheMap) {
    // The canvas works out a box for each shape on an overlay; one cut too tight would clip the shape's
    // fringe there, which neither clearing nor blitting would show. On a fresh overlay a pixel holds the
    // ink's colour at the alpha of its coverage; the same ink on a white map must darken that pixel by
    // as much.
    const std::vector<std::string> shapes = {"fill_polygon",  "polyline_open",        "polyline_closed_steep",
                                             "wide_polyline", "wide_polyline_closed", "disc",
                                             "small_disc"};
    SurfaceCanvas canvas;
    for (const OverlayInk& ink : overlay_inks()) {
        if (std::find(shapes.begin(), shapes.end(), ink.name) == shapes.end()) continue;
        int inked = 0;
        for (const Point& a : kAnchors) {
            SCOPED_TRACE(ink.name + " at (" + std::to_string(a.x) + ", " + std::to_string(a.y) + ")");
            Surface overlay(64, 48, Surface::Kind::PerPixelAlpha);
            Surface map = opaque(64, 48, {255, 255, 255});
            ink.draw(canvas, overlay, a);
            ink.draw(canvas, map, a);
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const Color o = overlay.get_pixel(x, y), m = map.get_pixel(x, y);
                    if (o.a == 0) {
                        ASSERT_GE(std::min({m.r, m.g, m.b}), 253)
                            << x << "," << y << " inked on the map only";
                        continue;
                    }
                    ++inked;
                    // The ink's darkest channel shows its coverage best.
                    const int ink_channel = std::min({o.r, o.g, o.b});
                    const int map_channel = ink_channel == o.r ? m.r : ink_channel == o.g ? m.g : m.b;
                    const double want = 255 + (ink_channel - 255) * o.a / 255.0;
                    ASSERT_NEAR(map_channel, want, 3) << x << "," << y << " overlay " << describe(o);
                }
            }
        }
        EXPECT_GT(inked, 10) << ink.name;
    }
}

struct BlitCase {
    std::string name;
    int x, y;  // where the 6x4 source lands on the 10x8 target
};

class Blit : public ::testing::TestWithParam<BlitCase> {};

TEST_P(Blit, CopiesTheOverlappingPixelsOnly) {
    // Every source pixel distinct, so a shifted or transposed copy shows.
    const auto& c = GetParam();
    Surface source(6, 4, Surface::Kind::Opaque);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            source.fill_rect(x, y, 1, 1,
                             {static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(50 * y), 7});
    for (Surface::Kind kind : {Surface::Kind::Opaque, Surface::Kind::PerPixelAlpha}) {
        Surface target(10, 8, kind);
        target.fill({1, 2, 3, 0});
        SurfaceCanvas canvas;
        canvas.blit(target, source, c.x, c.y);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                const int sx = x - c.x, sy = y - c.y;
                const bool covered = sx >= 0 && sx < 6 && sy >= 0 && sy < 4;
                Color want = covered ? source.get_pixel(sx, sy) : Color{1, 2, 3, 0};
                if (kind == Surface::Kind::Opaque) want.a = 255;
                EXPECT_EQ(target.get_pixel(x, y), want) << c.name << " at " << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Blit,
                         ::testing::Values(BlitCase{"inside", 2, 3}, BlitCase{"over_top_left", -2, -1},
                                           BlitCase{"over_bottom_right", 7, 6},
                                           BlitCase{"all_outside", 10, 0},
                                           BlitCase{"far_negative", -100, -100}),
                         [](const auto& info) { return info.param.name; });

TEST(Blit, CompositesByTheRoundedStraightAlphaMix) {
    // Every own alpha against many channel values: the composite is exactly dst + (src - dst) * alpha /
    // 255, rounded, where alpha is the pixel's own alpha (255 on an opaque source) times the surface
    // alpha / 255, rounded.
    auto div255 = [](int v) { return (v + 127) / 255; };
    auto ink = [](int x, int y) {
        return Color{static_cast<std::uint8_t>(y * 4), static_cast<std::uint8_t>(255 - y * 3),
                     static_cast<std::uint8_t>((x * 7 + y) & 255), static_cast<std::uint8_t>(x)};
    };
    auto backdrop = [](int x, int y) {
        return Color{static_cast<std::uint8_t>(255 - y * 4), static_cast<std::uint8_t>(y * 2),
                     static_cast<std::uint8_t>((x * 3) & 255)};
    };
    SurfaceCanvas canvas;
    for (Surface::Kind kind : {Surface::Kind::PerPixelAlpha, Surface::Kind::Opaque}) {
        Surface source(256, 64, kind);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 256; ++x) source.fill_rect(x, y, 1, 1, ink(x, y));
        for (int alpha_mod : {255, 100, 1}) {
            SCOPED_TRACE("surface alpha " + std::to_string(alpha_mod) +
                         (kind == Surface::Kind::Opaque ? ", opaque source" : ""));
            source.set_alpha_mod(static_cast<std::uint8_t>(alpha_mod));
            Surface map(256, 64, Surface::Kind::Opaque);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 256; ++x) map.fill_rect(x, y, 1, 1, backdrop(x, y));
            canvas.blit(map, source, 0, 0);
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 256; ++x) {
                    const Color s = ink(x, y), d = backdrop(x, y);
                    const int a = div255((kind == Surface::Kind::Opaque ? 255 : s.a) * alpha_mod);
                    auto mix = [&](int src, int dst) {
                        return static_cast<std::uint8_t>(div255(src * a + dst * (255 - a)));
                    };
                    const Color want{mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b)};
                    ASSERT_EQ(map.get_pixel(x, y), want)
                        << x << "," << y << ": " << describe(map.get_pixel(x, y)) << " against "
                        << describe(want);
                }
            }
        }
    }
}

TEST(Blit, TranslucentTextLikeSourceBlendsByItsAlpha) {
    Surface text(3, 1, Surface::Kind::PerPixelAlpha);
    text.fill_rect(0, 0, 1, 1, {0, 0, 0, 255});
    text.fill_rect(1, 0, 1, 1, {0, 0, 0, 128});
    Surface target = opaque(3, 1, {255, 255, 255});
    SurfaceCanvas canvas;
    canvas.blit(target, text, 0, 0);
    EXPECT_EQ(target.get_pixel(0, 0), (Color{0, 0, 0}));
    EXPECT_NEAR(target.get_pixel(1, 0).r, 127, 1);
    EXPECT_EQ(target.get_pixel(2, 0), (Color{255, 255, 255}));
}

TEST(Blit, OpaqueSourceWithAlphaModBlends) {
    Surface source = opaque(2, 2, {0, 0, 0});
    source.set_alpha_mod(51);
    Surface target = opaque(2, 2, {255, 255, 255});
    SurfaceCanvas canvas;
    canvas.blit(target, source, 0, 0);
    EXPECT_NEAR(target.get_pixel(1, 1).r, 204, 1);
}

// ---------------------------------------------------------------- rectangles and wide strokes

struct OutlineCase {
    Rect rect;
    int width;
};

class OutlineRect : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(OutlineRect, LiesInsideTheRectangleAtItsWidth) {
    const auto& c = GetParam();
    Surface s = opaque(40, 30);
    SurfaceCanvas canvas;
    canvas.outline_rect(s, c.rect, kInk, c.width);
    const Rect& r = c.rect;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool in_rect = r.contains(x, y);
            const int from_edge = std::min({x - r.x, r.x + r.w - 1 - x, y - r.y, r.y + r.h - 1 - y});
            const bool want = in_rect && from_edge < c.width;
            EXPECT_EQ(s.get_pixel(x, y) == kInk, want) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OutlineRect,
                         ::testing::Values(OutlineCase{{5, 4, 20, 15}, 1}, OutlineCase{{5, 4, 20, 15}, 4},
                                           OutlineCase{{5, 4, 6, 15}, 3},  // fills: no room inside
                                           OutlineCase{{-3, -2, 20, 15}, 2},
                                           OutlineCase{{30, 20, 20, 15}, 2}));

TEST(FillRect, TranslucentBlendsAndClipsToTheSurface) {
    Surface s = opaque(10, 10, {0, 0, 0});
    SurfaceCanvas canvas;
    canvas.fill_rect(s, {-5, 6, 100, 100}, {255, 255, 255, 51});
    EXPECT_EQ(s.get_pixel(0, 5), (Color{0, 0, 0}));
    EXPECT_NEAR(s.get_pixel(9, 9).r, 51, 1);
    EXPECT_NEAR(s.get_pixel(0, 6).g, 51, 1);
}

TEST(WidePolyline, ClosedOutlineOfAWidthCoversTheBorderNotTheInside) {
    for (bool closed : {false, true}) {
        Surface s = opaque(40, 40);
        SurfaceCanvas canvas;
        canvas.wide_polyline(s, {{8, 8}, {32, 8}, {32, 32}, {8, 32}}, kInk, 4, closed);
        EXPECT_EQ(s.get_pixel(20, 8), kInk);
        EXPECT_EQ(s.get_pixel(20, 9), kInk);
        EXPECT_EQ(s.get_pixel(20, 11), kBackground);
        EXPECT_EQ(s.get_pixel(20, 20), kBackground);
        EXPECT_EQ(s.get_pixel(8, 20) == kInk, closed) << "closing side, closed " << closed;
    }
}

TEST(WidePolyline, FarFlungPointsStillDrawTheirVisibleStretch) {
    Surface s = opaque(40, 40);
    SurfaceCanvas canvas;
    canvas.wide_polyline(s, {{-1e9, 20}, {1e9, 20}}, kInk, 3, false);
    EXPECT_EQ(s.get_pixel(0, 20), kInk);
    EXPECT_EQ(s.get_pixel(39, 20), kInk);
    EXPECT_EQ(s.get_pixel(20, 25), kBackground);
}

// ---------------------------------------------------------------- surfaces in a layout of SDL's choosing

class ForeignLayout : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ForeignLayout, ShowsWhatOurOwnLayoutShows) {
    // A window surface may come in a layout we do not write directly; every operation must still land
    // there as it does on our own opaque layout (up to SDL's rounding when it blends).
    auto scene = [](Surface& s) {
        SurfaceCanvas canvas;
        canvas.fill(s, kBackground);
        canvas.fill_polygon(s, {{3, 3}, {40, 6}, {20, 30}}, {100, 155, 100});
        canvas.polyline(s, {{2, 35.3}, {45, 20.8}, {47, 2}}, {0, 0, 0}, false);
        canvas.wide_polyline(s, {{5, 5}, {45, 33}}, {200, 30, 30}, 3, false);
        canvas.disc(s, {30.5, 12.25}, 3.5, {209, 49, 245});
        canvas.fill_rect(s, {10, 25, 20, 8}, {0, 0, 255, 100});
        canvas.outline_rect(s, {0, 0, 48, 36}, {10, 10, 10}, 1);
        Surface text(6, 3, Surface::Kind::PerPixelAlpha);
        text.fill({250, 250, 0, 160});
        canvas.blit(s, text, 38, 28);
    };
    Surface ours(48, 36, Surface::Kind::Opaque);
    scene(ours);
    Surface foreign = Surface::adopt(SDL_CreateRGBSurfaceWithFormat(0, 48, 36, 32, GetParam()));
    ASSERT_EQ(foreign.layout(), Surface::Layout::Other);
    scene(foreign);
    int differing = 0;
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 48; ++x) {
            const Color a = ours.get_pixel(x, y), b = foreign.get_pixel(x, y);
            const int off = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            EXPECT_LE(off, 2) << x << "," << y << ": " << describe(a) << " vs " << describe(b);
            if (off > 0) ++differing;
        }
    }
    EXPECT_LT(differing, 48 * 36 / 4);
}

INSTANTIATE_TEST_SUITE_P(Formats, ForeignLayout,
                         ::testing::Values(SDL_PIXELFORMAT_XBGR8888, SDL_PIXELFORMAT_ABGR8888,
                                           SDL_PIXELFORMAT_RGBA8888));

}  // namespace

// ---------------------------------------------------------------- the fast rasterisers against plain ones

// The straightforward forms of the fill and the 1-pixel line, as they stood before their inner loops
// were tuned: an active-edge list rebuilt and sorted every row, and one blend with divisions per pixel.
// The tuned code in SurfaceCanvas must give these exact pixels, not merely similar ones; every later
// speed-up is checked against them. They draw into a plain pixel buffer laid out as our surfaces are
// (0xAARRGGBB, A unused on an opaque surface) and take the same steps SurfaceCanvas::polyline and
// fill_polygon take (box, clipping, thinning) so whole calls can be compared.
namespace {
namespace reference {

struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

PixelBox touched_pixels(double min_x, double min_y, double max_x, double max_y, double grow, int w, int h) {
    PixelBox box;
    box.x0 = static_cast<int>(std::clamp(std::floor(min_x - grow), 0.0, static_cast<double>(w)));
    box.y0 = static_cast<int>(std::clamp(std::floor(min_y - grow), 0.0, static_cast<double>(h)));
    box.x1 = static_cast<int>(std::clamp(std::ceil(max_x + grow), 0.0, static_cast<double>(w)));
    box.y1 = static_cast<int>(std::clamp(std::ceil(max_y + grow), 0.0, static_cast<double>(h)));
    return box;
}

PixelBox touched_pixels_of_finite(const Polygon& points, double grow, int w, int h) {
    double min_x = std::numeric_limits<double>::infinity(), max_x = -min_x, min_y = min_x, max_y = -min_x;
    for (const Point& p : points) {
        if (!finite(p)) continue;
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    if (min_x > max_x) return {};
    return touched_pixels(min_x, min_y, max_x, max_y, grow, w, h);
}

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
            const double at = edge == 0 ? lo_x : edge == 1 ? hi_x : edge == 2 ? lo_y : hi_y;
            if (edge < 2) {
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

void blend_pixel(std::uint32_t& pixel, Color c, unsigned alpha, bool has_alpha) {
    if (alpha == 0) return;
    const std::uint32_t src = std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    if (alpha >= 255) {
        pixel = has_alpha ? (0xff000000u | src) : ((pixel & 0xff000000u) | src);
        return;
    }
    const unsigned dr = pixel >> 16 & 0xff, dg = pixel >> 8 & 0xff, db = pixel & 0xff;
    if (!has_alpha) {
        const unsigned inv = 255 - alpha;
        const unsigned r = (c.r * alpha + dr * inv + 127) / 255;
        const unsigned g = (c.g * alpha + dg * inv + 127) / 255;
        const unsigned b = (c.b * alpha + db * inv + 127) / 255;
        pixel = (pixel & 0xff000000u) | r << 16 | g << 8 | b;
        return;
    }
    const unsigned da = pixel >> 24;
    const unsigned ws = alpha * 255;
    const unsigned wd = da * (255 - alpha);
    const unsigned den = ws + wd;
    const unsigned r = (c.r * ws + dr * wd + den / 2) / den;
    const unsigned g = (c.g * ws + dg * wd + den / 2) / den;
    const unsigned b = (c.b * ws + db * wd + den / 2) / den;
    const unsigned a = (den + 127) / 255;
    pixel = a << 24 | r << 16 | g << 8 | b;
}

// A w x h buffer of pixels with writes restricted to a box, as the canvas's sinks are.
struct Sink {
    std::vector<std::uint32_t>& pixels;
    int w;
    PixelBox box;
    bool has_alpha;

    void plot(int x, int y, Color c, unsigned coverage) const {
        if (x < box.x0 || y < box.y0 || x >= box.x1 || y >= box.y1 || coverage == 0) return;
        const unsigned alpha = c.a == 255 ? coverage : (c.a * coverage + 127) / 255;
        blend_pixel(pixels[static_cast<std::size_t>(y) * w + x], c, alpha, has_alpha);
    }
};

int floor_int(double v) {
    const int i = static_cast<int>(v);
    return i - (v < i);
}

int ceil_int(double v) {
    const int i = static_cast<int>(v);
    return i + (v > i);
}

std::int64_t round_to_int64(double v) { return static_cast<std::int64_t>(v + (v < 0 ? -0.5 : 0.5)); }

void wu_segment(const Sink& sink, double x0, double y0, double x1, double y1, Color c, bool include_end) {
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
    for (int x = from; x <= to; ++x, y += step) {
        const int yi = static_cast<int>(y >> 16);
        const unsigned below = static_cast<unsigned>(y >> 8) & 0xff;
        if (steep) {
            sink.plot(yi, x, c, 255 - below);
            sink.plot(yi + 1, x, c, below);
        } else {
            sink.plot(x, yi, c, 255 - below);
            sink.plot(x, yi + 1, c, below);
        }
    }
}

void thin_out(const Polygon& points, Polygon& out, bool all_finite) {
    out.clear();
    if (points.empty()) return;
    auto cell = [](double v) {
        if (!(v > -1e9)) return std::numeric_limits<int>::min();
        if (!(v < 1e9)) return std::numeric_limits<int>::max();
        return floor_int(v);
    };
    out.push_back(points[0]);
    const std::size_t last = points.size() - 1;
    for (std::size_t i = 1; i < last; ++i) {
        const Point &p = points[i], &q = points[i - 1];
        bool keep = cell(p.x) != cell(q.x) || cell(p.y) != cell(q.y);
        if (!all_finite) keep = keep || !finite(p) || !finite(q);
        if (keep) out.push_back(p);
    }
    if (last > 0) out.push_back(points[last]);
}

void polyline(std::vector<std::uint32_t>& pixels, int w, int h, bool has_alpha, const Polygon& points,
              Color c, bool closed) {
    if (points.size() < 2 || c.a == 0) return;
    PixelBox box{0, 0, w, h};
    if (has_alpha) {
        box = touched_pixels_of_finite(points, 2, w, h);
        if (box.empty()) return;
    }
    Polygon thinned;
    thin_out(points, thinned, false);
    const Sink sink{pixels, w, box, has_alpha};
    const std::size_t n = thinned.size();
    const std::size_t segments = closed ? n : n - 1;
    constexpr double kMargin = 2;
    for (std::size_t i = 0; i < segments; ++i) {
        Point a = thinned[i];
        Point b = thinned[i + 1 < n ? i + 1 : 0];
        if (!finite(a) || !finite(b)) continue;
        if (!clip_segment(a, b, -kMargin, -kMargin, w + kMargin, h + kMargin)) continue;
        wu_segment(sink, a.x - 0.5, a.y - 0.5, b.x - 0.5, b.y - 0.5, c, i + 1 == segments && !closed);
    }
}

void fill_polygon(std::vector<std::uint32_t>& pixels, int w, int h, bool has_alpha, const Polygon& points,
                  Color c) {
    if (points.size() < 3 || c.a == 0) return;
    if (!std::all_of(points.begin(), points.end(), finite)) return;
    double min_x = points[0].x, max_x = min_x, min_y = points[0].y, max_y = min_y;
    for (const Point& p : points) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    const PixelBox box = touched_pixels(min_x, min_y, max_x, max_y, 1, w, h);
    if (box.empty()) return;
    Polygon ring = points;
    constexpr double kSafe = 1 << 22;
    if (std::any_of(points.begin(), points.end(),
                    [&](const Point& p) { return std::abs(p.x) >= kSafe || std::abs(p.y) >= kSafe; })) {
        ring = clip_ring(points, -1, -1, w + 1, h + 1);
        if (ring.size() < 3 || !std::all_of(ring.begin(), ring.end(), finite)) return;
        for (Point& p : ring) {
            p.x = std::clamp(p.x, -1.0, w + 1.0);
            p.y = std::clamp(p.y, -1.0, h + 1.0);
        }
    }
    Polygon thinned;
    thin_out(ring, thinned, true);
    if (thinned.size() < 3) return;
    // Every row: the crossings of the edges spanning its centre, sorted; the pixels whose centre lies
    // in [left, right) of each pair are filled.
    auto first_centre = [](double v, int lo, int hi) {
        return std::clamp(ceil_int(std::clamp(v - 0.5, lo - 1.0, hi + 1.0)), lo, hi);
    };
    const std::size_t n = thinned.size();
    for (int row = box.y0; row < box.y1; ++row) {
        std::vector<double> crossings;
        for (std::size_t i = 0; i < n; ++i) {
            Point a = thinned[i], b = thinned[(i + 1) % n];
            if (a.y == b.y) continue;
            if (a.y > b.y) std::swap(a, b);
            const int row0 = first_centre(a.y, box.y0, box.y1), row1 = first_centre(b.y, box.y0, box.y1);
            if (row < row0 || row >= row1) continue;
            crossings.push_back(a.x + (row + 0.5 - a.y) * ((b.x - a.x) / (b.y - a.y)));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const int from = first_centre(crossings[k], box.x0, box.x1);
            const int to = first_centre(crossings[k + 1], box.x0, box.x1);
            for (int x = from; x < to; ++x) {
                std::uint32_t& pixel = pixels[static_cast<std::size_t>(row) * w + x];
                // Opaque ink is written whole, spare byte included.
                if (c.a == 255)
                    pixel = 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
                else
                    blend_pixel(pixel, c, c.a, has_alpha);
            }
        }
    }
}

}  // namespace reference
}  // namespace

namespace {

struct Shape {
    Polygon points;
    Color color;
    bool fill = false;    // a filled ring, else a 1-pixel polyline
    bool closed = false;  // polylines only
    // A filled ring only: drawn as a country is, fill_and_outline with this ink for its open border.
    std::optional<Color> outline = std::nullopt;
};

std::vector<std::uint32_t> raw_pixels(const Surface& s) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(s.width()) * s.height());
    for (int y = 0; y < s.height(); ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * s.width(), s.pixels() + y * s.pitch(),
                    static_cast<std::size_t>(s.width()) * 4);
    return out;
}

// Draws the shapes one after another with SurfaceCanvas and with the reference on the same starting
// pixels (noise, alpha included, so every blend path meets every kind of destination) and fails at the
// first shape after which any pixel differs in any of its 32 bits.
void expect_same_as_reference(int w, int h, Surface::Kind kind, const std::vector<Shape>& shapes,
                              std::uint32_t seed) {
    Surface s(w, h, kind);
    const bool has_alpha = kind == Surface::Kind::PerPixelAlpha;
    std::mt19937 noise(seed);
    std::uint8_t* pixels = s.pixels();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + y * s.pitch());
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = noise();
            // Many fully transparent and fully opaque pixels, as an overlay holds.
            if (has_alpha && (p & 3) == 0) p &= 0x00ffffffu;
            if (has_alpha && (p & 3) == 1) p |= 0xff000000u;
            row[x] = p;
        }
    }
    std::vector<std::uint32_t> want = raw_pixels(s);
    SurfaceCanvas canvas;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& shape = shapes[i];
        if (shape.fill && shape.outline) {
            canvas.fill_and_outline(s, shape.points, shape.color, *shape.outline);
            reference::fill_polygon(want, w, h, has_alpha, shape.points, shape.color);
            reference::polyline(want, w, h, has_alpha, shape.points, *shape.outline, false);
        } else if (shape.fill) {
            canvas.fill_polygon(s, shape.points, shape.color);
            reference::fill_polygon(want, w, h, has_alpha, shape.points, shape.color);
        } else {
            canvas.polyline(s, shape.points, shape.color, shape.closed);
            reference::polyline(want, w, h, has_alpha, shape.points, shape.color, shape.closed);
        }
        const std::vector<std::uint32_t> got = raw_pixels(s);
        for (std::size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k], want[k]) << "shape " << i << " (" << shape.points.size() << " points, "
                                       << (shape.fill ? "fill" : "line") << ", colour "
                                       << describe(shape.color) << ") pixel " << k % w << "," << k / w;
        }
    }
}

class SameAsReference : public ::testing::TestWithParam<Surface::Kind> {};

TEST_P(SameAsReference, RandomPolylines) {
    std::mt19937 rng(11);
    for (auto [w, h] : {std::pair{61, 47}, std::pair{203, 97}}) {
        std::vector<Shape> shapes;
        for (int i = 0; i < 150; ++i) {
            Shape line{{}, random_color(rng), false, rng() % 3 == 0};
            const int n = std::uniform_int_distribution<int>(2, 40)(rng);
            const bool wander = rng() % 2;  // a river's short steps, or jumps across the surface
            Point p{awkward_coordinate(rng, w), awkward_coordinate(rng, h)};
            for (int k = 0; k < n; ++k) {
                line.points.push_back(p);
                if (wander) {
                    std::uniform_real_distribution<double> step(-3, 3);
                    p = {p.x + step(rng), p.y + step(rng)};
                    if (rng() % 4 == 0) p = {std::round(p.x) + 0.5, std::round(p.y)};
                } else {
                    p = {awkward_coordinate(rng, w), awkward_coordinate(rng, h)};
                }
            }
            shapes.push_back(std::move(line));
        }
        expect_same_as_reference(w, h, GetParam(), shapes, 5);
    }
}

TEST_P(SameAsReference, LinesInEveryOctantAndAlongTheBorder) {
    constexpr int w = 64, h = 48;
    // Opaque black, the map's outline ink, has a blend of its own in the rasteriser.
    const Color colors[] = {{10, 20, 30}, {250, 128, 3, 77}, {0, 255, 0, 1}, {255, 255, 255, 254}, {0, 0, 0}};
    constexpr int kInks = 5;
    std::vector<Shape> shapes;
    int k = 0;
    // A star through a fractional centre, both ways round each ray, at angles that hit the diagonals
    // and the axes exactly as well as in between.
    for (int step = 0; step < 48; ++step) {
        const double angle = step * std::numbers::pi / 24 + (step % 3 == 2 ? 0.013 : 0);
        const Point c{31.7, 23.2}, end{c.x + 40 * std::cos(angle), c.y + 40 * std::sin(angle)};
        shapes.push_back({{c, end}, colors[k++ % kInks], false, false});
        shapes.push_back({{end, c}, colors[k++ % kInks], false, false});
    }
    const double W = w, H = h;
    for (double d : {-2.5, -2.0, -1.0, -0.5, 0.0, 0.25, 0.5, 1.0, 1.5}) {
        shapes.push_back({{{-10, d}, {W + 10, d}}, colors[k++ % kInks], false, false});
        shapes.push_back({{{W + 3, H - d}, {-3, H - d}}, colors[k++ % kInks], false, false});
        shapes.push_back({{{d, -10}, {d, H + 10}}, colors[k++ % kInks], false, false});
        shapes.push_back({{{W - d, H + 4}, {W - d, -4}}, colors[k++ % kInks], false, false});
        shapes.push_back({{{d, d}, {W - d, d}, {W - d, H - d}, {d, H - d}}, colors[k++ % kInks], false, true});
    }
    // Diagonals corner to corner and just off them, a zero-length segment, a black zigzag across the
    // surface, a closed triangle.
    shapes.push_back({{{0, 0}, {W, H}}, colors[0], false, false});
    shapes.push_back({{{W, 0}, {0, H}}, colors[1], false, false});
    shapes.push_back({{{-0.5, -0.5}, {H - 0.5, H - 0.5}}, colors[2], false, false});
    shapes.push_back({{{20.5, 20.5}, {20.5, 20.5}}, colors[0], false, false});
    shapes.push_back({{{20.5, 20.5}, {20.5, 20.5}}, colors[0], false, true});
    shapes.push_back({{{2.3, 44.1}, {61.2, 3.7}, {60.8, 40.2}, {1.1, 2.9}}, colors[4], false, false});
    shapes.push_back({{{5.5, 5.5}, {40.5, 9.5}, {12.5, 30.5}}, colors[3], false, true});
    expect_same_as_reference(w, h, GetParam(), shapes, 6);
}

TEST_P(SameAsReference, LinesWithFarOffAndNonFinitePoints) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const std::vector<Polygon> lines = {
        {{-1e9, 20.3}, {1e9, 24.1}},
        {{30.2, -1e300}, {31.9, 1e300}},
        {{-1e308, -1e308}, {1e308, 1e308}},
        {{5, 5}, {inf, 10}, {40, 30}, {50, 2}},
        {{5, 40}, {nan, nan}, {20, 3}, {58, 44}, {-inf, -inf}},
        {{3e7, 3e7}, {-3e7, -2.9e7}, {12.5, 30.5}},
        {{-50.3, 20}, {100.7, 21}, {100.7, 30}, {-50.3, 33}},
        {{1e9, 1e9}, {1e9 + 1, 1e9}},
    };
    std::vector<Shape> shapes;
    std::mt19937 rng(3);
    for (const Polygon& line : lines)
        for (bool closed : {false, true}) shapes.push_back({line, random_color(rng), false, closed});
    expect_same_as_reference(60, 45, GetParam(), shapes, 7);
}

TEST_P(SameAsReference, RandomRingsWithManyCrossings) {
    std::mt19937 rng(21);
    for (auto [w, h] : {std::pair{61, 47}, std::pair{211, 89}}) {
        std::vector<Shape> shapes;
        for (int i = 0; i < 120; ++i) {
            Shape ring{{}, random_color(rng), true, false};
            const int n = std::uniform_int_distribution<int>(3, i % 4 == 0 ? 200 : 25)(rng);
            const int style = i % 3;
            for (int k = 0; k < n; ++k) {
                if (style == 0) {
                    // Self-crossing scribble: dozens of crossings per row.
                    ring.points.push_back({awkward_coordinate(rng, w), awkward_coordinate(rng, h)});
                } else if (style == 1) {
                    // Rectilinear staircase: horizontal edges and vertices on pixel centres and corners.
                    const Point last =
                        ring.points.empty() ? Point{awkward_coordinate(rng, w), 10} : ring.points.back();
                    ring.points.push_back(k % 2 ? Point{last.x, awkward_coordinate(rng, h)}
                                                : Point{awkward_coordinate(rng, w), last.y});
                } else {
                    // A star-shaped blob like a coastline, with many vertices per pixel at places.
                    const double angle = 2 * std::numbers::pi * k / n;
                    const double r = std::uniform_real_distribution<double>(0.3, 1.0)(rng) * w / 2;
                    ring.points.push_back({w / 2.0 + r * std::cos(angle), h / 2.0 + r * std::sin(angle)});
                }
            }
            if (i % 3 == 1) ring.outline = random_color(rng);
            shapes.push_back(std::move(ring));
        }
        expect_same_as_reference(w, h, GetParam(), shapes, 8);
    }
}

TEST_P(SameAsReference, RingsWithHorizontalEdgesFarCornersAndTouchingEdges) {
    const Color ink{40, 90, 160}, glass{200, 10, 90, 100};
    const std::vector<Polygon> rings = {
        // Edges and vertices exactly on pixel centres, and on pixel corners.
        {{4.5, 4.5}, {30.5, 4.5}, {30.5, 20.5}, {4.5, 20.5}},
        {{4, 4}, {30, 4}, {30, 20}, {4, 20}},
        {{10.5, 2.5}, {20.5, 12.5}, {10.5, 22.5}, {0.5, 12.5}},
        // Two squares sharing an edge, a bow tie, a ring that doubles back on itself.
        {{5, 5}, {25, 5}, {25, 25}, {45, 25}, {45, 5}, {25, 5}, {25, 25}, {5, 25}},
        {{2.5, 2.5}, {40.5, 30.5}, {40.5, 2.5}, {2.5, 30.5}},
        {{3, 10.5}, {50, 10.5}, {50, 11.5}, {3, 11.5}, {3, 10.5}, {50, 10.5}, {50, 30}, {3, 30}},
        // Corners far off the surface: the coordinates are cut before the scanlines.
        {{-1e9, -1e9}, {1e9, 12.5}, {-1e9, 1e9}},
        {{-5e6, 20}, {30, -5e6}, {5e6, 25}, {30, 5e6}},
        {{1e300, 1e300}, {-1e300, 3}, {20, 40}},
        {{-3.7, -2.2}, {70.1, -1.5}, {66.6, 50.2}, {-8, 48.9}},
        // Slivers thinner than a pixel, on and off centres.
        {{0, 10.5}, {60, 10.5}, {60, 10.5 + 1e-9}},
        {{0, 10.2}, {60, 10.7}, {0, 10.8}},
        {{12.5, 0}, {12.5 + 1e-6, 45}, {12.5, 45}},
    };
    std::vector<Shape> shapes;
    for (const Polygon& ring : rings) {
        shapes.push_back({ring, ink, true, false});
        shapes.push_back({ring, glass, true, false});
        // As a country: its border in black, then in a translucent ink.
        shapes.push_back({ring, ink, true, false, Color{0, 0, 0}});
        shapes.push_back({ring, glass, true, false, Color{250, 240, 10, 90}});
    }
    // A country whose points hold NaN or too few for a fill: the fill draws nothing, the border still
    // runs where the polyline would.
    shapes.push_back({{{5, 5}, {std::nan(""), 9}, {30, 30}, {40, 7}}, ink, true, false, Color{0, 0, 0}});
    shapes.push_back({{{5, 40}, {50, 3}}, ink, true, false, Color{0, 0, 0}});
    expect_same_as_reference(60, 45, GetParam(), shapes, 9);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SameAsReference,
                         ::testing::Values(Surface::Kind::Opaque, Surface::Kind::PerPixelAlpha),
                         [](const ::testing::TestParamInfo<Surface::Kind>& info) {
                             return std::string(info.param == Surface::Kind::Opaque ? "Xrgb32" : "Argb32");
                         });

}  // namespace
