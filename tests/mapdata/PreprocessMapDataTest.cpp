/*
 * Checks the step that turns a drawn list of points into the shape form the game loads: one part
 * holding the points and their bounding box. The first test compares the exact text of the result,
 * the second passes it through the writer and the layer reader, and the third feeds it malformed
 * records.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LayerReader.h"
#include "mapdata/PreprocessMapData.h"

namespace {

struct PreprocessCase {
    std::string name;
    std::string points;    // the drawn "geometry"
    std::string expected;  // the whole record afterwards, compact
};

// Expected boxes worked out by hand from the points.
const std::vector<PreprocessCase> kCases = {
    {"points that all share one x", "[[5.5, 1.0], [5.5, -3.25], [5.5, 7.0]]",
     R"({"geometry": [{"points": [[5.5, 1.0], [5.5, -3.25], [5.5, 7.0]], "bbox": [5.5, -3.25, 5.5, 7.0]}], "rank": 2})"},
    {"a single point", "[[1.5, 2.5]]",
     R"({"geometry": [{"points": [[1.5, 2.5]], "bbox": [1.5, 2.5, 1.5, 2.5]}], "rank": 2})"},
    {"integers stay integers in the box", "[[3, 4.5], [-1, 10], [2.0, 4]]",
     R"({"geometry": [{"points": [[3, 4.5], [-1, 10], [2.0, 4]], "bbox": [-1, 4, 3, 10]}], "rank": 2})"},
    {"of equal values the first one met is taken", "[[0, 2.0], [0.0, 2], [2, 0.0], [2.0, 0]]",
     R"({"geometry": [{"points": [[0, 2.0], [0.0, 2], [2, 0.0], [2.0, 0]], "bbox": [0, 0.0, 2, 2.0]}], "rank": 2})"},
    {"a closed ring", "[[0.0, 0.0], [4.0, 0.0], [4.0, 3.0], [0.0, 0.0]]",
     R"({"geometry": [{"points": [[0.0, 0.0], [4.0, 0.0], [4.0, 3.0], [0.0, 0.0]], "bbox": [0.0, 0.0, 4.0, 3.0]}],)"
     R"( "rank": 2})"},
};

TEST(PreprocessMapData, WrapsThePointsIntoOnePartWithItsBox) {
    for (const auto& c : kCases) {
        // The rank after the geometry shows that other members keep their value and place.
        json::Value record = json::parse(R"({"geometry": )" + c.points + R"(, "rank": 2})", c.name);
        preprocess_map_data(record);
        // Comparing text rather than values tells 2 from 2.0. For the points [0, 2.0], [0.0, 2],
        // [2, 0.0], [2.0, 0] the box must read [0, 0.0, 2, 2.0], each number in the form met
        // first.
        EXPECT_EQ(json::dump_compact(record), c.expected) << c.name;
    }
}

TEST(PreprocessMapData, ResultReadsBackAsAShapeRecord) {
    json::Value record = json::parse(R"({"geometry": [[14.1, 50.2], [14.9, 49.8], [15.3, 50.0]]})", "drawn");
    preprocess_map_data(record);
    json::Value layer(json::Object{{"Nová řeka", record}});
    LayerReader reader;
    ShapeTable table = reader.parse_shapes(json::dump_indented(layer), "rivers.json");
    const ShapeRecord* river = table.find("Nová řeka");
    ASSERT_NE(river, nullptr);
    ASSERT_EQ(river->geometry.size(), 1u);
    EXPECT_EQ(river->geometry[0].points, (std::vector<Point>{{14.1, 50.2}, {14.9, 49.8}, {15.3, 50.0}}));
    // The order is least x, least y, greatest x, greatest y; here the second point gives the least
    // y and the first the greatest.
    EXPECT_EQ(river->geometry[0].bbox, (std::array<double, 4>{14.1, 49.8, 15.3, 50.2}));
}

TEST(PreprocessMapData, RefusesWhatIsNoPlainListOfPoints) {
    // The last record already has the processed form, so running the step twice on a record must
    // be refused instead of wrapping it again.
    const std::vector<std::string> records = {
        R"([[1, 2]])",
        R"({"rank": 2})",
        R"({"geometry": []})",
        R"({"geometry": [1, 2]})",
        R"({"geometry": [[1, 2], [3]]})",
        R"({"geometry": [[1, "2"]]})",
        R"({"geometry": [{"points": [[1, 2]], "bbox": [1, 2, 1, 2]}]})",
    };
    for (const auto& text : records) {
        json::Value record = json::parse(text, "drawn");
        // Compared after the throw to show that a refused record is left untouched, with no
        // half-made geometry.
        const json::Value before = record;
        EXPECT_THROW(preprocess_map_data(record), std::invalid_argument) << text;
        EXPECT_EQ(record, before) << text;
    }
}

}  // namespace
