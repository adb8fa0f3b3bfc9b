// Physical regions and seas on a small made-up world: two square countries side by side in the sea.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "PhysicalFeatures.h"
#include "PlanarMath.h"
#include "ShapeTerm.h"
#include "mapdata/DataError.h"

namespace {

using Names = std::vector<std::string>;

Polygon square(double x, double y, double size) {
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
}

std::string coordinates(const Polygon& ring) {
    std::string out;
    for (const Point& p : ring)
        out += (out.empty() ? "[" : ",[") + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
    return "[" + out + "]";
}

// A GeoJSON polygon feature: the outer ring, then its holes.
std::string feature(const std::string& name, const std::vector<Polygon>& rings) {
    std::string all;
    for (const Polygon& r : rings) all += (all.empty() ? "" : ",") + coordinates(r);
    return R"({"type": "Feature", "properties": {"name": ")" + name +
           R"("}, "geometry": {"type": "Polygon", "coordinates": [)" + all + "]}}";
}

std::vector<GeoFeature> features(const std::vector<std::string>& list) {
    std::string all;
    for (const std::string& f : list) all += (all.empty() ? "" : ",") + f;
    return read_geojson(R"({"type": "FeatureCollection", "features": [)" + all + "]}", "test");
}

TsvTable table(const std::string& text) { return TsvTable::parse(text, "test.tsv", 2, 3); }

Names names(const ShapeTable& t) {
    Names out;
    for (const auto& [name, record] : t) out.push_back(name);
    return out;
}

double area(const ShapeRecord& r) {
    double sum = 0;
    for (const ShapePart& part : r.geometry) sum += ring_area(part.points);
    return sum;
}

void expect_box(const ShapePart& part, std::array<double, 4> box) {
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(part.bbox[i], box[i], 1e-9) << "bbox[" << i << "]";
}

bool warned(const BuildReport& report, const std::string& text) {
    for (const std::string& w : report.warnings)
        if (w.find(text) != std::string::npos) return true;
    return false;
}

class PhysicalFeaturesTest : public ::testing::Test {
 protected:
    void SetUp() override {
        // High: Západ 0..10 and Východ 10..20, sharing a border; Medium draws Západ a little smaller.
        high.polygons.set("Západ", record_of({square(0, 0, 10)}));
        high.polygons.set("Východ", record_of({square(10, 0, 10)}));
        high.blue_polygons.set("Slané jezero", record_of({square(2, 2, 1)}));
        medium.polygons.set("Západ", record_of({square(1, 1, 9)}));
        medium.polygons.set("Východ", record_of({square(10, 0, 10)}));
    }

    PhysicalFeatures with_tables(const std::string& regions, const std::string& seas) {
        PhysicalFeatures physical(table(regions), table(seas));
        physical.take_land(high, medium);
        return physical;
    }

    MapData high, medium;
    BuildReport report;
};

// Where two countries' antialiased edges meet, what lies under them shows a little: a region hidden
// under the countries must keep away from every border, not only from the coast.
TEST_F(PhysicalFeaturesTest, RegionIsCutToTheLandAndKeptAwayFromEveryBorder) {
    // Half of the range lies over the sea north of both countries; the border runs through it at x = 10.
    PhysicalFeatures physical = with_tables("BIG RANGE\tVelké hory\n", "");
    physical.add_regions(high, features({feature("BIG RANGE", {square(5, 5, 10)})}), report);
    const ShapeRecord* range = high.polygons.find("Velké hory");
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(range->geometry.size(), 2u) << "one piece in each country";
    // The land is moved in by the inset and by the tolerance by which it is then thinned.
    const double k = PhysicalFeatures::kInset + PhysicalFeatures::kRegionTolerance;
    for (const ShapePart& part : range->geometry) {
        for (const Point& p : part.points) {
            EXPECT_GE(p.x, 5 - 1e-9) << "inland, the range keeps its own edge";
            EXPECT_LE(p.x, 15 + 1e-9);
            EXPECT_GE(p.y, 5 - 1e-9);
            EXPECT_LE(p.y, 10 - k + 1e-9) << "the part over the sea is cut off, the coast kept at a distance";
            EXPECT_GE(std::abs(p.x - 10), k - 1e-9) << "the border kept at a distance";
        }
    }
    EXPECT_NEAR(area(*range), 2 * (5 - k) * (5 - k), 1e-6);
    const bool west_first = range->geometry[0].bbox[0] < 10;
    expect_box(range->geometry[west_first ? 0 : 1], {5, 5, 10 - k, 10 - k});
    expect_box(range->geometry[west_first ? 1 : 0], {10 + k, 5, 15, 10 - k});
}

TEST_F(PhysicalFeaturesTest, RegionsGoBeforeEveryCountryWhoseOrderStays) {
    PhysicalFeatures physical = with_tables("Small Range\tMalé hory\nLarge Range\tVelké hory\n", "");
    physical.add_regions(
        high,
        features({feature("Small Range", {square(1, 1, 2)}), feature("Large Range", {square(11, 1, 8)})}),
        report);
    // The larger region first, as the builder orders countries; then the countries as they were.
    EXPECT_EQ(names(high.polygons), (Names{"Velké hory", "Malé hory", "Západ", "Východ"}));
    EXPECT_TRUE(medium.polygons.find("Velké hory") == nullptr) << "physical regions are High only";
}

TEST_F(PhysicalFeaturesTest, RegionLeftOutWithoutARowUnderACountrysNameOrWithoutLand) {
    PhysicalFeatures physical = with_tables(
        "Big Island\tZápad\nLost Isle\tZtracený ostrov\nNarrow Ridge\tÚzký hřbet\nBIG RANGE\tVelké hory\n",
        "");
    physical.add_regions(high,
                         features({
                             feature("TATRA MTS.", {square(2, 2, 3)}),       // no row
                             feature("Big Island", {square(0, 0, 10)}),      // a country's name
                             feature("Lost Isle", {square(30, 30, 1)}),      // in the open sea
                             feature("Narrow Ridge", {square(4, 9.99, 2)}),  // 0.01 of it on land
                             feature("BIG RANGE", {square(5, 5, 10)}),
                         }),
                         report);
    EXPECT_EQ(names(high.polygons), (Names{"Velké hory", "Západ", "Východ"}));
    EXPECT_EQ(area(*high.polygons.find("Západ")), 100) << "the country keeps its own outline";
    EXPECT_TRUE(warned(report, "\"Západ\" is a country's or a region's name"));
    EXPECT_TRUE(warned(report, "\"Ztracený ostrov\" keeps nothing inland"));
    EXPECT_TRUE(warned(report, "\"Úzký hřbet\" keeps nothing inland"));
}

TEST_F(PhysicalFeaturesTest, FeaturesOfOneCzechNameMakeOneTermAndRegionsKeepTheirHoles) {
    // Two polygons of an island group in Západ; a basin in Východ whose hole is a range of its own, part of
    // the basin too (as New Guinea's highlands are of the island).
    PhysicalFeatures physical =
        with_tables("North Isles\tOstrovy\nSouth Isles\tOstrovy\nBASIN\tPánev\nRidge\tHřbet\t0 0 5 5\n", "");
    physical.add_regions(
        high,
        features({feature("North Isles", {square(1, 6, 2)}), feature("South Isles", {square(1, 1, 2)}),
                  feature("BASIN", {square(11, 1, 8), square(14, 4, 2)}),
                  // The row's box holds only the second ridge.
                  feature("Ridge", {square(6, 1, 1)}), feature("Ridge", {square(4, 1, 0.5)})}),
        report);
    EXPECT_EQ(names(high.polygons), (Names{"Pánev", "Ostrovy", "Hřbet", "Západ", "Východ"}));
    const ShapeRecord& isles = *high.polygons.find("Ostrovy");
    EXPECT_EQ(isles.geometry.size(), 2u);
    // All lie well inside their countries, so nothing of them is taken.
    EXPECT_NEAR(area(isles), 2 * 2 * 2, 1e-9);
    EXPECT_NEAR(area(*high.polygons.find("Pánev")), 8 * 8, 1e-9);
    expect_box(high.polygons.find("Hřbet")->geometry.at(0), {4, 1, 4.5, 1.5});
}

TEST_F(PhysicalFeaturesTest, SeaLosesTheLandOfItsLevelAndReachesIntoItsNeighbours) {
    // The bay overlaps the corner of Západ and holds a sea of its own (a hole); the strait touches Východ.
    // The source writes the name with a double space, as Natural Earth does some.
    PhysicalFeatures physical = with_tables("", "Corner Bay\tRohový záliv\nNarrows\tÚžina\n");
    physical.add_seas(high, medium,
                      features({feature("Corner  Bay", {square(-5, -5, 10), square(-4, -4, 1)}),
                                feature("Narrows", {square(20, 0, 1)})}),
                      /*medium_tolerance=*/0.01, report);
    EXPECT_EQ(names(high.blue_polygons), (Names{"Slané jezero", "Rohový záliv", "Úžina"}));
    // Each sea grows by its level's overlap (mitred corners keep squares square) before the land goes;
    // the slit that opens the hole takes 1/10 000 degree of width.
    for (auto [level, land_from, d] : {std::tuple{&high, 0.0, PhysicalFeatures::kSeaOverlap[0]},
                                       std::tuple{&medium, 1.0, PhysicalFeatures::kSeaOverlap[1]}}) {
        const ShapeRecord& bay = *level->blue_polygons.find("Rohový záliv");
        const double bay_area = (10 + 2 * d) * (10 + 2 * d) - (5 + d - land_from) * (5 + d - land_from) -
                                (1 - 2 * d) * (1 - 2 * d);
        EXPECT_NEAR(area(bay), bay_area, 1e-3) << d;
        EXPECT_EQ(bay.geometry.size(), 1u) << "the hole is opened, not cut around: no seam across the bay";
        for (const ShapePart& part : bay.geometry) {
            EXPECT_FALSE(ring_contains(part.points, {2.5, 2.5})) << "the sea covers land";
            EXPECT_FALSE(ring_contains(part.points, {-3.5, -3.5})) << "the sea covers its hole";
            EXPECT_TRUE(ring_contains(part.points, {-4 + d / 2, -3.5})) << "reaches into the hole";
            EXPECT_TRUE(ring_contains(part.points, {-5 - d / 2, 0})) << "reaches past its own edge";
        }
        // Východ begins at x = 10 on both levels; the strait touches it along x = 20.
        const double strait = (1 + 2 * d) * (1 + 2 * d) - d * (1 + d);
        EXPECT_NEAR(area(*level->blue_polygons.find("Úžina")), strait, 1e-9) << d;
    }
    EXPECT_EQ(names(medium.blue_polygons), (Names{"Rohový záliv", "Úžina"}));
}

TEST_F(PhysicalFeaturesTest, SeaLeftOutUnderALakesNameAndOnMediumWithoutHigh) {
    PhysicalFeatures physical = with_tables("", "Salt Sea\tSlané jezero\nLost Sea\tZtracené moře\n");
    // The lost sea lies wholly on the land of High, and off the smaller Západ of Medium.
    physical.add_seas(
        high, medium,
        features({feature("Salt Sea", {square(30, 0, 5)}), feature("Lost Sea", {square(0, 0, 1)})}), 0.01,
        report);
    EXPECT_EQ(names(high.blue_polygons), Names{"Slané jezero"});
    EXPECT_EQ(area(*high.blue_polygons.find("Slané jezero")), 1) << "the lake keeps its outline";
    EXPECT_TRUE(warned(report, "\"Slané jezero\" is the name of a lake"));
    EXPECT_TRUE(warned(report, "\"Ztracené moře\" keeps nothing off the land"));
    EXPECT_TRUE(medium.blue_polygons.empty()) << "a coarser level never holds a name High lacks";
}

TEST_F(PhysicalFeaturesTest, ReportsTheNamesItUsedAndTheRowsThatMatchedNothing) {
    PhysicalFeatures physical =
        with_tables("BIG RANGE\tVelké hory\nGhost Range\tNikde\n", "Narrows\tÚžina\n");
    physical.add_regions(high, features({feature("BIG RANGE", {square(5, 5, 10)})}), report);
    physical.add_seas(high, medium, features({feature("Narrows", {square(20, 0, 1)})}), 0.01, report);
    physical.report_tables(report);
    ASSERT_EQ(report.table_names.size(), 2u);
    EXPECT_EQ(report.table_names[0].first, "physical_names.tsv");
    EXPECT_EQ(report.table_names[0].second,
              (std::vector<std::pair<std::string, std::string>>{{"BIG RANGE", "Velké hory"}}));
    EXPECT_EQ(report.table_names[1].second,
              (std::vector<std::pair<std::string, std::string>>{{"Narrows", "Úžina"}}));
    EXPECT_TRUE(warned(report, "physical_names.tsv: \"Ghost Range\" matched no feature"));
}

TEST(PhysicalFeatures, MalformedRowNamesItsFileAndLine) {
    try {
        PhysicalFeatures(table(""), table("# header\nBlack Sea\tČerné moře\tsomewhere\n"));
        FAIL() << "a box that is no four numbers was taken";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("test.tsv: line 2"), std::string::npos) << e.what();
    }
}

TEST(PutInFront, KeepsTheTablesTermsWhereTheyAreAndSkipsTheirNames) {
    ShapeTable t;
    t.set("A", record_of({square(0, 0, 1)}));
    t.set("B", record_of({square(0, 0, 2)}));
    ShapeTerm x, b;
    x.name = "X";
    x.parts = {square(5, 5, 1)};
    b.name = "B";
    b.parts = {square(9, 9, 1)};
    put_in_front(t, {x, b});
    EXPECT_EQ(names(t), (Names{"X", "A", "B"}));
    EXPECT_EQ(area(*t.find("B")), 4) << "a name the table holds keeps its record";
    EXPECT_TRUE(t.find("X")->covered);
    EXPECT_FALSE(t.find("A")->covered);
    EXPECT_FALSE(t.find("B")->covered) << "a name the table holds keeps its record";
}

}  // namespace
