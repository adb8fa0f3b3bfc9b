/*
 * Tests ItemSet, an ordered map from layer key to term names, and the LearningSet built on it,
 * which is read from and written to JSON files. Reading keeps the key order of the file, while
 * writing uses one fixed order with all five keys; the tests pin each direction alone and then
 * both together. Malformed content must raise DataError beginning with the path, a missing file
 * FileError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapdataTestSupport.h"
#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LearningSet.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

TEST(ItemSet, SetReplacesInPlaceAndAppendsNewKeys) {
    // Lines is given twice: the later names win but stay at index 0, so two entries remain. The
    // repeated Vltava shows that names within a key are not merged.
    ItemSet items{
        {LayerKey::Lines, {"Labe"}}, {LayerKey::Points, {"Praha"}}, {LayerKey::Lines, {"Vltava", "Vltava"}}};
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items.entries()[0].first, LayerKey::Lines);
    EXPECT_EQ(items.names(LayerKey::Lines), (ItemSet::Names{"Vltava", "Vltava"}));
    items.set(LayerKey::Points, {"Brno"});
    // A key with an empty list still counts as present, whereas names() gives an empty list for an
    // absent key too. Only contains() and find() tell the two apart.
    items.set(LayerKey::Polygons, {});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items.entries()[1], (ItemSet::Entry{LayerKey::Points, {"Brno"}}));
    EXPECT_EQ(items.entries()[2].first, LayerKey::Polygons);
    EXPECT_TRUE(items.contains(LayerKey::Polygons));
    EXPECT_FALSE(items.contains(LayerKey::BluePolygons));
    EXPECT_TRUE(items.names(LayerKey::BluePolygons).empty());
    EXPECT_EQ(items.find(LayerKey::BluePolygons), nullptr);
}

TEST(LearningSet, FixtureSetsReadAndRoundTripByteForByte) {
    ScratchDir dir;
    for (const auto& entry : fs::directory_iterator(fixture_root() / "maps" / "learning_sets")) {
        SCOPED_TRACE(entry.path().string());
        LearningSet set = read_learning_set(entry.path());
        EXPECT_FALSE(set.continent.empty());
        for (LayerKey key : {LayerKey::Polygons, LayerKey::Lines, LayerKey::BluePolygons, LayerKey::Points})
            EXPECT_TRUE(set.items.contains(key)) << layer_key_name(key);
        fs::path copy = dir.path() / entry.path().filename();
        write_learning_set(copy, set);
        EXPECT_EQ(read_file(copy), read_file(entry.path()));
    }
}

TEST(LearningSet, WritesContinentThenAllFiveKeysInTheirOrder) {
    LearningSet set{"Střední Evropa", ItemSet{{LayerKey::Points, {"Praha", "Praha"}},
                                              {LayerKey::NewPolygons, {"Můj les"}},
                                              {LayerKey::Polygons, {"Česko"}}}};
    EXPECT_EQ(
        json::dump_compact(learning_set_to_json(set)),
        R"({"Continent": "St\u0159edn\u00ed Evropa", "items": {"polygons": ["\u010cesko"], )"
        R"("blue_polygons": [], "points": ["Praha", "Praha"], "lines": [], "new_polygons": ["M\u016fj les"]}})");
}

TEST(LearningSet, ReadKeepsKeyOrderRepeatsAndIgnoresOtherMembers) {
    json::Value v = json::parse(
        R"({"items": {"lines": ["Labe", "Labe"], "points": []}, "Continent": "Evropa", "author": "nikdo"})",
        "t");
    LearningSet set = learning_set_from_json(v, "set.json");
    EXPECT_EQ(set.continent, "Evropa");
    ASSERT_EQ(set.items.size(), 2u);
    EXPECT_EQ(set.items.entries()[0], (ItemSet::Entry{LayerKey::Lines, {"Labe", "Labe"}}));
    EXPECT_EQ(set.items.entries()[1], (ItemSet::Entry{LayerKey::Points, {}}));
}

TEST(LearningSet, WrittenSetReadsBackEqual) {
    ScratchDir dir;
    LearningSet set{"Asie 😀 \"uvozovky\"", ItemSet{}};
    // All five keys are filled, because an absent key is written as an empty array and would come
    // back as an additional entry.
    for (LayerKey key : {LayerKey::Polygons, LayerKey::BluePolygons, LayerKey::Points, LayerKey::Lines,
                         LayerKey::NewPolygons})
        set.items.set(key, {std::string(layer_key_name(key)) + " č", "x\\y"});
    fs::path path = dir.path() / "Asie - vše.json";
    write_learning_set(path, set);
    EXPECT_EQ(read_learning_set(path), set);
}

struct BadSet {
    std::string text;
    std::string fault;
};

TEST(LearningSet, RefusesMalformedSetsNamingTheFile) {
    const std::vector<BadSet> cases = {
        {R"(["Evropa"])", "one object"},
        {R"({"items": {}})", "no \"Continent\""},
        {R"({"Continent": 5, "items": {}})", "\"Continent\" must be a text"},
        {R"({"Continent": "Evropa"})", "no \"items\""},
        {R"({"Continent": "Evropa", "items": [["points", "Praha"]]})", "\"items\" must be an object"},
        {R"({"Continent": "Evropa", "items": {"mountains": []}})", "\"mountains\" is not a layer key"},
        {R"({"Continent": "Evropa", "items": {"points": "Praha"}})", "\"points\" must map to an array"},
        {R"({"Continent": "Evropa", "items": {"points": ["Praha", 1]}})",
         "\"points\", item 2: a term name must be a text"},
        {R"({"Continent": "Evropa", "items": {"points": [)", "the text ends"},
    };
    ScratchDir dir;
    fs::path path = dir.path() / "Špatná sada.json";
    for (const auto& c : cases) {
        write_file_atomic(path, c.text);
        try {
            read_learning_set(path);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << "read without error: " << c.text;
        } catch (const DataError& e) {
            std::string message = e.what();
            EXPECT_EQ(message.rfind(path.string() + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.fault), std::string::npos) << message;
        }
    }
    EXPECT_THROW(read_learning_set(dir.path() / "missing.json"), FileError);
}

}  // namespace
