// A surface laid on another surface's pixels at an offset: every operation on it must leave the parent
// exactly as doing the same on a plain surface of its size and copying the part that lies on the parent
// would, and must never reach a parent pixel outside that part.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Surface.h"

namespace fs = std::filesystem;

namespace {

constexpr int kParentW = 50, kParentH = 40;

struct Placement {
    std::string name;
    int at_x, at_y, w, h;
    Rect drawable;  // worked out by hand, in the view's own pixels
};

void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

// A 40 x 30 view on the 50 x 40 parent in every relation to it, and a larger one hanging over all four
// edges at once.
const std::vector<Placement> kPlacements = {
    {"inside", 5, 5, 40, 30, {0, 0, 40, 30}},
    {"off_left", -10, 4, 40, 30, {10, 0, 30, 30}},
    {"off_right", 20, 3, 40, 30, {0, 0, 30, 30}},
    {"off_top", 3, -12, 40, 30, {0, 12, 40, 18}},
    {"off_bottom", 6, 25, 40, 30, {0, 0, 40, 15}},
    {"off_top_left_corner", -15, -20, 40, 30, {15, 20, 25, 10}},
    {"off_bottom_right_corner", 30, 35, 40, 30, {0, 0, 20, 5}},
    {"over_every_edge", -4, -6, 60, 50, {4, 6, 50, 40}},
    {"touching_the_right_edge_from_outside", 50, 0, 40, 30, {0, 0, 0, 0}},
    {"wholly_above", 0, -30, 40, 30, {0, 0, 0, 0}},
    {"far_off",
     std::numeric_limits<int>::max() - 10,
     std::numeric_limits<int>::min() + 5,
     40,
     30,
     {0, 0, 0, 0}},
    {"zero_width", 5, 5, 0, 30, {0, 0, 0, 0}},
    {"zero_height", 5, 5, 40, 0, {0, 0, 0, 0}},
};

// Every pixel differs from its neighbours in every byte, the spare byte of Xrgb32 included, so a shift,
// a swapped channel or a wrong pitch shows.
std::uint32_t pattern(int x, int y, std::uint32_t seed) {
    std::uint32_t v = static_cast<std::uint32_t>(x) * 0x9e3779b1u ^
                      static_cast<std::uint32_t>(y) * 0x85ebca77u ^ seed * 0xc2b2ae3du;
    v ^= v >> 15;
    v *= 0x2c1b3c6du;
    v ^= v >> 12;
    return v;
}

std::uint32_t word_at(const Surface& s, int x, int y) {
    std::uint32_t w;
    std::memcpy(&w, s.pixels() + static_cast<std::ptrdiff_t>(y) * s.pitch() + x * 4, 4);
    return w;
}

void set_word(Surface& s, int x, int y, std::uint32_t w) {
    std::memcpy(s.pixels() + static_cast<std::ptrdiff_t>(y) * s.pitch() + x * 4, &w, 4);
}

// The bits that mean something: the spare byte of Xrgb32 does not.
std::uint32_t meaningful(const Surface& s) {
    return s.layout() == Surface::Layout::Xrgb32 ? 0x00ffffffu : 0xffffffffu;
}

Surface patterned_parent(Surface::Kind kind) {
    Surface parent(kParentW, kParentH, kind);
    for (int y = 0; y < kParentH; ++y)
        for (int x = 0; x < kParentW; ++x) set_word(parent, x, y, pattern(x, y, 1));
    return parent;
}

bool lies_on_parent(const Placement& p, int x, int y) {
    const std::int64_t px = std::int64_t{x} + p.at_x, py = std::int64_t{y} + p.at_y;
    return px >= 0 && px < kParentW && py >= 0 && py < kParentH;
}

// The parent after `act` on a view placed as `p`: `act` done on a plain surface of the view's size that
// starts out showing what the view shows (and elsewhere a pattern that must not leak through), then
// its part that lies on the parent copied onto the parent's old pixels.
std::vector<std::uint32_t> expected_parent(const Surface& parent, const Placement& p,
                                           const std::function<void(Surface&)>& act) {
    Surface plain(p.w, p.h, parent.kind());
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            set_word(plain, x, y,
                     lies_on_parent(p, x, y) ? word_at(parent, x + p.at_x, y + p.at_y) : pattern(x, y, 2));
    act(plain);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < kParentH; ++y) {
        for (int x = 0; x < kParentW; ++x) {
            const std::int64_t vx = std::int64_t{x} - p.at_x, vy = std::int64_t{y} - p.at_y;
            const bool on_view = vx >= 0 && vx < p.w && vy >= 0 && vy < p.h;
            out.push_back(on_view ? word_at(plain, static_cast<int>(vx), static_cast<int>(vy))
                                  : word_at(parent, x, y));
        }
    }
    return out;
}

// Every pixel of a 50 x 40 surface, against words row by row.
::testing::AssertionResult pixels_are(const Surface& s, const std::vector<std::uint32_t>& want) {
    const std::uint32_t mask = meaningful(s);
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < kParentH; ++y) {
        for (int x = 0; x < kParentW; ++x) {
            const std::uint32_t got = word_at(s, x, y), w = want[static_cast<std::size_t>(y) * kParentW + x];
            if (((got ^ w) & mask) == 0) continue;
            if (wrong++ == 0)
                first << std::hex << "first at (" << std::dec << x << ", " << y << "): 0x" << std::hex << got
                      << " against 0x" << w;
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels wrong, " << first.str();
}

// A small source with a different colour (and, with alpha, a different alpha from 0 to 255) in every
// pixel.
Surface small_source(Surface::Kind kind) {
    Surface s(7, 5, kind);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            std::uint32_t w = pattern(x, y, 3);
            if (kind == Surface::Kind::PerPixelAlpha) {
                const std::uint32_t alpha = x == 0 ? 0 : x == 6 ? 255 : (x * 5 + y) * 8;
                w = (w & 0x00ffffffu) | alpha << 24;
            }
            set_word(s, x, y, w);
        }
    }
    return s;
}

// Places that cross each edge and corner of every view in the table, and one in its middle.
const std::vector<std::pair<int, int>> kBlitSpots = {{-3, -2}, {16, 12}, {36, 27}, {-5, 26}, {37, -3},
                                                     {8, -4},  {-6, 9},  {12, 28}, {34, 20}, {55, 46}};

struct Action {
    std::string name;
    std::function<void(Surface&)> act;
};

std::vector<Action> actions() {
    auto blits = [](Surface::Kind kind, std::uint8_t alpha_mod) {
        return [kind, alpha_mod](Surface& s) {
            Surface src = small_source(kind);
            src.set_alpha_mod(alpha_mod);
            for (auto [x, y] : kBlitSpots) s.blit(src, x, y);
        };
    };
    return {
        {"fill",
         [](Surface& s) {
             s.fill({12, 34, 56, 255});
         }},
        {"fill_translucent",
         [](Surface& s) {
             s.fill({12, 34, 56, 77});
         }},
        {"fill_clear",
         [](Surface& s) {
             s.fill({0, 0, 0, 0});
         }},
        {"fill_clear_twice_around_a_rectangle",
         [](Surface& s) {
             s.fill({0, 0, 0, 0});
             s.fill_rect(-2, 3, 9, 40, {90, 80, 70, 200});
             s.fill({0, 0, 0, 0});
         }},
        {"fill_rect",
         [](Surface& s) {
             s.fill_rect(5, 4, 12, 9, {200, 10, 20, 255});
             s.fill_rect(-3, -2, 10, 8, {20, 200, 10, 128});
             s.fill_rect(33, 25, 10, 10, {10, 20, 200, 255});
         }},
        {"fill_rect_reaching_far_outside",
         [](Surface& s) {
             s.fill_rect(-1000000, 3, 2000000, 1000000, {1, 2, 3, 4});
         }},
        {"fill_rect_empty_or_off",
         [](Surface& s) {
             s.fill_rect(5, 5, 0, 10, {255, 255, 255, 255});
             s.fill_rect(-20, 5, 20, 10, {255, 255, 255, 255});
             s.fill_rect(std::numeric_limits<int>::max() - 3, 0, 100, 100, {255, 255, 255, 255});
         }},
        {"blit_opaque", blits(Surface::Kind::Opaque, 255)},
        {"blit_opaque_at_surface_alpha", blits(Surface::Kind::Opaque, 100)},
        {"blit_alpha", blits(Surface::Kind::PerPixelAlpha, 255)},
        {"blit_alpha_at_surface_alpha", blits(Surface::Kind::PerPixelAlpha, 100)},
    };
}

using PlacedParam = std::tuple<Placement, Surface::Kind>;

class PlacedView : public ::testing::TestWithParam<PlacedParam> {};

std::string param_name(const ::testing::TestParamInfo<PlacedParam>& info) {
    return std::get<0>(info.param).name +
           (std::get<1>(info.param) == Surface::Kind::Opaque ? "_on_Xrgb32" : "_on_Argb32");
}

TEST_P(PlacedView, HasItsOwnSizeAndTheDrawablePartOnTheParent) {
    const auto& [p, kind] = GetParam();
    Surface parent = patterned_parent(kind);
    const Surface view = Surface::placed_view(parent.sdl(), p.at_x, p.at_y, p.w, p.h);
    EXPECT_EQ(view.width(), p.w);
    EXPECT_EQ(view.height(), p.h);
    EXPECT_EQ(view.drawable(), p.drawable);
    EXPECT_EQ(view.underlying(), parent.sdl());
    EXPECT_EQ(view.kind(), kind);
    EXPECT_EQ(view.layout(), parent.layout());
    // The dirty box of a surface that may show anything is all that exists of it.
    EXPECT_EQ(view.dirty_box(), p.drawable);
}

TEST_P(PlacedView, ChangesExactlyTheParentPixelsAPlainSurfaceWouldShow) {
    const auto& [p, kind] = GetParam();
    for (const Action& a : actions()) {
        SCOPED_TRACE(a.name);
        Surface parent = patterned_parent(kind);
        const std::vector<std::uint32_t> want = expected_parent(parent, p, a.act);
        Surface view = Surface::placed_view(parent.sdl(), p.at_x, p.at_y, p.w, p.h);
        a.act(view);
        EXPECT_TRUE(pixels_are(parent, want));
    }
}

TEST_P(PlacedView, ReadsTheParentInsideTheDrawablePartAndThrowsOutsideIt) {
    const auto& [p, kind] = GetParam();
    Surface parent = patterned_parent(kind);
    const Surface view = Surface::placed_view(parent.sdl(), p.at_x, p.at_y, p.w, p.h);
    int read = 0;
    for (int y = -2; y < p.h + 2; ++y) {
        for (int x = -2; x < p.w + 2; ++x) {
            const bool exists = x >= 0 && x < p.w && y >= 0 && y < p.h && lies_on_parent(p, x, y);
            if (exists) {
                ASSERT_EQ(view.get_pixel(x, y), parent.get_pixel(x + p.at_x, y + p.at_y)) << x << ", " << y;
                ++read;
            } else {
                ASSERT_THROW((void)view.get_pixel(x, y), std::out_of_range) << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(read, p.drawable.w * p.drawable.h);
}

TEST_P(PlacedView, BlittedOntoAnotherSurfaceShowsItsDrawablePartOnly) {
    // Against the same blit from a plain surface holding what the view shows, kept only where the view
    // has pixels.
    const auto& [p, kind] = GetParam();
    Surface parent = patterned_parent(kind);
    Surface view = Surface::placed_view(parent.sdl(), p.at_x, p.at_y, p.w, p.h);
    Surface plain(p.w, p.h, kind);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            set_word(plain, x, y,
                     lies_on_parent(p, x, y) ? word_at(parent, x + p.at_x, y + p.at_y) : pattern(x, y, 2));
    for (std::uint8_t alpha : {255, 100}) {
        view.set_alpha_mod(alpha);
        plain.set_alpha_mod(alpha);
        for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {-7, 4}, {9, -5}}) {
            SCOPED_TRACE("at (" + std::to_string(x) + ", " + std::to_string(y) + "), alpha " +
                         std::to_string(alpha));
            Surface target(kParentW, kParentH, Surface::Kind::Opaque),
                from_plain(kParentW, kParentH, Surface::Kind::Opaque);
            for (int ty = 0; ty < kParentH; ++ty) {
                for (int tx = 0; tx < kParentW; ++tx) {
                    set_word(target, tx, ty, pattern(tx, ty, 4));
                    set_word(from_plain, tx, ty, pattern(tx, ty, 4));
                }
            }
            target.blit(view, x, y);
            from_plain.blit(plain, x, y);
            std::vector<std::uint32_t> want;
            for (int ty = 0; ty < kParentH; ++ty) {
                for (int tx = 0; tx < kParentW; ++tx) {
                    const int vx = tx - x, vy = ty - y;
                    const bool shown =
                        vx >= 0 && vx < p.w && vy >= 0 && vy < p.h && lies_on_parent(p, vx, vy);
                    want.push_back(shown ? word_at(from_plain, tx, ty) : pattern(tx, ty, 4));
                }
            }
            EXPECT_TRUE(pixels_are(target, want));
        }
    }
}

class PlacedViewPng : public ::testing::TestWithParam<PlacedParam> {
 protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("gg_placed_png_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(PlacedViewPng, SavesTheDrawablePart) {
    const auto& [p, kind] = GetParam();
    Surface parent = patterned_parent(kind);
    const Surface view = Surface::placed_view(parent.sdl(), p.at_x, p.at_y, p.w, p.h);
    if (p.drawable.w == 0 || p.drawable.h == 0) {
        // No PNG holds no pixels: refused as for a plain surface of no size, naming the file.
        try {
            view.save_png(dir / "nothing.png");
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("nothing.png"), std::string::npos) << e.what();
        }
        return;
    }
    view.save_png(dir / "view.png");
    const Surface back = Surface::load_png(dir / "view.png");
    ASSERT_EQ(back.width(), p.drawable.w);
    ASSERT_EQ(back.height(), p.drawable.h);
    EXPECT_EQ(back.kind(), kind);
    for (int y = 0; y < back.height(); ++y) {
        for (int x = 0; x < back.width(); ++x) {
            const Color want = parent.get_pixel(p.drawable.x + p.at_x + x, p.drawable.y + p.at_y + y);
            const Color got = back.get_pixel(x, y);
            ASSERT_EQ(got.a, want.a) << x << ", " << y;
            if (want.a == 0) continue;
            // Premultiplying for PNG loses colour precision as alpha gets small.
            const int tolerance = want.a == 255 ? 0 : 255 / want.a + 1;
            ASSERT_NEAR(got.r, want.r, tolerance) << x << ", " << y;
            ASSERT_NEAR(got.g, want.g, tolerance) << x << ", " << y;
            ASSERT_NEAR(got.b, want.b, tolerance) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, PlacedView,
                         ::testing::Combine(::testing::ValuesIn(kPlacements),
                                            ::testing::Values(Surface::Kind::Opaque,
                                                              Surface::Kind::PerPixelAlpha)),
                         param_name);
INSTANTIATE_TEST_SUITE_P(Placements, PlacedViewPng,
                         ::testing::Combine(::testing::ValuesIn(kPlacements),
                                            ::testing::Values(Surface::Kind::Opaque,
                                                              Surface::Kind::PerPixelAlpha)),
                         param_name);

TEST(PlacedViewOf, ABadParentOrSizeIsRefused) {
    Surface parent(kParentW, kParentH, Surface::Kind::Opaque);
    EXPECT_THROW(Surface::placed_view(nullptr, 0, 0, 4, 4), std::runtime_error);
    EXPECT_THROW(Surface::placed_view(parent.sdl(), 0, 0, -1, 4), std::runtime_error);
    EXPECT_THROW(Surface::placed_view(parent.sdl(), 0, 0, 4, -1), std::runtime_error);
}

TEST(PlacedViewOf, ARunLengthEncodedParentIsRefused) {
    // SDL encodes a surface that asks for it the first time it is blitted with a colour key; from then
    // on its pixels no longer lie in rows.
    Surface parent(kParentW, kParentH, Surface::Kind::Opaque);
    parent.fill({10, 20, 30});
    parent.fill_rect(5, 5, 10, 10, {255, 0, 255});
    SDL_Surface* raw = parent.sdl();
    ASSERT_EQ(SDL_SetColorKey(raw, SDL_TRUE, SDL_MapRGB(raw->format, 255, 0, 255)), 0);
    ASSERT_EQ(SDL_SetSurfaceRLE(raw, 1), 0);
    Surface elsewhere(kParentW, kParentH, Surface::Kind::Opaque);
    ASSERT_EQ(SDL_BlitSurface(raw, nullptr, elsewhere.sdl(), nullptr), 0);
    if (!SDL_MUSTLOCK(raw)) GTEST_SKIP() << "SDL did not run-length encode the surface";
    EXPECT_THROW(Surface::placed_view(raw, 0, 0, 10, 10), std::runtime_error);
    EXPECT_THROW(Surface::placed_view(raw, -5, 3, 100, 100), std::runtime_error);
}

}  // namespace
