/*
 * Pins down the pixel behaviour of Surface: filling, blitting, alpha, raw access, moving, PNG
 * files and the record of which pixels may have been written. Tests draw on a small surface and
 * read it back with get_pixel, comparing exactly where pixels are copied and within a tolerance
 * where blending or premultiplying rounds. The dirty-box test runs a chain of steps on one
 * surface, so an expected box can depend on the steps before it. The PNG tests write into a
 * directory that their fixture makes and removes.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Surface.h"

namespace fs = std::filesystem;

namespace {

::testing::AssertionResult near_colour(Color got, Color want, int tolerance) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a)) {
        return ::testing::AssertionFailure() << "got (" << +got.r << ", " << +got.g << ", " << +got.b << ", "
                                             << +got.a << "), want (" << +want.r << ", " << +want.g << ", "
                                             << +want.b << ", " << +want.a << ") within " << tolerance;
    }
    return ::testing::AssertionSuccess();
}

// Expected result of laying src over dst at an alpha of 0 to 255, rounded to nearest: blend(0,
// 100, 100) is 39.2, so 39. The alpha parameter is an int, so a fractional alpha from a caller
// loses its fraction on the way in.
std::uint8_t blend(int dst, int src, int alpha) {
    return static_cast<std::uint8_t>(std::lround(dst + (src - dst) * alpha / 255.0));
}

TEST(Surface, FillSetsEveryPixelAndRectStaysInside) {
    Surface s(7, 5, Surface::Kind::Opaque);
    s.fill({10, 20, 30});
    s.fill_rect(5, 3, 10, 10, {200, 100, 50});  // reaches past the right and bottom edges
    s.fill_rect(-3, -3, 4, 4, {1, 2, 3});       // starts above and left of the surface
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // After clipping, the first rectangle keeps x 5..6, y 3..4 and the second, which spans
            // -3..0 both ways, keeps just pixel (0, 0).
            Color want = x >= 5 && y >= 3 ? Color{200, 100, 50}
                         : x < 1 && y < 1 ? Color{1, 2, 3}
                                          : Color{10, 20, 30};
            EXPECT_EQ(s.get_pixel(x, y), want) << "at " << x << ", " << y;
        }
    }
}

TEST(Surface, RawPixelsAreNativeWordsAarrggbb) {
    Surface opaque(3, 2, Surface::Kind::Opaque);
    Surface alpha(3, 2, Surface::Kind::PerPixelAlpha);
    EXPECT_EQ(opaque.layout(), Surface::Layout::Xrgb32);
    EXPECT_EQ(alpha.layout(), Surface::Layout::Argb32);
    opaque.fill({0x12, 0x34, 0x56});
    alpha.fill({0x12, 0x34, 0x56, 0x78});
    for (Surface* s : {&opaque, &alpha}) {
        ASSERT_GE(s->pitch(), 3 * 4);
        // Copying through memcpy avoids an aliasing cast. The value is compared as a native word,
        // so the check doesn't depend on byte order.
        std::uint32_t word;
        std::memcpy(&word, s->pixels() + s->pitch() + 2 * 4, 4);  // pixel (2, 1)
        EXPECT_EQ(word & 0x00ffffffu, 0x123456u);
        if (s->kind() == Surface::Kind::PerPixelAlpha) {
            EXPECT_EQ(word >> 24, 0x78u);
        }
    }
    // A write through the raw pointer is what the next read sees.
    std::uint32_t word = 0xff00ff00u;
    std::memcpy(alpha.pixels(), &word, 4);
    EXPECT_EQ(alpha.get_pixel(0, 0), (Color{0, 255, 0, 255}));
}

TEST(Surface, FreshAlphaSurfaceIsTransparentAndFillingClearsIt) {
    Surface s(4, 4, Surface::Kind::PerPixelAlpha);
    EXPECT_EQ(s.get_pixel(3, 3).a, 0);
    s.fill({255, 0, 0, 255});
    // A transparent fill has to overwrite; if it blended, alpha 0 would leave the red in place.
    s.fill({0, 0, 0, 0});
    EXPECT_EQ(s.get_pixel(1, 2), (Color{0, 0, 0, 0}));
}

struct OverlayCase {
    Color dst;
    Color src;  // src.a is the overlay pixel's own alpha
};
void PrintTo(const OverlayCase& c, std::ostream* os) {
    *os << "(" << +c.src.r << ", " << +c.src.g << ", " << +c.src.b << ", alpha " << +c.src.a << ") over ("
        << +c.dst.r << ", " << +c.dst.g << ", " << +c.dst.b << ")";
}

class OverlayBlitTest : public ::testing::TestWithParam<OverlayCase> {};

// The quiz draws highlights on a per-pixel-alpha overlay shown at whole-surface alpha 100.
TEST_P(OverlayBlitTest, BlendsByPixelAlphaTimesSurfaceAlpha) {
    const auto [dst_colour, src_colour] = GetParam();
    Surface map(6, 6, Surface::Kind::Opaque);
    map.fill(dst_colour);
    Surface overlay(6, 6, Surface::Kind::PerPixelAlpha);
    overlay.set_alpha_mod(100);
    EXPECT_EQ(overlay.alpha_mod(), 100);
    overlay.fill({0, 0, 0, 0});
    overlay.fill_rect(1, 1, 2, 2, src_colour);
    map.blit(overlay, 0, 0);

    // The two alphas multiply. For source alpha 128 this gives 100 * 128 / 255 = 50.2, which blend
    // takes as 50; black over a red channel of 120 then gives 120 - 120 * 50 / 255 = 96.47,
    // rounded to 96.
    const double alpha = 100.0 * src_colour.a / 255.0;
    const Color want{blend(dst_colour.r, src_colour.r, alpha), blend(dst_colour.g, src_colour.g, alpha),
                     blend(dst_colour.b, src_colour.b, alpha), 255};
    EXPECT_TRUE(near_colour(map.get_pixel(1, 1), want, 2));
    EXPECT_TRUE(near_colour(map.get_pixel(2, 2), want, 2));
    // Where the overlay is transparent the map shows unchanged.
    EXPECT_EQ(map.get_pixel(0, 0), dst_colour);
    EXPECT_EQ(map.get_pixel(5, 5), dst_colour);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayBlitTest,
                         ::testing::Values(OverlayCase{{0, 0, 255}, {200, 0, 0, 255}},
                                           OverlayCase{{255, 255, 255}, {50, 200, 50, 255}},
                                           OverlayCase{{0, 0, 0}, {255, 255, 255, 255}},
                                           OverlayCase{{120, 100, 100}, {0, 0, 0, 128}},
                                           OverlayCase{{30, 60, 90}, {90, 60, 30, 0}}));

TEST(Surface, OpaqueBlitCopiesAndClipsAtEdges) {
    Surface dst(5, 5, Surface::Kind::Opaque);
    dst.fill({255, 255, 255});
    Surface src(3, 3, Surface::Kind::Opaque);
    src.fill({10, 20, 30});
    dst.blit(src, -1, 3);  // covers x 0..1, y 3..4
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            Color want = x <= 1 && y >= 3 ? Color{10, 20, 30} : Color{255, 255, 255};
            EXPECT_EQ(dst.get_pixel(x, y), want) << "at " << x << ", " << y;
        }
    }
}

TEST(Surface, OpaqueSourceWithSurfaceAlphaBlends) {
    Surface dst(2, 2, Surface::Kind::Opaque);
    dst.fill({0, 0, 0});
    Surface src(2, 2, Surface::Kind::Opaque);
    src.fill({255, 100, 0});
    src.set_alpha_mod(100);
    dst.blit(src, 0, 0);
    EXPECT_TRUE(near_colour(dst.get_pixel(1, 1), {blend(0, 255, 100), blend(0, 100, 100), 0, 255}, 2));
    // Back at full alpha it is copied again.
    src.set_alpha_mod(255);
    dst.blit(src, 0, 0);
    EXPECT_EQ(dst.get_pixel(0, 0), (Color{255, 100, 0}));
}

TEST(Surface, GetPixelOutsideThrows) {
    Surface s(3, 2, Surface::Kind::Opaque);
    // Each point lies one step beyond a different edge, so x == width and y == height count as
    // outside.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {3, 0}, {0, 2}}) {
        EXPECT_THROW(s.get_pixel(x, y), std::out_of_range) << x << ", " << y;
    }
}

TEST(Surface, ZeroSizedSurfaceIsUsable) {
    Surface empty(0, 12, Surface::Kind::PerPixelAlpha);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 12);
    Surface dst(4, 4, Surface::Kind::Opaque);
    dst.fill({9, 9, 9});
    dst.blit(empty, 1, 1);
    EXPECT_EQ(dst.get_pixel(1, 1), (Color{9, 9, 9}));
    EXPECT_THROW(Surface(-1, 3, Surface::Kind::Opaque), std::runtime_error);
}

TEST(Surface, MoveTransfersPixels) {
    Surface a(3, 3, Surface::Kind::Opaque);
    a.fill({1, 2, 3});
    Surface b = std::move(a);
    EXPECT_EQ(a.width(), 0);  // NOLINT(bugprone-use-after-move): a moved-from surface is empty
    EXPECT_EQ(b.get_pixel(2, 2), (Color{1, 2, 3}));
    Surface c(1, 1, Surface::Kind::PerPixelAlpha);
    c = std::move(b);
    EXPECT_EQ(c.width(), 3);
    EXPECT_EQ(c.kind(), Surface::Kind::Opaque);
    EXPECT_EQ(c.get_pixel(0, 0), (Color{1, 2, 3}));
}

// Every pixel of `s` outside `box` is (0, 0, 0, 0).
::testing::AssertionResult clear_outside(const Surface& s, const Rect& box) {
    // Stops at the first stray pixel and names it. An empty box contains no point, so passing one
    // checks the whole surface.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (!box.contains(x, y) && s.get_pixel(x, y) != Color{0, 0, 0, 0})
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is drawn outside the box";
    return ::testing::AssertionSuccess();
}

std::string describe(const Rect& r) {
    return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + "}";
}

TEST(Surface, DirtyBoxHoldsEverythingThatMayHaveBeenWritten) {
    // Clearing an overlay clears only its dirty box and compositing it visits only the box, so a write
    // the box misses would stay on screen for good. Each step names the box it must leave; after each,
    // every pixel outside the box must be clear, and clearing must clear every pixel.
    struct Step {
        const char* what;
        void (*act)(Surface&);
        Rect box;
    };
    const Rect whole{0, 0, 8, 6};
    // The steps run in order on one surface, so inserting, removing or reordering one can change
    // the boxes expected after it, up to the next clear.
    const std::vector<Step> steps = {
        {"cleared",
         [](Surface& s) {
             s.fill({0, 0, 0, 0});
         },
         {}},
        {"a rectangle filled",
         [](Surface& s) {
             s.fill_rect(1, 2, 2, 1, {200, 0, 0, 255});
         },
         {1, 2, 2, 1}},
        {"another, reaching past the right edge",
         [](Surface& s) {
             // Clipped, this covers x 6..7, y 0..1. Joined with the earlier x 1..2, y 2 it spans x
             // 1..7, y 0..2, which is {1, 0, 7, 3}: a single bounding box that also takes in
             // pixels nobody drew.
             s.fill_rect(6, 0, 5, 2, {0, 200, 0, 120});
         },
         {1, 0, 7, 3}},
        {"reading pixels and alpha set",
         [](Surface& s) {
             (void)static_cast<const Surface&>(s).pixels();
             (void)s.get_pixel(1, 1);
             // Const pixels(), get_pixel and the alpha setting change no pixel, so the box must
             // not grow.
             s.set_alpha_mod(100);
         },
         {1, 0, 7, 3}},
        {"cleared again",
         [](Surface& s) {
             s.fill({0, 0, 0, 0});
         },
         {}},
        {"a rectangle entirely off the surface",
         [](Surface& s) {
             s.fill_rect(-5, 2, 5, 3, {9, 9, 9, 255});
         },
         {}},
        {"asked for writable pixels",
         [](Surface& s) {
             // Writable pixels() can't know where the caller will write, so the whole surface has
             // to count as dirty, even though just (7, 5) is touched here.
             auto* row = reinterpret_cast<std::uint32_t*>(s.pixels() + 5 * s.pitch());
             row[7] = 0xff102030u;
         },
         whole},
        {"cleared before a promised write",
         [](Surface& s) {
             s.fill({0, 0, 0, 0});
         },
         {}},
        {"pixels for a rectangle",
         [](Surface& s) {
             // The rectangle is the caller's promise to write nowhere else, and the box takes it
             // whole. The pointer still starts at pixel (0, 0), not at the rectangle's corner: row
             // 4, column 5 lies inside x 4..5, y 3..4.
             auto* row = reinterpret_cast<std::uint32_t*>(s.pixels(Rect{4, 3, 2, 2}) + 4 * s.pitch());
             row[5] = 0x80405060u;
         },
         {4, 3, 2, 2}},
        {"filled with black at alpha 1",
         [](Surface& s) {
             // Black but not clear: with alpha 1 the pixels differ from (0, 0, 0, 0), so this must
             // not be treated like a clearing fill.
             s.fill({0, 0, 0, 1});
         },
         whole},
        {"cleared before blits",
         [](Surface& s) {
             s.fill({0, 0, 0, 0});
         },
         {}},
        {"a clear overlay blitted onto it",
         [](Surface& s) {
             // The source's own box is empty, so the blit has nothing to bring over and must not
             // mark the 3 by 3 area.
             Surface empty(3, 3, Surface::Kind::PerPixelAlpha);
             s.blit(empty, 1, 1);
         },
         {}},
        {"an overlay with one pixel drawn blitted onto it, cut at the top",
         [](Surface& s) {
             Surface dot(3, 3, Surface::Kind::PerPixelAlpha);
             dot.fill_rect(1, 2, 1, 1, {250, 250, 0, 255});
             // The source's dirty box, not its full size, is moved and clipped: its pixel (1, 2)
             // lands at (1 + 4, 2 - 2) = (5, 0). Counting the whole source would give {4, 0, 3,
             // 1}.
             s.blit(dot, 4, -2);
         },
         {5, 0, 1, 1}},
        {"an opaque surface blitted over the bottom-left corner",
         [](Surface& s) {
             Surface block(3, 3, Surface::Kind::Opaque);
             block.fill({1, 2, 3});
             // An opaque source counts in full. Clipped, it covers x 0..1, y 4..5; joined with the
             // pixel at (5, 0) that gives x 0..5, y 0..5.
             s.blit(block, -1, 4);
         },
         {0, 0, 6, 6}},
    };
    Surface s(8, 6, Surface::Kind::PerPixelAlpha);
    EXPECT_TRUE(s.known_clear()) << "a fresh overlay is transparent";
    for (const Step& step : steps) {
        step.act(s);
        EXPECT_EQ(s.dirty_box(), step.box) << step.what << ": " << describe(s.dirty_box());
        EXPECT_EQ(s.known_clear(), step.box.w == 0) << step.what;
        EXPECT_TRUE(clear_outside(s, s.dirty_box())) << step.what;
    }
    s.fill({0, 0, 0, 0});
    EXPECT_TRUE(clear_outside(s, {})) << "clearing the box cleared everything";

    // An opaque surface shows all its pixels, whatever their colour.
    Surface opaque(4, 4, Surface::Kind::Opaque);
    opaque.fill({0, 0, 0, 0});
    EXPECT_EQ(opaque.dirty_box(), (Rect{0, 0, 4, 4}));
    EXPECT_FALSE(opaque.known_clear());
    // Pixels SDL made are unknown: a view or an adopted surface may show anything.
    Surface adopted = Surface::adopt(SDL_CreateRGBSurfaceWithFormat(0, 5, 2, 32, SDL_PIXELFORMAT_ARGB8888));
    EXPECT_EQ(adopted.dirty_box(), (Rect{0, 0, 5, 2}));
}

TEST(Surface, MovingCarriesTheDirtyBox) {
    Surface drawn(6, 6, Surface::Kind::PerPixelAlpha);
    drawn.fill_rect(2, 3, 2, 2, {10, 20, 30, 255});
    Surface moved = std::move(drawn);
    EXPECT_EQ(moved.dirty_box(), (Rect{2, 3, 2, 2}));
    EXPECT_TRUE(drawn.known_clear());  // NOLINT(bugprone-use-after-move): moved-from holds no pixels
    Surface other(6, 6, Surface::Kind::PerPixelAlpha);
    other = std::move(moved);
    EXPECT_EQ(other.dirty_box(), (Rect{2, 3, 2, 2}));
    // Clearing relies on the box that came with the move. Had it been lost, pixel (3, 4), the far
    // corner of the rectangle, could keep its colour.
    other.fill({0, 0, 0, 0});
    EXPECT_EQ(other.get_pixel(3, 4), (Color{0, 0, 0, 0}));
}

struct OutsideCase {
    std::string name;
    int width, height;
    Rect covered;
    std::vector<Rect> parts;
};

class SurfaceOutside : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(SurfaceOutside, GivesEveryPixelNotCoveredExactlyOnce) {
    const OutsideCase& c = GetParam();
    const Surface s(c.width, c.height, Surface::Kind::Opaque);
    const std::vector<Rect> parts = s.outside(c.covered);
    EXPECT_EQ(parts, c.parts);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const auto holding =
                std::count_if(parts.begin(), parts.end(), [&](const Rect& r) { return r.contains(x, y); });
            // A pixel must be in the covered area or in exactly one part. An overlap gives 2 and a
            // gap 0, so this also catches a mistake in the hand-written list that the comparison
            // above would accept.
            EXPECT_EQ(holding + (c.covered.contains(x, y) ? 1 : 0), 1) << x << ", " << y;
        }
    }
}

// Parts come in a fixed order: a full-width strip above, the pieces left and right, a full-width
// strip below, with empty ones left out. For "inside", covering x 2..6, y 3..4 of a 10 by 8
// surface leaves 3 rows above, 2 columns left, 3 columns right and 3 rows below. A covered area
// that is empty or misses the surface yields the whole surface as one part. In "far_off" the right
// edge comes to 2100000000, still below the 32-bit int limit of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceOutside,
    ::testing::Values(
        OutsideCase{
            "inside", 10, 8, {2, 3, 5, 2}, {{0, 0, 10, 3}, {0, 3, 2, 2}, {7, 3, 3, 2}, {0, 5, 10, 3}}},
        // Test mode's map: shifted left and down by a window-sized surface.
        OutsideCase{"shifted_left_and_down", 19, 10, {-4, 1, 19, 10}, {{0, 0, 19, 1}, {15, 1, 4, 9}}},
        // The term creator's map below its bar.
        OutsideCase{"below_a_bar", 19, 10, {0, 7, 19, 10}, {{0, 0, 19, 7}}},
        // A window grown before the map surface followed it.
        OutsideCase{
            "smaller_than_the_surface", 12, 9, {0, 2, 10, 6}, {{0, 0, 12, 2}, {10, 2, 2, 6}, {0, 8, 12, 1}}},
        OutsideCase{"covering_all", 6, 4, {-1, -1, 9, 9}, {}},
        // A window narrower than the map's shift shows none of it.
        OutsideCase{"missing_it", 3, 2, {-4, 1, 3, 2}, {{0, 0, 3, 2}}},
        OutsideCase{"empty", 3, 2, {1, 1, 0, 5}, {{0, 0, 3, 2}}},
        OutsideCase{"far_off", 3, 2, {2000000000, -2000000000, 100000000, 2000000000}, {{0, 0, 3, 2}}}),
    [](const auto& info) { return info.param.name; });

// Gives each test a fresh directory. The process id and test name go into its path so that test
// processes running at the same time don't share files.
class SurfacePngTest : public ::testing::Test {
 protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gg_png_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// A pattern in which every pixel differs, so a swapped channel, a flipped row or a wrong pitch shows.
void paint_pattern(Surface& s, bool with_alpha) {
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            // On the 5 by 4 surfaces used here v peaks at 4 * 37 + 3 * 11 = 181, so the cast loses
            // nothing, and as the row part stays below 37 no two pixels get the same v.
            auto v = static_cast<std::uint8_t>(x * 37 + y * 11);
            Color c{v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(x * 50), 255};
            if (with_alpha) c.a = static_cast<std::uint8_t>(x == 0 ? 0 : 55 + y * 40);
            // Premultiplying by alpha 0 wipes out the colour, so a transparent pixel must be all
            // zero to come back unchanged.
            if (with_alpha && c.a == 0) c = {0, 0, 0, 0};
            s.fill_rect(x, y, 1, 1, c);
        }
    }
}

TEST_F(SurfacePngTest, OpaqueRoundTripIsExact) {
    Surface s(5, 4, Surface::Kind::Opaque);
    paint_pattern(s, false);
    s.save_png(dir / "shot.png");
    Surface back = Surface::load_png(dir / "shot.png");
    ASSERT_EQ(back.width(), 5);
    ASSERT_EQ(back.height(), 4);
    EXPECT_EQ(back.kind(), Surface::Kind::Opaque);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(back.get_pixel(x, y), s.get_pixel(x, y)) << x << ", " << y;
}

TEST_F(SurfacePngTest, AlphaRoundTripKeepsAlpha) {
    Surface s(5, 4, Surface::Kind::PerPixelAlpha);
    paint_pattern(s, true);
    s.save_png(dir / "overlay.png");
    Surface back = Surface::load_png(dir / "overlay.png");
    EXPECT_EQ(back.kind(), Surface::Kind::PerPixelAlpha);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            Color want = s.get_pixel(x, y);
            // Premultiplying for PNG loses colour precision as alpha gets small.
            int tolerance = want.a == 0 ? 0 : 255 / want.a + 1;
            EXPECT_TRUE(near_colour(back.get_pixel(x, y), want, tolerance)) << x << ", " << y;
        }
    }
}

TEST_F(SurfacePngTest, FailuresNameTheFile) {
    Surface s(2, 2, Surface::Kind::Opaque);
    try {
        // SetUp made dir but no directory called "missing" in it, so the file can't be created.
        s.save_png(dir / "missing" / "shot.png");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("shot.png"), std::string::npos) << e.what();
    }
    std::FILE* f = std::fopen((dir / "junk.png").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a png", f);
    std::fclose(f);
    try {
        Surface::load_png(dir / "junk.png");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("junk.png"), std::string::npos) << e.what();
    }
}

}  // namespace
