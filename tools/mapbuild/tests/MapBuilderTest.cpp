// The whole builder on a small made-up world: two countries and an enclave, a few rivers, lakes and
// towns, with every kind of naming rule in play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "MapBuilder.h"
#include "MoBytes.h"
#include "mapdata/DataError.h"
#include "mapdata/LoadData.h"
#include "mapdata/TermCatalog.h"
#include "platform/Files.h"
#include "platform/ResourcePath.h"

namespace fs = std::filesystem;

namespace {

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A closed square as TopoJSON arcs without quantisation.
std::string square_arc(double x, double y, double size) {
    auto p = [](double a, double b) { return "[" + std::to_string(a) + "," + std::to_string(b) + "]"; };
    // The ring has five points, with the first repeated to close it: corner 8, 8 and size 2 give
    // 8,8 then 10,8 then 10,10 then 8,10 and 8,8 again. Lakes use the same text as a GeoJSON ring.
    return "[" + p(x, y) + "," + p(x + size, y) + "," + p(x + size, y + size) + "," + p(x, y + size) + "," +
           p(x, y) + "]";
}

// A geometry refers to an arc by its position in this list, counted from zero. Reordering the arcs
// passed in therefore changes which country gets which outline.
std::string topology(const std::vector<std::string>& arcs, const std::string& geometries) {
    std::string all;
    for (const std::string& a : arcs) all += (all.empty() ? "" : ",") + a;
    return R"({"type": "Topology", "arcs": [)" + all +
           R"(], "objects": {"countries": {"type": "GeometryCollection", "geometries": [)" + geometries +
           "]}}}";
}

std::string feature_collection(const std::string& features) {
    return R"({"type": "FeatureCollection", "features": [)" + features + "]}";
}

// An empty name is written as JSON null, which is how the tests make an unnamed line. Other names
// go in unescaped, so a backslash sequence in the argument becomes a JSON escape in the file.
std::string line_feature(const std::string& name, const std::string& coordinates) {
    std::string props = name.empty() ? R"({"name": null})" : R"({"name": ")" + name + R"("})";
    return R"({"type": "Feature", "properties": )" + props +
           R"(, "geometry": {"type": "LineString", "coordinates": )" + coordinates + "}}";
}

std::string lake_feature(const std::string& name, double x, double y, double size) {
    return R"({"type": "Feature", "properties": {"name": ")" + name +
           R"("}, "geometry": {"type": "Polygon", "coordinates": [)" + square_arc(x, y, size) + "]}}";
}

// The id goes through to_string as a double and appears as 1001.000000, so the builder has to turn
// a number back into the catalogue key "1001". The tests use -1 for a place without an id.
// ADM0NAME is Bigland for every record, even those with the enclave's code.
std::string place(const std::string& name, double x, double y, int rank, const std::string& cls, int adm0cap,
                  const std::string& iso, const std::string& adm1, double geonames_id,
                  const std::string& wikidata) {
    return R"({"type": "Feature", "properties": {"NAME": ")" + name + R"(", "FEATURECLA": ")" + cls +
           R"(", "ADM0CAP": )" + std::to_string(adm0cap) + R"(, "ADM0NAME": "Bigland", "ISO_A2": ")" + iso +
           R"(", "ADM1NAME": ")" + adm1 + R"(", "RANK_MAX": )" + std::to_string(rank) + R"(, "GEONAMEID": )" +
           std::to_string(geonames_id) + R"(, "wikidataid": ")" + wikidata +
           R"("}, "geometry": {"type": "Point", "coordinates": [)" + std::to_string(x) + "," +
           std::to_string(y) + "]}}";
}

// Each test gets its own complete set of source files. A test that needs other input overwrites
// single files with put before it builds, and the rest of the world stays as set up here.
class MapBuilderTest : public ::testing::Test {
 protected:
    void SetUp() override {
        // The process id and the test's name keep parallel runs and separate tests out of each
        // other's folders.
        root = fs::temp_directory_path() / ("gg_mapbuild_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown, and its folder could turn up again under a
        // reused process id.
        fs::remove_all(root);
        for (const char* d : {"atlas", "ne", "data/learning_sets", "debian"})
            fs::create_directories(root / d);
        sources.world_atlas = root / "atlas";
        sources.naturalearth = root / "ne";
        sources.data = root / "data";
        sources.iso_json = root / "debian/iso_3166-1.json";
        sources.iso_mo = root / "debian/iso_3166-1.mo";
        sources.geonames_mo = root / "debian/geonames.mo";

        // Bigland 0..20, its enclave 8..10, a bit merged into Bigland, an unknown unit; Tiny is a
        // two-point ring at 1:10m (as quantisation leaves the smallest states) and a square at 1:50m.
        std::string big = square_arc(0, 0, 20), enclave = square_arc(8, 8, 2), bit = square_arc(30, 30, 1),
                    unknown = square_arc(40, 40, 1), tiny = square_arc(50, 50, 0.5);
        // Odd Bit and Nowhere carry no id, so only their names can place them: country_names.tsv
        // has a row for the first and none for the second. Tiny's ring goes out and straight back
        // and so encloses no area.
        put("atlas/countries-10m.json",
            topology({big, enclave, bit, unknown, "[[50,50],[50,50.0001],[50,50]]"},
                     R"({"type": "Polygon", "arcs": [[0]], "id": "100", "properties": {"name": "Bigland"}},
                        {"type": "Polygon", "arcs": [[1]], "id": "200", "properties": {"name": "Enclave"}},
                        {"type": "Polygon", "arcs": [[2]], "properties": {"name": "Odd Bit"}},
                        {"type": "Polygon", "arcs": [[3]], "properties": {"name": "Nowhere"}},
                        {"type": "Polygon", "arcs": [[4]], "id": "300", "properties": {"name": "Tiny"}})"));
        // The enclave comes first here although it is far smaller, 4 square degrees against 400. A
        // builder that kept the file's order would fail the test of Medium's order.
        put("atlas/countries-50m.json",
            topology({enclave, big, tiny},
                     R"({"type": "Polygon", "arcs": [[0]], "id": "200", "properties": {"name": "Enclave"}},
                        {"type": "Polygon", "arcs": [[1]], "id": "100", "properties": {"name": "Bigland"}},
                        {"type": "Polygon", "arcs": [[2]], "id": "300", "properties": {"name": "Tiny"}})"));
        // Ghost has an ISO record but appears only in this coarsest file, so it has no High term
        // to belong to.
        put("atlas/countries-110m.json",
            topology({big, square_arc(60, 60, 1)},
                     R"({"type": "Polygon", "arcs": [[0]], "id": "100", "properties": {"name": "Bigland"}},
                        {"type": "Polygon", "arcs": [[1]], "id": "500", "properties": {"name": "Ghost"}})"));

        // The numeric codes are the link to the outlines' ids, and the two-letter codes the link
        // to the places' ISO_A2.
        put("debian/iso_3166-1.json", R"({"3166-1": [
            {"alpha_2": "XB", "name": "Bigland", "numeric": "100"},
            {"alpha_2": "XE", "name": "Enclave", "numeric": "200"},
            {"alpha_2": "XT", "name": "Tiny", "numeric": "300"},
            {"alpha_2": "XG", "name": "Ghost", "numeric": "500"}]})");
        put("debian/iso_3166-1.mo",
            make_mo({{"Bigland", "Velkozemí"}, {"Enclave", "Enkláva"}, {"Tiny", "Drobeček"}}));
        put("debian/geonames.mo", make_mo({{"1001", "Hlavní Město"}}));

        // The two named stretches meet at 5,5 and share one Czech name through river_names.tsv.
        // The Twins both lie in Bigland, far apart, with lengths 2 and 6.
        put("ne/ne_10m_rivers_lake_centerlines.json",
            feature_collection(line_feature("Big River", "[[1,1],[5,5]]") + "," +
                               line_feature("Grosser Fluss", "[[5,5],[9,1]]") + "," +
                               line_feature("", "[[2,2],[3,3]]") + "," +
                               line_feature("Twin", "[[1,15],[3,15]]") + "," +
                               line_feature("Twin", "[[12,1],[18,1]]")));
        // This stretch begins at 9,1, where the main file's Grosser Fluss ends, so it must be
        // added as a further part.
        put("ne/ne_10m_rivers_europe.json",
            feature_collection(line_feature("Grosser Fluss", "[[9,1],[12,1]]")));
        // The doubled backslash leaves a JSON escape in the file, so the name is read with a
        // carriage return between its two words. It still has to match "Big River".
        put("ne/ne_110m_rivers_lake_centerlines.json",
            feature_collection(line_feature("Big\\rRiver", "[[1,1],[9,1]]") + "," +
                               line_feature("Faraway", "[[70,70],[71,71]]")));
        put("ne/ne_10m_lakes.json", feature_collection(lake_feature("Smallsee", 12, 12, 1) + "," +
                                                       lake_feature("Lake Big", 2, 10, 4)));
        // This copy spans 12.1 to 12.9 on both axes and so lies wholly inside the main file's
        // Smallsee, which spans 12 to 13.
        put("ne/ne_10m_lakes_europe.json", feature_collection(lake_feature("Smallsee", 12.1, 12.1, 0.8)));
        put("ne/ne_110m_lakes.json", feature_collection(lake_feature("L. Big", 2, 10, 4)));
        // Former Seat has a capital's class but ADM0CAP 0, which separates the two fields: only
        // the number makes a capital. Springfield and Town repeat within and across the two
        // countries, with ranks chosen so that each naming rule is met.
        put("ne/ne_10m_populated_places.json",
            feature_collection(
                place("Springfield", 2, 2, 8, "Populated place", 0, "XB", "North", -1, "Q1") + "," +
                place("Capital City", 5, 5, 12, "Admin-0 capital", 1, "XB", "Centre", 1001, "Q2") + "," +
                place("Springfield", 18, 18, 9, "Populated place", 0, "XB", "South", -1, "Q3") + "," +
                place("Springfield", 9, 9, 6, "Populated place", 0, "XE", "", -1, "Q4") + "," +
                place("Town", 15, 3, 9, "Populated place", 0, "XB", "South", -1, "Q5") + "," +
                place("Former Seat", 6, 6, 10, "Admin-0 capital", 0, "XB", "Centre", -1, "Q6") + "," +
                place("Town", 8.5, 9.5, 6, "Populated place", 0, "XE", "", -1, "Q7") + "," +
                // Listed in the enclave, but its point lies in Bigland: a stray copy.
                place("Springfield", 15, 15, 5, "Populated place", 0, "XE", "", -1, "Q8")));
        put("ne/ne_50m_populated_places.json",
            feature_collection(
                place("Springfield", 18, 18, 9, "Populated place", 0, "XB", "South", -1, "Q3")));
        // With no places at all in the coarsest file, whatever Low shows must have been added by
        // the builder itself.
        put("ne/ne_110m_populated_places.json", feature_collection(""));

        // A value beginning with an equals sign points to a country's numeric code instead of
        // giving a name, so Odd Bit becomes part of Bigland, number 100.
        put("data/country_names.tsv", "# test\nOdd Bit\t=100\n");
        // Two source names with one Czech name are how stretches are joined into one river. The
        // last row matches nothing and must be reported.
        put("data/river_names.tsv", "Big River\tVelká řeka\nGrosser Fluss\tVelká řeka\nUnused\tNikde\n");
        put("data/lake_names.tsv", "Lake Big\tVelké jezero\n");
        put("data/city_names.tsv", "Town\tMěstečko\n");
        // The capitals, courses and Cyrillic tables have no rows by default; the tests that need
        // some overwrite them.
        put("data/capitals.tsv", "# none\n");
        put("data/river_courses.tsv", "# none\n");
        put("data/cyrillic_names.tsv", "# none\n");
        put("data/physical_names.tsv", "# none\n");
        put("data/sea_names.tsv", "# none\n");
        put("ne/ne_10m_geography_regions_polys.json", feature_collection(""));
        put("ne/ne_10m_geography_marine_polys.json", feature_collection(""));
        // Every build checks this set against High. A test that replaces the places or rivers must
        // still produce "Hlavní Město" and "Velká řeka", or the build throws before anything else
        // can be checked.
        put("data/learning_sets/Velkozemí.json",
            R"({"Continent": "Velkozemí", "items": {"polygons": ["Enkláva", "Velkozemí"], "lines": ["Velká řeka"],
                "points": ["Hlavní Město"], "blue_polygons": []}})");
    }
    void TearDown() override { fs::remove_all(root); }

    // Writing to a path that already exists replaces the file, which is how a test changes part of
    // the fixture.
    void put(const std::string& relative, const std::string& text) {
        write_file_atomic(root / relative, text);
    }

    // The auto parameter lets one helper serve the polygon, line and point tables alike. The names
    // keep the table's order, so comparing with a list checks the order too.
    static std::vector<std::string> names(const auto& table) {
        std::vector<std::string> out;
        for (const auto& [name, record] : table) out.push_back(name);
        return out;
    }
    // Part of the text is enough, and the warning may stand anywhere in the report, so tests do
    // not depend on the full wording or on the order of warnings.
    bool warned(const BuildReport& report, const std::string& text) {
        for (const std::string& w : report.warnings)
            if (w.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path root;
    MapSources sources;
};

using Names = std::vector<std::string>;

TEST_F(MapBuilderTest, NamesAndOrdersCountriesAlikeAtEveryLevel) {
    // The builder is kept in a variable because its report is read after build returns.
    MapBuilder builder(sources);
    BuiltMaps maps = builder.build();
    const MapData &low = maps.levels[0], &medium = maps.levels[1], &high = maps.levels[2];
    // By decreasing area, so the enclave is drawn over the country round it; the unit too small for
    // the 1:10m outlines takes its 1:50m one; the unknown unit is left out.
    EXPECT_EQ(names(high.polygons), (Names{"Velkozemí", "Enkláva", "Drobeček"}));
    EXPECT_EQ(high.polygons.find("Velkozemí")->geometry.size(), 2u) << "the odd bit merged into its country";
    EXPECT_EQ(names(medium.polygons), (Names{"Velkozemí", "Enkláva", "Drobeček"}))
        << "High's order, not the file's";
    // The 1:110m file has only Bigland and Ghost. Ghost is dropped for lack of a High term, and
    // the enclave is not brought in from a finer file.
    EXPECT_EQ(names(low.polygons), Names{"Velkozemí"});
    const BuildReport& report = builder.report();
    EXPECT_TRUE(warned(report, "Drobeček\" has no usable outline"));
    EXPECT_TRUE(warned(report, "no Czech name for Nowhere"));
    EXPECT_TRUE(warned(report, "Ghost\" is not in the 1:10m outlines"));
    const ShapePart& part = high.polygons.find("Enkláva")->geometry.at(0);
    // The box runs minimum x, minimum y, maximum x, maximum y; the enclave's corner 8, 8 and size
    // 2 give 8, 8, 10, 10.
    EXPECT_EQ(part.bbox, (std::array<double, 4>{8, 8, 10, 10}));
}

// The joined river measures about 5.66 + 5.66 + 3 = 14.3 degrees, which puts it before Twin with
// 6. Its stretches stay separate parts of one record and are not merged into a single line.
TEST_F(MapBuilderTest, JoinsRiverStretchesAndTellsApartNamesakes) {
    MapBuilder builder(sources);
    BuiltMaps maps = builder.build();
    const MapData &low = maps.levels[0], &medium = maps.levels[1], &high = maps.levels[2];
    // Longest first; the unnamed line is left out.
    // Of two far-apart namesakes in one country the longer keeps the name, the other goes.
    EXPECT_EQ(names(high.lines), (Names{"Velká řeka", "Twin"}));
    EXPECT_EQ(high.lines.find("Velká řeka")->geometry.size(), 3u) << "two source names and the supplement";
    // The start at 12,1 identifies the Twin of length 6; the one dropped, of length 2, starts at
    // 1,15.
    EXPECT_EQ(high.lines.find("Twin")->geometry.at(0).points.front(), (Point{12, 1}));
    EXPECT_TRUE(warned(builder.report(), "Twin: another one in Velkozemí; left out"));
    EXPECT_EQ(names(medium.lines), names(high.lines));
    // Medium thins High's lines: the same parts, from the same start to the same end, never more points.
    for (const auto& [name, record] : high.lines) {
        // find returns null for an unknown name, so the pointer and then the number of parts are
        // asserted before the parts are compared by index.
        const ShapeRecord* thin = medium.lines.find(name);
        ASSERT_TRUE(thin) << name;
        ASSERT_EQ(thin->geometry.size(), record.geometry.size()) << name;
        for (std::size_t i = 0; i < record.geometry.size(); ++i) {
            const Polygon &full = record.geometry[i].points, &part = thin->geometry[i].points;
            EXPECT_LE(part.size(), full.size()) << name;
            EXPECT_EQ(part.front(), full.front()) << name;
            EXPECT_EQ(part.back(), full.back()) << name;
        }
    }
    // The coarse line keeps its own geometry under the High name; one with no High counterpart goes.
    ASSERT_EQ(names(low.lines), Names{"Velká řeka"});
    // High has three parts for this river, while Low keeps the two points of its own file: the
    // levels share names, not geometry.
    EXPECT_EQ(low.lines.find("Velká řeka")->geometry.at(0).points, (Polygon{{1, 1}, {9, 1}}));
    EXPECT_TRUE(warned(builder.report(), "Faraway\" has no counterpart"));
    EXPECT_TRUE(warned(builder.report(), "river_names.tsv: \"Unused\" matched no feature"));
}

// A row gives the source name, the new name and the two points between which the line is cut. The
// last Twin row points to 40,40, far from both Twins, so it reaches nothing and must only cause a
// warning.
TEST_F(MapBuilderTest, TheCourseTableNamesStretchesAndUnnamedLines) {
    // "Twin" at y 1 becomes two rivers and loses its middle; the unnamed line gets a name; the far
    // "Twin" no row reaches keeps its own.
    put("data/river_courses.tsv",
        "Twin\tZápadní\t12 1\t14 1\nTwin\tVýchodní\t16 1\t18 1\n(unnamed)\tBezejmenná\t2 2\t3 3\n"
        "Twin\tNikde\t40 40\t41 41\n");
    // The lines have a vertex at each point the table names, so the expected pieces are exact
    // vertex lists. Big River is gone from this file; the supplement's stretch alone keeps "Velká
    // řeka" alive for the learning set.
    put("ne/ne_10m_rivers_lake_centerlines.json",
        feature_collection(line_feature("", "[[2,2],[2.5,2.5],[3,3]]") + "," +
                           line_feature("Twin", "[[1,15],[3,15]]") + "," +
                           line_feature("Twin", "[[12,1],[13,1],[14,1],[15,1],[16,1],[17,1],[18,1]]")));
    MapBuilder builder(sources);
    BuiltMaps maps = builder.build();
    const MapData& high = maps.levels[2];
    // The lengths are 3 for the supplement's stretch, 2 each for Twin, Západní and Východní, and
    // about 1.41 for the line that had no name.
    EXPECT_EQ(names(high.lines), (Names{"Velká řeka", "Twin", "Západní", "Východní", "Bezejmenná"}))
        << "longest first";
    // The cut includes both end points, 12 and 14. The next piece starts at 16, so the stretch
    // between 14 and 16 belongs to neither river and disappears.
    EXPECT_EQ(high.lines.find("Západní")->geometry.at(0).points, (Polygon{{12, 1}, {13, 1}, {14, 1}}));
    EXPECT_EQ(high.lines.find("Východní")->geometry.at(0).points, (Polygon{{16, 1}, {17, 1}, {18, 1}}));
    EXPECT_EQ(high.lines.find("Twin")->geometry.at(0).points, (Polygon{{1, 15}, {3, 15}}));
    EXPECT_TRUE(warned(builder.report(), "river_courses.tsv: \"Twin\" → \"Nikde\" reached no line"));
}

// A lake in both files is treated unlike a river: the second outline covers the same water, so it
// is dropped and not added as a part. The areas are 16 and 1, which gives the order.
TEST_F(MapBuilderTest, KeepsOneOutlineOfALakeBothSourcesHold) {
    MapBuilder builder(sources);
    BuiltMaps maps = builder.build();
    const MapData &low = maps.levels[0], &high = maps.levels[2];
    EXPECT_EQ(names(high.blue_polygons), (Names{"Velké jezero", "Smallsee"})) << "larger first";
    EXPECT_EQ(high.blue_polygons.find("Smallsee")->geometry.size(), 1u) << "the supplement's copy is dropped";
    EXPECT_EQ(names(low.blue_polygons), Names{"Velké jezero"}) << "\"L. Big\" read as \"Lake Big\"";
}

// Town has ranks 9 and 6, a clear lead, so the larger becomes plain "Městečko" and only the other
// gets its country. Springfield has 9, 8 and 6, where 9 against 8 is no clear lead, so the plain
// name goes to none of them. Within Bigland the rank 9 Springfield then displaces the rank 8 one.
TEST_F(MapBuilderTest, NamesTownsAndPicksTheCoarserSets) {
    MapBuilder builder(sources);
    BuiltMaps maps = builder.build();
    const MapData &low = maps.levels[0], &medium = maps.levels[1], &high = maps.levels[2];
    // Most prominent first. The capital takes its GeoNames name; the former seat keeps its class but
    // is no capital. Of namesakes, one clearly larger than the rest keeps the plain name; the others
    // get their country; a second one in a country already named, and a stray copy whose point lies
    // in another country than its record says, are left out.
    EXPECT_EQ(names(high.points), (Names{"Hlavní Město", "Former Seat", "Springfield (Velkozemí)", "Městečko",
                                         "Springfield (Enkláva)", "Městečko (Enkláva)"}));
    const PointRecord* capital = high.points.find("Hlavní Město");
    ASSERT_NE(capital, nullptr);
    EXPECT_TRUE(capital->capital);
    EXPECT_EQ(capital->rank, 12);
    // The exact position shows that the record came from Capital City at 5,5 and that only its
    // name was replaced.
    EXPECT_EQ(capital->geometry, (Point{5, 5}));
    EXPECT_FALSE(high.points.find("Former Seat")->capital);
    EXPECT_EQ(high.points.find("Springfield (Velkozemí)")->geometry, (Point{18, 18})) << "the larger one";
    // The record's code says Enkláva, but 15,15 is outside the square from 8 to 10 and inside
    // Bigland's.
    EXPECT_TRUE(warned(builder.report(), "\"Springfield\" in Enkláva lies in Velkozemí; left out"));
    // The 1:50m file lists only the southern Springfield, yet it appears under the name High gave
    // it, and the capital is added although that file lacks it.
    EXPECT_EQ(names(medium.points), (Names{"Hlavní Město", "Springfield (Velkozemí)"}));
    EXPECT_EQ(names(low.points), Names{"Hlavní Město"}) << "every capital, at every level";
}

// A place with Natural Earth's Russian name beside its other fields.
std::string with_russian(const std::string& place_feature, const std::string& russian) {
    std::string out = place_feature;
    // The search includes the opening quote, so it finds the NAME key and not the end of ADM0NAME.
    // The feature must contain that key: inserting at npos would throw std::out_of_range.
    out.insert(out.find("\"NAME\""), "\"NAME_RU\": \"" + russian + "\", ");
    return out;
}

// Every point lies inside Bigland's square, and RU, UA and CN are not in the fixture's ISO list,
// so the rule for each name can only come from the record's own country code. Kashgar's id 1001
// also supplies the "Hlavní Město" that the learning set asks for.
TEST_F(MapBuilderTest, TranscribesRussianUkrainianAndChinesePlacesAndTablesWin) {
    put("ne/ne_10m_populated_places.json",
        feature_collection(
            with_russian(place("Yekaterinburg", 1, 1, 12, "Populated place", 0, "RU", "", -1, "Q1"),
                         "Екатеринбург") +
            "," +
            // Known in English alone: no Czech atlas spelling to give, so it stays out.
            place("Zvezdnyy", 2, 1, 1, "Populated place", 0, "RU", "", -1, "Q2") + "," +
            with_russian(place("Kharkiv", 3, 1, 12, "Populated place", 0, "UA", "", -1, "Q3"), "Харьков") +
            "," + with_russian(place("Kiev", 4, 1, 12, "Populated place", 0, "UA", "", -1, "Q4"), "Киев") +
            "," + place("Vinnytsya", 5, 1, 10, "Populated place", 0, "UA", "", -1, "Q5") + "," +
            place("Shijiazhuang", 6, 1, 12, "Populated place", 0, "CN", "", -1, "Q6") + "," +
            place("Kashgar", 7, 1, 10, "Populated place", 0, "CN", "", 1001, "Q7") + "," +
            place("Hohhot", 8, 1, 10, "Populated place", 0, "CN", "", -1, "Q8") + "," +
            // Namesakes in one country that nothing tells apart: the second goes, and the one that
            // stays has no namesake left to be told from.
            place("Jining", 1, 3, 12, "Populated place", 0, "CN", "", -1, "Q9") + "," +
            place("Jining", 3, 3, 12, "Populated place", 0, "CN", "", -1, "Q10")));
    // The fixture's 1:50m Springfield has no counterpart among the new places, so that file is
    // emptied as well.
    put("ne/ne_50m_populated_places.json", feature_collection(""));
    // Kiev has a row here and another in city_names.tsv. The result "Kyjev" shows that the Czech
    // table is asked before any transcription. The row "Lost" fits no place and must be reported.
    put("data/cyrillic_names.tsv", "Kharkiv\tХарків\nKiev\tКиїв\nLost\tДе\n");
    put("data/city_names.tsv", "Kiev\tKyjev\n");
    MapBuilder builder(sources);
    BuiltMaps maps = builder.build();
    // Russian from its Russian name; Ukrainian from its own, in our table; Chinese from pinyin; our
    // exonym before every rule; a name that is not pinyin takes the Czech GeoNames name, or stays.
    EXPECT_EQ(names(maps.levels[2].points), (Names{"Jekatěrinburg", "Charkiv", "Kyjev", "Š'-ťia-čuang",
                                                   "Ťi-ning", "Vinnytsya", "Hlavní Město", "Hohhot"}));
    EXPECT_TRUE(warned(builder.report(), "\"Zvezdnyy\" (RU) has no Russian name; left out"));
    // Vinnytsya is the opposite of Zvezdnyy: a Ukrainian place without a row is kept under its
    // source name with a warning, whereas a Russian one without a Russian name is left out.
    EXPECT_TRUE(warned(builder.report(), "cyrillic_names.tsv: no row for \"Vinnytsya\" (UA)"));
    EXPECT_TRUE(warned(builder.report(), "cyrillic_names.tsv: \"Lost\" matched no place"));
    EXPECT_TRUE(warned(builder.report(), "\"Hohhot\" is not pinyin; kept \"Hohhot\""));
}

TEST_F(MapBuilderTest, TheCapitalsTableNamesEachCountrysOneCapital) {
    // The table moves Bigland's capital to the former seat; a row for a place that is not there says so.
    put("data/capitals.tsv", "Velkozemí\tFormer Seat\nEnkláva\tNowhere Town\n");
    MapBuilder builder(sources);
    BuiltMaps maps = builder.build();
    const MapData &low = maps.levels[0], &high = maps.levels[2];
    EXPECT_TRUE(high.points.find("Former Seat")->capital);
    // The row does more than add a capital: Capital City is marked in the source and has to lose
    // that mark.
    EXPECT_FALSE(high.points.find("Hlavní Město")->capital);
    // The coarsest places file is empty, so Low shows just the capital, and that follows the
    // table's choice.
    EXPECT_EQ(names(low.points), Names{"Former Seat"});
    EXPECT_TRUE(warned(builder.report(), "capitals.tsv: no place \"Nowhere Town\" in Enkláva"));
}

TEST_F(MapBuilderTest, OfTwoMarkedCapitalsWithoutARowTheLargerStays) {
    // Both records have ADM0CAP 1 in the same country and capitals.tsv has no row for it, so the
    // ranks, 12 against 10, have to decide.
    put("ne/ne_10m_populated_places.json",
        feature_collection(place("Capital City", 5, 5, 12, "Admin-0 capital", 1, "XB", "Centre", 1001, "Q2") +
                           "," +
                           place("Second Seat", 6, 6, 10, "Admin-0 capital", 1, "XB", "Centre", -1, "Q6")));
    MapBuilder builder(sources);
    BuiltMaps maps = builder.build();
    const MapData& high = maps.levels[2];
    EXPECT_TRUE(high.points.find("Hlavní Město")->capital);
    EXPECT_FALSE(high.points.find("Second Seat")->capital);
    // The warning uses the source name, not "Hlavní Město", so that the record can be found in the
    // input.
    EXPECT_TRUE(warned(builder.report(), "Velkozemí has 2 marked capitals; kept Capital City"));
}

TEST_F(MapBuilderTest, CatalogueListsHighInFileOrderAndSetsAreChecked) {
    MapBuilder builder(sources);
    BuiltMaps maps = builder.build();
    const MapData& high = maps.levels[2];
    ASSERT_EQ(maps.catalog.entries.size(), 5u);
    std::vector<std::string> keys;
    for (const auto& [key, list] : maps.catalog.entries) keys.push_back(key);
    // The keys stand in a fixed order of layers, and the layer without terms is listed too, with
    // an empty list.
    EXPECT_EQ(keys, (Names{"polygons", "blue_polygons", "points", "lines", "new_polygons"}));
    EXPECT_EQ(*maps.catalog.find(LayerKey::Points), names(high.points));
    EXPECT_EQ(*maps.catalog.find(LayerKey::Lines), names(high.lines));
    EXPECT_TRUE(maps.catalog.find(LayerKey::NewPolygons)->empty());
    ASSERT_EQ(maps.learning_sets.size(), 1u);
    // The first member is the file's name without its extension; the second is the parsed set,
    // whose continent happens to be the same word.
    EXPECT_EQ(maps.learning_sets[0].first, "Velkozemí");
    EXPECT_EQ(maps.learning_sets[0].second.continent, "Velkozemí");

    put("data/learning_sets/Chyba.json", R"({"Continent": "X", "items": {"lines": ["Vltava"]}})");
    try {
        // A new builder is needed to read the folder again with the added file. The other set is
        // still valid, so the error has to name both the file at fault and the missing term.
        MapBuilder(sources).build();
        FAIL() << "a set asking a term High lacks was accepted";
    } catch (const DataError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("Chyba.json"), std::string::npos) << what;
        EXPECT_NE(what.find("\"Vltava\""), std::string::npos) << what;
    }
}

// Two separate builds from the same sources are written to two folders and compared byte by byte,
// so any order that depends on chance, such as that of a hash table, would show.
TEST_F(MapBuilderTest, WritesAFolderTheGameLoadsAndTheSameBytesEveryTime) {
    fs::path first = root / "out1" / "maps", second = root / "out2" / "maps";
    BuiltMaps maps = MapBuilder(sources).build();
    std::vector<std::pair<std::string, std::uintmax_t>> written = write_maps(maps, first);
    write_maps(MapBuilder(sources).build(), second);
    // Three levels with five layer files each, the term catalogue and one learning set make 17
    // files.
    EXPECT_EQ(written.size(), 3u * 5 + 1 + 1);
    for (const auto& [file, bytes] : written) {
        std::string a = read_file(first / file);
        EXPECT_EQ(a.size(), bytes) << file;
        EXPECT_EQ(a, read_file(second / file)) << file << " differs between two builds";
        bool layer_file = file.starts_with("High") || file.starts_with("Medium") || file.starts_with("Low");
        bool one_line = a.find('\n') == std::string::npos;
        // A layer file with content must span several lines. An empty layer is just "{}" and fits
        // on one, as the catalogue and the sets do, so the two sides have to agree for every file.
        EXPECT_EQ(one_line, !layer_file || a == "{}")
            << file << ": layer files are indented, the catalogue and sets on one line";
    }
    EXPECT_EQ(read_file(first / "High_quality/custom_polygons.json"), "{}");
    // The loader takes the folder above "maps" as its resource root, hence parent_path. Reading
    // the files back shows that the game's own loader accepts them, with names and order intact.
    MapData loaded = load_data(ResourceRoot{first.parent_path()}, "High_quality");
    EXPECT_EQ(names(loaded.polygons), names(maps.levels[2].polygons));
    EXPECT_EQ(names(loaded.points), names(maps.levels[2].points));
    EXPECT_EQ(loaded.points.find("Hlavní Město")->rank, 12);
    EXPECT_EQ(TermCatalog::read(first / "terms.json"), maps.catalog);
    EXPECT_THROW(write_maps(maps, first), FileError) << "a folder with files in it is never written over";

    // A covered term (one the terms after it hide) says so in its file; the others carry no mark.
    ASSERT_GE(maps.levels[2].polygons.size(), 2u);
    // The name is copied before the records are changed, so it can still be compared after the
    // reload.
    const std::string marked = maps.levels[2].polygons.entries().front().first;
    // The lambda carries its own flag, which is true for the first record it sees and false from
    // then on, so exactly one term is marked as covered.
    maps.levels[2].polygons.update_records([&, first_record = true](ShapeRecord& record) mutable {
        record.covered = first_record;
        first_record = false;
    });
    const fs::path third = root / "out3" / "maps";
    write_maps(maps, third);
    // Just one occurrence means that an uncovered term has no "covered": true in the file. The
    // loop after it checks that the mark came back on the right term and that a missing mark reads
    // as false.
    EXPECT_EQ(count_of(read_file(third / "High_quality/polygons.json"), "\"covered\": true"), 1u);
    const MapData reread = load_data(ResourceRoot{third.parent_path()}, "High_quality");
    for (const auto& [name, record] : reread.polygons) EXPECT_EQ(record.covered, name == marked) << name;
}

}  // namespace
