#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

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
