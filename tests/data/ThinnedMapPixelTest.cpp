// The game draws the medium level thinned to half a pixel at the scale it is drawn at (ranks taken after
// each load). Rendered both ways across the level's scales, the two pictures must look the same: every
// kind of pixel (open sea, lake or sea term, land, ink of outlines, rivers and cities) lies within a
// pixel of where the full drawing has it, but for a few pixels of features smaller than two pixels
// (a lake a pixel wide that moved by half a pixel); and the thinning must drop points where it matters.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MapFrame.h"

namespace {

// The share of the window's pixels allowed to lie farther than a pixel from their kind in the other
// picture; seen: at most 0.04 %, at the coarsest scales.
constexpr double kStrayShare = 0.001;
// The share of pixels allowed to differ at all (antialiased lines shifted by up to half a pixel); seen:
// at most 8.5 %.
constexpr double kDifferShare = 0.12;

// The base map's plain colours, and everything else (outlines, rivers, cities and their antialiasing).
enum class Kind { Sea, Water, Land, Ink };

Kind kind_of(std::uint32_t pixel) {
    switch (pixel & 0xffffffu) {
        case 0x6464ffu: return Kind::Sea;
        case 0x3c3cdcu: return Kind::Water;
        case 0x649b64u: return Kind::Land;
        default: return Kind::Ink;
    }
}

// Whether `theirs` (w x h) has a pixel of `kind` within a pixel of (x, y).
bool kind_near(const std::vector<std::uint32_t>& theirs, int w, int h, int x, int y, Kind kind) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
            if (kind_of(theirs[static_cast<std::size_t>(yy) * w + xx]) == kind) return true;
        }
    return false;
}

class ThinnedMapPixelTest : public ::testing::Test {
 protected:
    static void SetUpTestSuite() {
        thinned_ = load_shipped_levels();
        if (!thinned_) return;
        // The same levels drawn with every point.
        full_medium_ = new MapData(thinned_->medium);
        for (ShapeTable* table : {&full_medium_->polygons, &full_medium_->lines, &full_medium_->blue_polygons})
            table->update_records([](ShapeRecord& record) {
                for (ShapePart& part : record.geometry) part.ranks.clear();
            });
    }
    static void TearDownTestSuite() {
        delete thinned_;
        delete full_medium_;
        thinned_ = nullptr;
        full_medium_ = nullptr;
    }
    void SetUp() override {
        if (!thinned_) GTEST_SKIP() << kShippedMaps << " is missing";
        if (thinned_->high.lines.size() < 100) GTEST_SKIP() << "the small test world, not maps built from the sources";
    }

    static ShippedLevels* thinned_;
    static MapData* full_medium_;
};

ShippedLevels* ThinnedMapPixelTest::thinned_ = nullptr;
MapData* ThinnedMapPixelTest::full_medium_ = nullptr;

TEST_F(ThinnedMapPixelTest, LooksLikeTheFullDrawingAtEveryScaleOfTheLevel) {
    ASSERT_TRUE(drawn_thinned("Medium_quality"));
    EXPECT_FALSE(drawn_thinned("High_quality"));
    EXPECT_FALSE(drawn_thinned("Low_quality"));
    Frame full(thinned_->high, *full_medium_, thinned_->low);
    Frame thinned(thinned_->high, thinned_->medium, thinned_->low);
    struct Place {
        const char* what;
        double lon, lat;
    };
    // Dense borders and rivers; fjords; islands; a river network; a coast of many islands and bays;
    // lakes.
    const Place places[] = {{"Střední Evropa", 14.4, 50.1}, {"Norsko", 7, 61},       {"Indonésie", 115, -3},
                            {"Amazonie", -60, -4},           {"Řecko", 23.5, 38}, {"Kanada", -80, 60}};
    for (const Place& place : places) {
        for (double scale : {10.0, 13.72, 26.89, 52.71, 119.0}) {
            const View at{place.what, place.lon, place.lat, scale, false};
            const auto a = full.draw(at), b = thinned.draw(at);
            ASSERT_EQ(thinned.level, 1) << place.what << " at " << scale;
            const int w = thinned.width(), h = static_cast<int>(a.size()) / w;
            std::size_t differ = 0, stray = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * w + x;
                    if (a[i] == b[i]) continue;
                    ++differ;
                    if (!kind_near(a, w, h, x, y, kind_of(b[i])) || !kind_near(b, w, h, x, y, kind_of(a[i])))
                        ++stray;
                }
            const double pixels = static_cast<double>(a.size());
            EXPECT_LE(differ, kDifferShare * pixels) << place.what << " at scale " << scale;
            EXPECT_LE(stray, kStrayShare * pixels)
                << place.what << " at scale " << scale << ": " << stray << " pixels stray";
        }
    }
}

TEST_F(ThinnedMapPixelTest, DropsMostPointsAtTheCoarsestScaleAndFewAtTheFinest) {
    // The tolerance the base map thins to, in map units, at the level's two ends.
    const double coarse = 0.5 / 10, fine = 0.5 / 120;
    std::size_t points = 0, kept_coarse = 0, kept_fine = 0;
    for (const ShapeTable* table : {&thinned_->medium.polygons, &thinned_->medium.lines, &thinned_->medium.blue_polygons})
        for (const auto& [name, record] : *table)
            for (const ShapePart& part : record.geometry) {
                ASSERT_EQ(part.ranks.size(), part.points.size()) << name;
                points += part.points.size();
                for (float r : part.ranks) {
                    kept_coarse += r > coarse;
                    kept_fine += r > fine;
                }
            }
    EXPECT_LT(kept_coarse, points / 2) << kept_coarse << " of " << points;
    EXPECT_GT(kept_fine, points * 3 / 4) << kept_fine << " of " << points;
    // Nothing of the other levels is ranked: they draw every point.
    for (const auto& [name, record] : thinned_->high.lines)
        for (const ShapePart& part : record.geometry) ASSERT_TRUE(part.ranks.empty()) << name;
}

}  // namespace
