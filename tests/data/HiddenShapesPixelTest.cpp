// Renders the built maps as the game does, with and without the terms that must not change the base
// map where they do not belong: physical regions (mountain ranges, deserts, islands, peninsulas) lie
// under the countries and must not show at all; seas may colour the sea but never a pixel of land.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MapFrame.h"
#include "TableNames.h"
#include "geometry/Collision.h"
#include "platform/Files.h"

namespace {

constexpr Color kSea{100, 100, 255};

ShapeTable without(const ShapeTable& table, const std::set<std::string>& names, std::size_t& removed) {
    ShapeTable out;
    for (const auto& [name, record] : table) {
        if (names.contains(name))
            ++removed;
        else
            out.set(name, record);
    }
    return out;
}

class HiddenShapesPixelTest : public ::testing::Test {
 protected:
    static void SetUpTestSuite() { full_ = load_shipped_levels(); }
    static void TearDownTestSuite() {
        delete full_;
        full_ = nullptr;
    }
    void SetUp() override {
        if (!full_) GTEST_SKIP() << kShippedMaps << " is missing";
        if (full_->high.lines.size() < 100)
            GTEST_SKIP() << "the small test world, not maps built from the sources";
    }

    using Levels = ShippedLevels;
    static Levels* full_;
};

HiddenShapesPixelTest::Levels* HiddenShapesPixelTest::full_ = nullptr;

// Coasts, islands and ranges at the scales that show High: the term creator's lowest, the quiz's
// lowest, and the closest zoom.
const View kPhysicalViews[] = {
    {"Kréta", 24.9, 35.2, 60, true},
    {"Kréta", 24.0, 35.5, 120, false},
    {"Kréta", 25.6, 35.3, 300, false},
    {"Sicílie", 14.0, 37.6, 60, true},
    {"Sicílie", 15.6, 38.2, 300, false},
    {"Korsika", 9.0, 42.0, 120, false},
    {"Skandinávie", 6.0, 61.0, 60, true},
    {"Skandinávie", 5.3, 60.4, 300, false},
    {"Alpy", 10.0, 46.5, 60, true},
    {"Alpy", 7.0, 44.0, 300, false},
    {"Arábie", 55.0, 24.0, 60, true},
    {"Arábie", 56.3, 25.9, 300, false},
    {"Apeniny", 13.5, 42.5, 120, false},
    {"Kavkaz", 41.0, 43.0, 120, false},
    {"Pyreneje", -1.5, 43.4, 300, false},
    {"Himálaj", 85.0, 28.0, 60, true},
    {"Andy", -71.5, -33.0, 120, false},
    {"Sahara", -13.0, 27.0, 120, false},
    {"Britské ostrovy", -5.0, 56.5, 120, false},
    {"Japonsko", 135.0, 34.5, 300, false},
};

TEST_F(HiddenShapesPixelTest, PhysicalRegionsNeverShowInTheBaseMap) {
    const std::set<std::string> physical = czech_names_of_table("physical_names.tsv");
    std::size_t removed = 0;
    Levels bare{full_->high, full_->medium, full_->low};
    bare.high.polygons = without(full_->high.polygons, physical, removed);
    ASSERT_GT(removed, 0u) << "no physical region in the High map";
    Frame with(full_->high, full_->medium, full_->low), plain(bare.high, bare.medium, bare.low);
    for (const View& v : kPhysicalViews) {
        const std::vector<std::uint32_t> a = with.draw(v), b = plain.draw(v);
        ASSERT_EQ(with.level, 2) << v.what << " at " << v.scale;
        std::size_t differ = 0, first = 0;
        const std::size_t w = static_cast<std::size_t>(with.width()), h = a.size() / w;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // A large shape mostly outside the window is cut to the window before it is drawn, and its
            // outline then runs along the window's edge, half in the outermost pixels, across whatever
            // lies there (a fjord, a bay): a country's as much as a region's. Only there may a region
            // show.
            const std::size_t x = i % w, y = i / w;
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) continue;
            if (a[i] != b[i] && differ++ == 0) first = i;
        }
        EXPECT_EQ(differ, 0u) << v.what << " at scale " << v.scale << ": " << differ
                              << " pixels differ, the first at " << first % with.width() << ", "
                              << first / with.width();
    }
}

// The base map leaves out a covered region where it would draw it whole. Drawing every one must give
// the same pixels, the window's edge included, and the builder must have marked exactly the regions.
TEST_F(HiddenShapesPixelTest, LeavingOutCoveredRegionsChangesNoPixel) {
    const std::set<std::string> physical = czech_names_of_table("physical_names.tsv");
    std::size_t covered = 0;
    for (const auto& [name, record] : full_->high.polygons) {
        EXPECT_EQ(record.covered, physical.contains(name)) << name;
        covered += record.covered;
    }
    ASSERT_GT(covered, 0u) << "no covered region in the High map";
    Levels every{full_->high, full_->medium, full_->low};
    every.high.polygons.update_records([](ShapeRecord& record) { record.covered = false; });
    Frame skipping(full_->high, full_->medium, full_->low), drawing_all(every.high, every.medium, every.low);
    // Besides the views above, close ones inside large regions, which are cut to the window there.
    std::vector<View> views(std::begin(kPhysicalViews), std::end(kPhysicalViews));
    views.push_back({"Sahara, cut", 2.0, 25.0, 300, false});
    views.push_back({"Středosibiřská vysočina, cut", 100.0, 64.0, 300, false});
    views.push_back({"Amazonská nížina, cut", -62.0, -4.0, 300, false});
    for (const View& v : views) {
        const std::vector<std::uint32_t> a = skipping.draw(v), b = drawing_all.draw(v);
        ASSERT_EQ(skipping.level, 2) << v.what << " at " << v.scale;
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << v.what << " at scale " << v.scale << ": " << differ
                              << " pixels differ, the first at " << first % skipping.width() << ", "
                              << first / skipping.width();
    }
}

// Seas are drawn over the sea in the water colour; every pixel they change must lie in the sea or on
// the coast's own antialiased line, never inside a country.
TEST_F(HiddenShapesPixelTest, SeasColourNoPixelOfLand) {
    const std::set<std::string> seas = czech_names_of_table("sea_names.tsv");
    std::size_t removed = 0;
    Levels bare{full_->high, full_->medium, full_->low};
    bare.high.blue_polygons = without(full_->high.blue_polygons, seas, removed);
    bare.medium.blue_polygons = without(full_->medium.blue_polygons, seas, removed);
    ASSERT_GT(removed, 0u) << "no sea in the maps";
    Frame with(full_->high, full_->medium, full_->low), plain(bare.high, bare.medium, bare.low);
    const View views[] = {
        {"Evropa", 15.0, 50.0, 10, false},           {"Středomoří", 15.0, 40.0, 30, false},
        {"Jadran", 15.5, 43.5, 60, false},           {"Bospor", 29.0, 41.0, 120, false},
        {"Lamanšský průliv", 1.0, 50.5, 120, false}, {"Dánsko", 11.0, 56.0, 300, false},
        {"Řecko", 23.5, 38.0, 300, false},           {"Japonsko", 135.0, 34.5, 60, false},
    };
    for (const View& v : views) {
        const std::vector<std::uint32_t> a = with.draw(v), b = plain.draw(v);
        const MapData& level = with.level == 2 ? full_->high : full_->medium;
        std::size_t on_land = 0;
        std::string example;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] == b[i]) continue;
            const int x = static_cast<int>(i % with.width()), y = static_cast<int>(i / with.width());
            // Open sea under the water colour: what seas are for.
            if (plain.pixel(x, y) == kSea) continue;
            // A pixel whose centre lies a clear pixel inside a country is land, whatever the coast's
            // antialiasing does next to it.
            const Point centre = with.at_pixel(x, y);
            const double reach = 1.5 / v.scale;
            for (const auto& [name, record] : level.polygons) {
                for (const ShapePart& part : record.geometry) {
                    if (centre.x < part.bbox[0] || centre.x > part.bbox[2] || centre.y < part.bbox[1] ||
                        centre.y > part.bbox[3])
                        continue;
                    if (circle_polygon_collision(centre, 0, part.points) &&
                        !circle_polyline_collision(centre, reach, part.points)) {
                        if (on_land++ == 0)
                            example = name + " at " + std::to_string(x) + ", " + std::to_string(y);
                    }
                }
            }
        }
        EXPECT_EQ(on_land, 0u) << v.what << " at scale " << v.scale << ": " << on_land
                               << " land pixels coloured, e.g. " << example;
    }
}

}  // namespace
