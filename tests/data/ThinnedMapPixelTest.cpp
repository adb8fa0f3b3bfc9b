// The game draws the medium and high levels thinned to half a pixel at the scale it draws them at
// (ranks taken after each load). Rendered both ways across the level's scales, the two pictures must look the same: every
// kind of pixel (open sea, lake or sea term, land, ink of outlines, rivers and cities) lies within a
// pixel of where the full drawing has it, but for a few pixels of features smaller than two pixels
// (a lake a pixel wide that moved by half a pixel); and the thinning must drop points where it matters.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MapFrame.h"
#include "geometry/Thinning.h"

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

// Every part drawn with all its points.
MapData* unranked_copy(const MapData& level) {
    auto* out = new MapData(level);
    for (ShapeTable* table : {&out->polygons, &out->lines, &out->blue_polygons})
        table->update_records([](ShapeRecord& record) {
            for (ShapePart& part : record.geometry) part.ranks.clear();
        });
    return out;
}

class ThinnedMapPixelTest : public ::testing::Test {
 protected:
    static void SetUpTestSuite() {
        thinned_ = load_shipped_levels();
        if (!thinned_) return;
        full_medium_ = unranked_copy(thinned_->medium);
        full_high_ = unranked_copy(thinned_->high);
    }
    static void TearDownTestSuite() {
        delete thinned_;
        delete full_medium_;
        delete full_high_;
        thinned_ = nullptr;
        full_medium_ = full_high_ = nullptr;
    }
    void SetUp() override {
        if (!thinned_) GTEST_SKIP() << kShippedMaps << " is missing";
        if (thinned_->high.lines.size() < 100) GTEST_SKIP() << "the small test world, not maps built from the sources";
    }

    static ShippedLevels* thinned_;
    static MapData* full_medium_;
    static MapData* full_high_;
};

ShippedLevels* ThinnedMapPixelTest::thinned_ = nullptr;
MapData* ThinnedMapPixelTest::full_medium_ = nullptr;
MapData* ThinnedMapPixelTest::full_high_ = nullptr;

TEST_F(ThinnedMapPixelTest, LooksLikeTheFullDrawingAtEveryScaleOfTheLevels) {
    EXPECT_TRUE(drawn_thinned("Medium_quality"));
    EXPECT_TRUE(drawn_thinned("High_quality"));
    EXPECT_FALSE(drawn_thinned("Low_quality"));
    Frame full(*full_high_, *full_medium_, thinned_->low);
    Frame thinned(thinned_->high, thinned_->medium, thinned_->low);
    struct Place {
        const char* what;
        double lon, lat;
    };
    // Dense borders and rivers; fjords; islands; a river network; a coast of many islands and bays;
    // lakes.
    const Place places[] = {{"Střední Evropa", 14.4, 50.1}, {"Norsko", 7, 61},       {"Indonésie", 115, -3},
                            {"Amazonie", -60, -4},           {"Řecko", 23.5, 38}, {"Kanada", -80, 60}};
    struct Scale {
        double scale;
        bool term_creator;
        int level;
    };
    // The medium level from its coarsest to its finest; the high level from where the term creator
    // shows it.
    const Scale scales[] = {{10, false, 1}, {13.72, false, 1}, {26.89, false, 1}, {52.71, false, 1},
                            {119, false, 1}, {60, true, 2},    {73.79, true, 2}, {144.63, false, 2},
                            {283.47, false, 2}};
    for (const Place& place : places) {
        for (const Scale& s : scales) {
            const View at{place.what, place.lon, place.lat, s.scale, s.term_creator};
            const auto a = full.draw(at), b = thinned.draw(at);
            ASSERT_EQ(thinned.level, s.level) << place.what << " at " << s.scale;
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
            EXPECT_LE(differ, kDifferShare * pixels) << place.what << " at scale " << s.scale;
            EXPECT_LE(stray, kStrayShare * pixels)
                << place.what << " at scale " << s.scale << ": " << stray << " pixels stray";
        }
    }
}

TEST_F(ThinnedMapPixelTest, DropsMostPointsAtTheCoarsestScaleAndFewAtTheFinest) {
    struct Level {
        const char* what;
        const MapData* data;
        double coarsest, finest;
    };
    for (const Level& level : {Level{"medium", &thinned_->medium, 10, 120}, Level{"high", &thinned_->high, 60, 300}}) {
        // Half a pixel, in map units, at the level's two ends.
        const std::uint8_t coarse = rank_code(0.5 / level.coarsest), fine = rank_code(0.5 / level.finest);
        std::size_t points = 0, kept_coarse = 0, kept_fine = 0;
        for (const ShapeTable* table : {&level.data->polygons, &level.data->lines, &level.data->blue_polygons})
            for (const auto& [name, record] : *table)
                for (const ShapePart& part : record.geometry) {
                    ASSERT_EQ(part.ranks.size(), part.points.size()) << level.what << " " << name;
                    points += part.points.size();
                    for (std::uint8_t r : part.ranks) {
                        kept_coarse += r >= coarse;
                        kept_fine += r >= fine;
                    }
                }
        EXPECT_LT(kept_coarse, points * 2 / 3) << level.what << ": " << kept_coarse << " of " << points;
        EXPECT_GT(kept_fine, kept_coarse) << level.what;
    }
    // The low level is drawn with every point.
    for (const auto& [name, record] : thinned_->low.lines)
        for (const ShapePart& part : record.geometry) ASSERT_TRUE(part.ranks.empty()) << name;
}

}  // namespace
