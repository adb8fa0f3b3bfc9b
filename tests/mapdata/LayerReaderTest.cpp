/*
 * Tests LayerReader, which turns the JSON of a map layer into a PointTable or a ShapeTable, from a
 * string in memory or from a file on disk. The first tests feed short texts to parse_points and
 * parse_shapes and check values, record order and tolerance of unknown members. The next group
 * builds layers of several sizes with shape_layer, writes them to a scratch folder and requires
 * read_shapes to give the same table, or the same error message, as parse_shapes. The last group
 * runs the kBadLayers table through one parameterised test, which checks that the DataError names
 * the source, the term and the fault.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "MapdataTestSupport.h"
#include "mapdata/DataError.h"
#include "mapdata/LayerReader.h"
#include "platform/Files.h"

namespace {

// Takes either table type, since it needs only that iteration yields pairs of name and record. The
// names come out in the table's own order, so comparing the result with a list checks the order
// too.
std::vector<std::string> names_of(const auto& table) {
    std::vector<std::string> names;
    for (const auto& [name, record] : table) names.push_back(name);
    return names;
}

// Brno lists its members in another order than Praha and starts with a nested unknown one, so
// finding a member must not depend on its place in the record.
TEST(LayerReaderPoints, ReadsRecordsInFileOrderAndSkipsUnknownMembers) {
    const std::string text = R"({
    "Praha": {"geometry": [14.42, 50.09], "rank": 10, "capital": true},
    "Brno": {"note": {"deep": [[[1]]], "x": "y"}, "capital": false, "rank": 7.5, "geometry": [16, -49.2]},
    "\u010cesk\u00e9 Bud\u011bjovice": {"geometry": [14.47, 48.97], "rank": 6, "capital": false, "extra": null}
})";
    LayerReader reader;
    PointTable table = reader.parse_points(text, "cities.json");
    EXPECT_EQ(names_of(table), (std::vector<std::string>{"Praha", "Brno", "České Budějovice"}));
    const PointRecord* praha = table.find("Praha");
    ASSERT_NE(praha, nullptr);
    EXPECT_EQ(praha->geometry, (Point{14.42, 50.09}));
    EXPECT_EQ(praha->rank, 10);
    EXPECT_TRUE(praha->capital);
    const PointRecord* brno = table.find("Brno");
    ASSERT_NE(brno, nullptr);
    // A number without a decimal point and a negative one are both valid coordinates: [16, -49.2]
    // becomes the doubles 16.0 and -49.2.
    EXPECT_EQ(brno->geometry, (Point{16, -49.2}));
    EXPECT_EQ(brno->rank, 7.5);
    EXPECT_FALSE(brno->capital);
}

// The first part of Německo gives points before bbox; the second starts with bbox and has an
// unknown member in between, so the order inside a part must not matter either. An empty geometry
// array is valid and gives a record with no parts.
TEST(LayerReaderShapes, ReadsPartsPointsAndBoxes) {
    const std::string text = R"({"Německo": {"geometry": [
        {"points": [[6.0, 51.85], [8.9, 54.9], [15, 51.1], [6.0, 51.85]], "bbox": [6.0, 51.1, 15, 54.9]},
        {"bbox": [13.1, 54.3, 13.7, 54.6], "source": "island", "points": [[13.1, 54.6], [13.7, 54.6], [13.2, 54.3]]}
    ], "population": 83}, "Krátká": {"geometry": [{"points": [[1, 2], [3, 4]], "bbox": [1, 2, 3, 4]}]},
    "Bez částí": {"geometry": []}, "Alpy": {"covered": true, "geometry": []},
    "Krkonoše": {"geometry": [], "covered": false}})";
    LayerReader reader;
    ShapeTable table = reader.parse_shapes(text, "polygons.json");
    EXPECT_EQ(names_of(table),
              (std::vector<std::string>{"Německo", "Krátká", "Bez částí", "Alpy", "Krkonoše"}));
    EXPECT_FALSE(table.find("Německo")->covered) << "a record without the member is not covered";
    EXPECT_TRUE(table.find("Alpy")->covered);
    EXPECT_FALSE(table.find("Krkonoše")->covered);
    const ShapeRecord* germany = table.find("Německo");
    ASSERT_NE(germany, nullptr);
    // ASSERT rather than EXPECT, because the checks below index both parts and would read past the
    // end of a shorter vector.
    ASSERT_EQ(germany->geometry.size(), 2u);
    EXPECT_EQ(germany->geometry[0].points,
              (std::vector<Point>{{6.0, 51.85}, {8.9, 54.9}, {15, 51.1}, {6.0, 51.85}}));
    EXPECT_EQ(germany->geometry[0].bbox, (std::array<double, 4>{6.0, 51.1, 15, 54.9}));
    EXPECT_EQ(germany->geometry[1].points, (std::vector<Point>{{13.1, 54.6}, {13.7, 54.6}, {13.2, 54.3}}));
    EXPECT_EQ(germany->geometry[1].bbox, (std::array<double, 4>{13.1, 54.3, 13.7, 54.6}));
    // A two-point ring is not this reader's business: drawing skips it.
    EXPECT_EQ(table.find("Krátká")->geometry[0].points.size(), 2u);
    EXPECT_TRUE(table.find("Bez částí")->geometry.empty());
}

// A table without records is valid input, unlike a file without any text, which kBadLayers expects
// to be refused as empty. Whitespace may stand before, inside and after the braces.
TEST(LayerReader, EmptyObjectIsAnEmptyTable) {
    LayerReader reader;
    EXPECT_TRUE(reader.parse_shapes("{}", "custom_polygons.json").empty());
    EXPECT_TRUE(reader.parse_points(" {\n} ", "cities.json").empty());
}

// The three bytes of the mark must not disturb parsing, yet they count in reported positions, so a
// byte offset from a message can be looked up directly in the file.
TEST(LayerReader, ByteOrderMarkIsSkippedAndPositionsCountFromTheFileStart) {
    LayerReader reader;
    PointTable table = reader.parse_points(
        "\xEF\xBB\xBF{\"A\": {\"geometry\": [1, 2], \"rank\": 3, \"capital\": true}}", "c.json");
    ASSERT_NE(table.find("A"), nullptr);
    EXPECT_EQ(table.find("A")->geometry, (Point{1, 2}));
    try {
        // The text "x" of the rank starts at byte 38 of the file, 35 of what follows the mark.
        reader.parse_points("\xEF\xBB\xBF{\"A\": {\"geometry\": [1, 2], \"rank\": \"x\", \"capital\": true}}",
                            "c.json");
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("(byte 38)"), std::string::npos) << e.what();
    }
}

// The second record of A replaces the first, so its geometry is {3, 3} and capital is true. It
// takes over the place of the first instead of being appended, so the order stays A, B.
TEST(LayerReader, RepeatedNameKeepsFirstPlaceAndLastRecord) {
    const std::string text = R"({
        "A": {"geometry": [1, 1], "rank": 1, "capital": false},
        "B": {"geometry": [2, 2], "rank": 2, "capital": false},
        "A": {"geometry": [3, 3], "rank": 3, "capital": true}})";
    LayerReader reader;
    PointTable table = reader.parse_points(text, "cities.json");
    EXPECT_EQ(names_of(table), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(table.find("A")->geometry, (Point{3, 3}));
    EXPECT_TRUE(table.find("A")->capital);
}

// The same reader takes 2000 records, then one, then 2000 again. The counts would go wrong if
// records of the long text leaked into the short one, or if something sized for the short text
// were kept for the long one.
TEST(LayerReader, OneReaderServesSeveralFilesOfDifferentSizes) {
    LayerReader reader;
    std::string big = "{";
    // The comma goes in front of each record but the first, so the object gets no trailing comma.
    // Wrapping the second literal in std::string is what makes the first + compile, as two
    // character pointers cannot be added.
    for (int i = 0; i < 2000; ++i)
        big += (i ? "," : "") + std::string("\"t") + std::to_string(i) +
               "\": {\"geometry\": [{\"points\": [[1.5, 2], [3, 4], [5, 6]], \"bbox\": [1.5, 2, 5, 6]}]}";
    big += "}";
    EXPECT_EQ(reader.parse_shapes(big, "big.json").size(), 2000u);
    EXPECT_EQ(reader.parse_shapes(R"({"x": {"geometry": []}})", "small.json").size(), 1u);
    EXPECT_EQ(reader.parse_shapes(big, "big.json").size(), 2000u);
}

// A layer file of `records` shapes, each with its own numbers, padded with spaces before the closing
// brace to at least `at_least` bytes.
std::string shape_layer(std::size_t records, std::size_t at_least = 0) {
    std::string text = "{";
    for (std::size_t i = 0; i < records; ++i) {
        // x differs in each record, so a record read from the wrong place shows up as a wrong
        // number. Record 91 gets x = 91.25 and y = 1.5, because i % 90 starts again at 90.
        const std::string x = std::to_string(i) + ".25", y = std::to_string(i % 90) + ".5";
        text += (i ? ",\n" : "\n") + std::string("\"t") + std::to_string(i) + "\": {\"geometry\": [{\"points\": [[" +
                x + ", " + y + "], [" + x + ", 1], [0, " + y + "]], \"bbox\": [0, 1, " + x + ", " + y + "]}]}";
    }
    // The 2 stands for the newline and brace added by the return, so a padded text has exactly
    // at_least bytes: for 4194304, the spaces bring text to 4194302. A text that is already long
    // enough gets no padding.
    if (text.size() + 2 < at_least) text.append(at_least - text.size() - 2, ' ');
    return text + "\n}";
}

// Turns the outcome of a read into a string, so that two reads can be compared by one equality
// check whether they succeed or fail. Only DataError becomes text; another exception passes
// through to the test.
std::string message_of(const std::function<void()>& read) {
    try {
        read();
    } catch (const DataError& e) {
        return e.what();
    }
    return "no error";
}

// What is read from a file must be what is parsed from the same text in memory, whichever way the
// file is brought in: small files are mapped, large ones (2 MiB and more) read into huge pages where
// the kernel gives them. Faults must be placed the same, up to the file's last byte; a file whose
// size is a whole number of huge pages still has its padding.
TEST(LayerReaderFiles, ReadFromDiskAsFromMemoryAtEverySize) {
    // 2 << 20 is 2097152 bytes. The cases have to lie on both sides of it to exercise both ways of
    // bringing a file in.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    struct Case {
        std::string name;
        std::string text;
    };
    const std::string big = shape_layer(30000);
    // The large cases are cut from this text. If shape_layer ever wrote shorter records, they
    // could drop below the limit and repeat the small case unnoticed; this stops the test instead.
    ASSERT_GT(big.size(), kHugePage);
    // The cuts depend on how the last record ends: 29999.25, 29.5]}]} and then a newline and a
    // brace, 20 bytes in all. Removing 20 leaves the bbox open after its second number, and the
    // added text puts a string where the third belongs. Removing 40 ends the text inside the 29.5
    // of the last point. Replacing the final } by ] puts the fault on the very last byte. A change
    // to the format or the record count of shape_layer has to keep these in step.
    const std::vector<Case> cases = {
        {"small", shape_layer(3)},
        {"small with a byte-order mark", "\xEF\xBB\xBF" + shape_layer(3)},
        {"large", big},
        {"large with a byte-order mark", "\xEF\xBB\xBF" + big},
        {"exactly two huge pages", shape_layer(100, 2 * kHugePage)},
        {"large, cut short", big.substr(0, big.size() - 40)},
        {"large, fault in the last record", big.substr(0, big.size() - 20) + "\"x\"]}]}\n}"},
        {"large, fault in the last byte", big.substr(0, big.size() - 1) + "]"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == "exactly two huge pages") {
            ASSERT_EQ(c.text.size(), 2 * kHugePage);
        }
        const auto path = dir.path() / "layer.json";
        write_file_atomic(path, c.text);
        LayerReader reader;
        // Messages begin with the source name, so the text in memory is parsed under the file's
        // path; under another name the two messages could not be equal.
        const std::string source = path.string();
        const std::string in_memory = message_of([&] { reader.parse_shapes(c.text, source); });
        const std::string from_file = message_of([&] { reader.read_shapes(path); });
        EXPECT_EQ(from_file, in_memory);
        // For the faulty cases the message is all there is to compare. The others go on to a
        // comparison of the tables.
        if (in_memory != "no error") continue;
        const ShapeTable expected = reader.parse_shapes(c.text, source);
        // Starts out empty and must come back holding what file_identity reports for the same
        // path. The argument is optional, as the call above shows.
        std::optional<FileIdentity> identity;
        const ShapeTable table = reader.read_shapes(path, &identity);
        EXPECT_EQ(identity, file_identity(path));
        ASSERT_EQ(table.size(), expected.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            const auto& [name, record] = table.entries()[i];
            const auto& [expected_name, expected_record] = expected.entries()[i];
            ASSERT_EQ(name, expected_name);
            // shape_layer writes one part per record, and the check also guards the [0] in the
            // lines below.
            ASSERT_EQ(record.geometry.size(), 1u) << name;
            EXPECT_EQ(record.geometry[0].points, expected_record.geometry[0].points) << name;
            EXPECT_EQ(record.geometry[0].bbox, expected_record.geometry[0].bbox) << name;
        }
    }
}

enum class Layer { Points, Shapes };

// One text to refuse, with what its message must contain. The name also becomes part of the gtest
// name, so it has to stay unique once its punctuation and spaces are replaced.
struct BadLayer {
    std::string name;
    Layer layer;
    std::string text;
    std::string fault;  // words the message must hold
    std::string term;   // the term the message must name; "" when the fault is outside any record
};

// gtest finds this overload through the namespace of BadLayer when it prints a parameter. Without
// it, the output would show the raw bytes of the struct.
void PrintTo(const BadLayer& c, std::ostream* os) { *os << c.name; }

// A valid part for rows that need one. It must stay above kBadLayers, whose initialiser reads it,
// because objects in one source file are initialised in the order of their definitions.
const std::string kPart = R"({"points": [[1, 2], [3, 4], [5, 6]], "bbox": [1, 2, 5, 6]})";

// deep_array(3) gives [[[]]]. With 100000 levels, a reader that recursed once per level could run
// out of stack instead of reporting the fault.
std::string deep_array(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Columns count from 1 and bytes from 0: in the row with the wrong closer, the points array opens
// at the 35th character, which is column 35 and byte 34. Parts count from 1 as well, so with kPart
// as a valid first part, the one without a bbox is part 2. The truncated rows leave the term empty
// although their text holds a name, so nothing is demanded about it.
const std::vector<BadLayer> kBadLayers = {
    {"covered not a boolean", Layer::Shapes, R"({"Alpy": {"geometry": [], "covered": 1}})",
     "\"covered\" must be true or false", "Alpy"},
    {"empty file", Layer::Points, "", "empty", ""},
    {"truncated", Layer::Shapes, R"({"Labe": {"geometry": [{"points": [[1, 2], [3)", "the text ends", ""},
    {"truncated after a number", Layer::Points, R"({"Praha": {"geometry": [14.42, 50.09)", "the text ends",
     ""},
    {"closer that does not match", Layer::Shapes, R"({"Labe": {"geometry": [{"points": [[1, 2]}]}})",
     "where the array opened at line 1, column 35 (byte 34) needs ']'", "Labe"},
    {"not JSON", Layer::Points, "Praha", "one object", ""},
    {"top level an array", Layer::Shapes, "[" + kPart + "]", "one object", ""},
    {"top level a number", Layer::Points, "42", "one object", ""},
    {"record not an object", Layer::Points, R"({"Praha": [14.42, 50.09]})", "record must be an object",
     "Praha"},
    {"point geometry a string", Layer::Points,
     R"({"Praha": {"geometry": "14.42 50.09", "rank": 1, "capital": true}})", "position [x, y]", "Praha"},
    {"point of one number", Layer::Points, R"({"Praha": {"geometry": [14.42], "rank": 1, "capital": true}})",
     "position [x, y]", "Praha"},
    {"point of three numbers", Layer::Points,
     R"({"Praha": {"geometry": [14.42, 50.09, 3], "rank": 1, "capital": true}})", "position [x, y]", "Praha"},
    {"point with a text coordinate", Layer::Points,
     R"({"Praha": {"geometry": [14.42, "50"], "rank": 1, "capital": true}})", "position [x, y]", "Praha"},
    {"rank a string", Layer::Points, R"({"Brno": {"geometry": [16.6, 49.2], "rank": "8", "capital": false}})",
     "\"rank\" must be a number", "Brno"},
    {"capital a number", Layer::Points, R"({"Brno": {"geometry": [16.6, 49.2], "rank": 8, "capital": 0}})",
     "\"capital\" must be true or false", "Brno"},
    {"rank missing", Layer::Points, R"({"Brno": {"geometry": [16.6, 49.2], "capital": false}})",
     "no \"rank\"", "Brno"},
    {"capital missing", Layer::Points, R"({"Brno": {"geometry": [16.6, 49.2], "rank": 8}})", "no \"capital\"",
     "Brno"},
    {"point geometry missing", Layer::Points, R"({"Brno": {"rank": 8, "capital": false}})", "no \"geometry\"",
     "Brno"},
    {"coordinate 1e400", Layer::Points,
     R"({"Brno": {"geometry": [1e400, 49.2], "rank": 8, "capital": false}})", "too large", "Brno"},
    {"rank NaN", Layer::Points, R"({"Brno": {"geometry": [16.6, 49.2], "rank": NaN, "capital": false}})",
     "NaN", "Brno"},
    {"coordinate not a valid number", Layer::Points,
     R"({"Brno": {"geometry": [16.6.1, 49.2], "rank": 8, "capital": false}})", "not a valid number", "Brno"},
    {"shape geometry a string", Layer::Shapes, R"({"Labe": {"geometry": "none"}})", "array of parts", "Labe"},
    {"shape geometry a plain list of points", Layer::Shapes, R"({"Labe": {"geometry": [[1, 2], [3, 4]]}})",
     "array of parts", "Labe"},
    {"shape geometry missing", Layer::Shapes, R"({"Labe": {"name": "Elbe"}})", "no \"geometry\"", "Labe"},
    {"points not an array", Layer::Shapes,
     R"({"Labe": {"geometry": [{"points": {"x": 1}, "bbox": [1, 2, 3, 4]}]}})", "array of [x, y] pairs",
     "Labe"},
    {"points holding a bare number", Layer::Shapes,
     R"({"Labe": {"geometry": [{"points": [[1, 2], 3], "bbox": [1, 2, 3, 4]}]}})", "array of [x, y] pairs",
     "Labe"},
    {"points holding a triple", Layer::Shapes,
     R"({"Labe": {"geometry": [{"points": [[1, 2], [3, 4, 5]], "bbox": [1, 2, 3, 4]}]}})",
     "array of [x, y] pairs", "Labe"},
    {"points missing", Layer::Shapes, R"({"Labe": {"geometry": [{"bbox": [1, 2, 3, 4]}]}})", "no \"points\"",
     "Labe"},
    {"bbox of three numbers", Layer::Shapes,
     R"({"Labe": {"geometry": [{"points": [[1, 2]], "bbox": [1, 2, 3]}]}})", "\"bbox\" must be four numbers",
     "Labe"},
    {"bbox of five numbers", Layer::Shapes,
     R"({"Labe": {"geometry": [{"points": [[1, 2]], "bbox": [1, 2, 3, 4, 5]}]}})",
     "\"bbox\" must be four numbers", "Labe"},
    {"bbox missing", Layer::Shapes, R"({"Labe": {"geometry": [)" + kPart + R"(, {"points": [[1, 2]]}]}})",
     "part 2 of \"geometry\" has no \"bbox\"", "Labe"},
    {"bbox holding Infinity", Layer::Shapes,
     R"({"Labe": {"geometry": [{"points": [[1, 2]], "bbox": [1, 2, Infinity, 4]}]}})", "Infinity", "Labe"},
    {"invalid UTF-8 in a name", Layer::Shapes, "{\"Lab\xE9\": {\"geometry\": []}}", "UTF-8", ""},
    {"geometry nested 100000 deep", Layer::Points,
     R"({"Brno": {"geometry": )" + deep_array(100000) + R"(, "rank": 8, "capital": false}})",
     "position [x, y]", "Brno"},
    {"text after the table", Layer::Shapes, R"({"Labe": {"geometry": []}} {})", "after the end", ""},
};

class LayerReaderRefuses : public ::testing::TestWithParam<BadLayer> {};

TEST_P(LayerReaderRefuses, NamingFileTermAndFault) {
    const auto& c = GetParam();
    LayerReader reader;
    try {
        if (c.layer == Layer::Points)
            reader.parse_points(c.text, "maps/High_quality/some.json");
        else
            reader.parse_shapes(c.text, "maps/High_quality/some.json");
        FAIL() << "read without error: " << c.name;
    } catch (const DataError& e) {
        std::string message = e.what();
        // With a start of 0, rfind can match only at the beginning, so this asks whether the
        // message starts with the source name, a colon and a space.
        EXPECT_EQ(message.rfind("maps/High_quality/some.json: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
        if (!c.term.empty()) {
            EXPECT_NE(message.find("term \"" + c.term + "\""), std::string::npos) << message;
        }
        if (c.name != "empty file") {
            EXPECT_NE(message.find("line 1, column "), std::string::npos) << message;
        }
    }
}

// gtest allows only letters, digits and underscores here, so "rank a string" becomes
// rank_a_string.
INSTANTIATE_TEST_SUITE_P(Cases, LayerReaderRefuses, ::testing::ValuesIn(kBadLayers), [](const auto& info) {
    std::string name;
    // The cast is needed because isalnum is undefined for negative values other than EOF, and a
    // plain char can be negative for bytes outside ASCII.
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// The parameterised tests are registered under Cases/LayerReaderRefuses, so this plain test can
// share the suite name without a clash.
TEST(LayerReaderRefuses, PointsAtTheLineOfTheFault) {
    const std::string text =
        "{\n"
        "    \"Praha\": {\"geometry\": [14.42, 50.09], \"rank\": 10, \"capital\": true},\n"
        "    \"Brno\": {\n"
        "        \"geometry\": [16.6, 49.2],\n"
        "        \"rank\": \"eight\",\n"
        "        \"capital\": false\n"
        "    }\n"
        "}";
    LayerReader reader;
    try {
        reader.parse_points(text, "cities.json");
        FAIL() << "no error";
    } catch (const DataError& e) {
        // The position is that of the bad value, not of its member name. On the fifth line, eight
        // spaces are followed by "rank" in columns 9 to 14, a colon in 15 and a space in 16, so
        // the value starts in column 17.
        EXPECT_NE(std::string(e.what()).find("cities.json: line 5, column 17"), std::string::npos)
            << e.what();
    }
}

}  // namespace
