/*
 * Checks how the term catalogue turns JSON into ordered lists of names under keys and back again.
 * Most tests build a catalogue from a text literal through from_text, then look at its entries
 * directly or compare the compact dump of to_json, which shows order, duplicates and escapes in a
 * single string. The tests that need a path in the error message or an exact copy on disk go
 * through TermCatalog::read and write in a scratch folder instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapdataTestSupport.h"
#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/TermCatalog.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

TermCatalog from_text(const std::string& text) {
    return TermCatalog::from_json(json::parse(text, "terms.json"), "terms.json");
}

TEST(TermCatalog, ReadsKeysAndNamesInFileOrder) {
    TermCatalog catalog =
        from_text(R"({"points": ["Praha", "Brno", "Praha"], "lines": [], "polygons": ["\u010cesko"]})");
    ASSERT_EQ(catalog.entries.size(), 3u);
    EXPECT_EQ(catalog.entries[0].first, "points");
    EXPECT_EQ(catalog.entries[1].first, "lines");
    EXPECT_EQ(catalog.entries[2].first, "polygons");
    // A key that is present with an empty list gives a pointer to an empty list, while an absent
    // key gives null. Callers must therefore test the pointer before they dereference it, as the
    // last check here shows for BluePolygons.
    ASSERT_NE(catalog.find(LayerKey::Points), nullptr);
    EXPECT_EQ(*catalog.find(LayerKey::Points), (TermCatalog::Names{"Praha", "Brno", "Praha"}));
    EXPECT_EQ(*catalog.find(LayerKey::Polygons), (TermCatalog::Names{"Česko"}));
    EXPECT_TRUE(catalog.find(LayerKey::Lines)->empty());
    EXPECT_EQ(catalog.find(LayerKey::BluePolygons), nullptr);
}

// Comparing raw bytes rather than parsed values also pins spacing, escapes and line ends, so
// loading and saving an untouched catalogue leaves the file identical.
TEST(TermCatalog, FixtureRoundTripsByteForByte) {
    ScratchDir dir;
    fs::path source = fixture_root() / "maps" / "terms.json";
    TermCatalog catalog = TermCatalog::read(source);
    EXPECT_EQ(catalog.entries.size(), 5u);
    catalog.write(dir.path() / "terms.json");
    EXPECT_EQ(read_file(dir.path() / "terms.json"), read_file(source));
}

TEST(TermCatalog, AppendGoesToTheEndOfItsListOrAddsTheKey) {
    TermCatalog catalog = from_text(R"({"polygons": ["Česko"], "points": ["Praha"]})");
    catalog.append(LayerKey::Points, "Kolín");
    // "Praha" is already in the list, and appending it again must add a second entry: names are
    // not made unique.
    catalog.append(LayerKey::Points, "Praha");
    catalog.append(LayerKey::NewPolygons, "Můj les");
    EXPECT_EQ(json::dump_compact(catalog.to_json()),
              R"({"polygons": ["\u010cesko"], "points": ["Praha", "Kol\u00edn", "Praha"], )"
              R"("new_polygons": ["M\u016fj les"]})");
}

TEST(TermCatalog, UnknownKeysAreKeptAndReported) {
    const std::string text = R"({"mountains": ["Sn\u011b\u017eka"], "points": ["Praha"], "": []})";
    TermCatalog catalog = from_text(text);
    // The empty string counts as an unknown key like any other, and the result follows file order;
    // "points" is known and so is missing from it.
    EXPECT_EQ(catalog.unknown_keys(), (std::vector<std::string>{"mountains", ""}));
    // Both sides pass through the same dump, so the comparison is about keys, order and names, not
    // about the spacing of the literal.
    EXPECT_EQ(json::dump_compact(catalog.to_json()), json::dump_compact(json::parse(text, "t")));
}

// The second "points" replaces the list ["A"] with ["B", "C"] but does not move behind "lines".
TEST(TermCatalog, RepeatedKeyKeepsFirstPlaceAndLastList) {
    TermCatalog catalog = from_text(R"({"points": ["A"], "lines": ["L"], "points": ["B", "C"]})");
    EXPECT_EQ(json::dump_compact(catalog.to_json()), R"({"points": ["B", "C"], "lines": ["L"]})");
}

struct BadCatalog {
    std::string text;
    // A fragment that the message must contain after the path; items are counted from 1, so the 3
    // in ["Praha", 3] is item 2.
    std::string fault;
};

TEST(TermCatalog, RefusesWhatIsNoObjectOfNameLists) {
    const std::vector<BadCatalog> cases = {
        {R"(["points", ["Praha"]])", "one object"},
        {R"("Praha")", "one object"},
        {R"({"points": "Praha"})", "\"points\" must map to an array"},
        {R"({"points": {"Praha": 1}})", "\"points\" must map to an array"},
        {R"({"points": ["Praha", 3]})", "\"points\", item 2: a term name must be a text"},
        {R"({"lines": [null]})", "\"lines\", item 1"},
        {R"({"lines": [["Labe"]]})", "\"lines\", item 1"},
    };
    ScratchDir dir;
    fs::path path = dir.path() / "terms.json";
    for (const auto& c : cases) {
        write_file_atomic(path, c.text);
        try {
            TermCatalog::read(path);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would return from
            // the test.
            ADD_FAILURE() << "read without error: " << c.text;
        } catch (const DataError& e) {
            std::string message = e.what();
            // rfind with start position 0 can match only at the beginning, so this demands that
            // the message starts with the path.
            EXPECT_EQ(message.rfind(path.string() + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.fault), std::string::npos) << message;
        }
    }
}

TEST(TermCatalog, FileErrorsNameTheFile) {
    ScratchDir dir;
    fs::path path = dir.path() / "terms.json";
    try {
        // Nothing has been written to the path yet, so this is the missing file and a FileError;
        // the cut-off JSON below can be read but not parsed, and gives a DataError with the line.
        TermCatalog::read(path);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
    write_file_atomic(path, R"({"points": ["Praha",)");
    try {
        TermCatalog::read(path);
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(path.string() + ": line 1", 0), 0u) << e.what();
    }
}

}  // namespace
