/*
 * Checks what json::parse makes of a text, which texts it refuses and with what message, and how a
 * json::Value is searched, changed and converted. Accepted texts are compared with values built by
 * hand, and member order is checked through the list of names. Refused texts stand in one table
 * that feeds a parameterized test, where each must raise a DataError naming the source, the fault
 * and, where known, the position. The file loading test goes through real files in a scratch
 * folder, and the last tests build their values without the reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "MapdataTestSupport.h"
#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "platform/Files.h"

namespace {

// Takes the names in the order the object stores them, so one comparison with a vector checks
// names, order and count together.
std::vector<std::string> member_names(const json::Value& v) {
    std::vector<std::string> names;
    for (const auto& [name, value] : v.as_object()) names.push_back(name);
    return names;
}

TEST(JsonRead, KeepsMemberOrderAndMergesRepeatedNames) {
    json::Value v =
        json::parse(R"({"b": 1, "a": {"z": [], "y": null, "z": {"w": 1, "w": 2}}, "b": "second"})", "t");
    ASSERT_TRUE(v.is_object());
    // A repeated name is one member in the first one's place with the later value, at every depth.
    EXPECT_EQ(member_names(v), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(member_names(*v.find("a")), (std::vector<std::string>{"z", "y"}));
    EXPECT_EQ(*v.find("b"), json::Value("second"));
    // The later z replaces the empty array, and the repeated w inside it is merged as well,
    // leaving only the 2.
    EXPECT_EQ(*v.find("a")->find("z"), (json::Value(json::Object{{"w", 2}})));
}

TEST(JsonRead, MergesRepeatedNamesInLargeObjects) {
    // Tables of many names are looked up through an index; repeats far apart must still merge.
    std::string text = "{";
    // Gives n0 to n199 the places 0 to 199, each with its own number as value; the comma left at
    // the end lets the next line go on with more members.
    for (int i = 0; i < 200; ++i) text += "\"n" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    // Three repeats and one new name: 200 + 1 = 201 members, with extra in the last place, 200.
    text += "\"n3\": \"late\", \"n150\": [], \"extra\": 1, \"n0\": null}";
    json::Value v = json::parse(text, "t");
    const auto names = member_names(v);
    ASSERT_EQ(names.size(), 201u);
    EXPECT_EQ(names[0], "n0");
    EXPECT_EQ(names[3], "n3");
    EXPECT_EQ(names[200], "extra");
    EXPECT_EQ(v.as_object()[0].second, json::Value(nullptr));
    EXPECT_EQ(v.as_object()[3].second, json::Value("late"));
    EXPECT_EQ(v.as_object()[150].second, json::Value(json::Array{}));
    // A neighbour that was never repeated must keep its value while the members around it are
    // replaced.
    EXPECT_EQ(v.as_object()[4].second, json::Value(4));
}

// The expected value is built from an int, a double or a BigInt, so a case states the kind of
// number as well as its size.
struct NumberCase {
    std::string token;
    json::Value expected;
};

TEST(JsonRead, NumbersKeepTheirKindAsWritten) {
    // The kind follows the spelling: a point or an exponent makes a double, even for a whole
    // number such as 1E2. Plain digits make a 64-bit integer as long as they fit;
    // 9223372036854775807 is the last that does, and one more becomes a BigInt that keeps its
    // digits as text. A number too small for a double becomes zero, whereas one too large is
    // refused, as kBadTexts shows with 1e400.
    const std::vector<NumberCase> cases = {
        {"2", json::Value(2)},
        {"2.0", json::Value(2.0)},
        {"-0", json::Value(0)},
        {"1E2", json::Value(100.0)},
        {"1e+2", json::Value(100.0)},
        {"-2.5e-3", json::Value(-0.0025)},
        {"9223372036854775807", json::Value(std::numeric_limits<std::int64_t>::max())},
        {"-9223372036854775808", json::Value(std::numeric_limits<std::int64_t>::min())},
        {"9223372036854775808", json::Value(json::BigInt{"9223372036854775808"})},
        {"-123456789012345678901234567890", json::Value(json::BigInt{"-123456789012345678901234567890"})},
        {"5e-324", json::Value(std::numeric_limits<double>::denorm_min())},
        {"1e-400", json::Value(0.0)},
        {"1.7976931348623157e308", json::Value(std::numeric_limits<double>::max())},
    };
    for (const auto& c : cases) {
        // Inside an array and alone: the root scalar is read by another path.
        json::Value in_array = json::parse("[" + c.token + "]", "t");
        EXPECT_EQ(in_array.as_array().at(0), c.expected) << c.token;
        EXPECT_EQ(json::parse(c.token, "t"), c.expected) << c.token;
    }
    // The sign needs its own check because -0.0 == 0.0 holds for doubles, so the comparisons above
    // could not tell them apart.
    EXPECT_TRUE(std::signbit(json::parse("-0.0", "t").as_double()));
    EXPECT_TRUE(std::signbit(json::parse("-1e-400", "t").as_double()));
    // Without a point or exponent -0 is an integer, which has no negative zero, so the sign is
    // gone after conversion.
    EXPECT_FALSE(std::signbit(json::parse("[-0]", "t").as_array()[0].as_double()));
}

TEST(JsonRead, TextsAreDecodedToUtf8) {
    json::Value v =
        json::parse(R"(["\u010cesko", "\ud83d\ude00", "Maďarsko", "a\"\\\/\b\f\n\r\t", "\u0000x"])", "t");
    const auto& a = v.as_array();
    EXPECT_EQ(a[0].as_string(), "Česko");
    // The two escapes form a surrogate pair and must come out as one character of four bytes, not
    // as two characters.
    EXPECT_EQ(a[1].as_string(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(a[2].as_string(), "Maďarsko");
    EXPECT_EQ(a[3].as_string(), "a\"\\/\b\f\n\r\t");
    // The length is given because a string built from the bare literal would end at its zero byte.
    EXPECT_EQ(a[4].as_string(), std::string("\0x", 2));
}

TEST(JsonRead, NestingUpToTheLimitIsRead) {
    // Exactly at the limit; kBadTexts holds the text one level deeper, which must be refused.
    std::string text = std::string(json::kMaxDepth, '[') + std::string(json::kMaxDepth, ']');
    json::Value v = json::parse(text, "t");
    std::size_t depth = 0;
    // Steps from each array into its first element and counts the levels. The innermost array is
    // empty, and the break must leave the loop there: the step would set p to null and the loop
    // condition would then read through it.
    for (const json::Value* p = &v; p->is_array(); p = p->as_array().empty() ? nullptr : &p->as_array()[0]) {
        ++depth;
        if (p->as_array().empty()) break;
    }
    EXPECT_EQ(depth, json::kMaxDepth);
}

TEST(JsonRead, ByteOrderMarkIsSkippedAndPositionsStillCountFromTheFileStart) {
    EXPECT_EQ(json::parse("\xEF\xBB\xBF{\"a\": 1}", "t"), json::Value(json::Object{{"a", json::Value(1)}}));
    try {
        json::parse("\xEF\xBB\xBF[1,]", "bom.json");
        // Reached only if the text was accepted; without it a parse that raises nothing would pass
        // the test unchecked.
        FAIL() << "no error";
    } catch (const DataError& e) {
        // '[' is byte 3; the fault is found at the ']' at byte 6.
        EXPECT_NE(std::string(e.what()).find("(byte 6)"), std::string::npos) << e.what();
    }
}

// One text to refuse. Both fault and position are looked for as parts of the message, so a case
// can leave the end of a position open, as the missing colon does with its column.
struct BadText {
    std::string name;
    std::string text;
    std::string fault;     // words the message must hold
    std::string position;  // "line L, column C", or "" when the position is not known
};

// GoogleTest calls this to show a case in its messages; otherwise it would print the bytes of the
// object. It has to stay in the namespace of BadText to be found.
void PrintTo(const BadText& c, std::ostream* os) { *os << c.name; }

// Closes as many arrays as it opens, so the depth is the only thing wrong with the text.
std::string deep(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Lines and columns count from 1, bytes from 0. A text that ends too early is reported one past
// its last character: {"a": [1, 2 has 11 characters, which gives column 12. An unclosed text or a
// bad escape is reported at the opening quote, but a raw control character or invalid UTF-8 at the
// spot itself. With nesting, the first bracket over the limit is named: 1024 are accepted, so
// column 1025.
const std::vector<BadText> kBadTexts = {
    {"empty", "", "empty", ""},
    {"only white space", " \n\t ", "empty", ""},
    {"truncated inside an array", "{\"a\": [1, 2", "the text ends", "line 1, column 12"},
    {"truncated after a colon", "{\"a\":", "the text ends", "line 1, column 6"},
    {"truncated on a later line", "{\n  \"a\": {\n    \"b\": [\n",
     "while the array opened at line 3, column 10 (byte 20) is still open", "line 4, column 1"},
    {"closer that does not match", "{\"a\": [1, 2}",
     "where the array opened at line 1, column 7 (byte 6) needs ']'", "line 1, column 12"},
    {"truncated inside a text", "{\"a\": \"Pra", "never closed", "line 1, column 7"},
    {"not JSON", "hello", "expected a JSON value", "line 1, column 1"},
    {"NaN", "[1, NaN]", "expected a JSON value", "line 1, column 5"},
    {"Infinity", "{\"x\": Infinity}", "expected a JSON value", "line 1, column 7"},
    {"minus Infinity", "[-Infinity]", "not a valid number", "line 1, column 2"},
    {"number beyond the double range", "[1, 1e400]", "too large", "line 1, column 5"},
    {"negative number beyond the double range", "-1.5e309", "too large", "line 1, column 1"},
    {"leading zero", "[01]", "not a valid number", "line 1, column 2"},
    {"point without digits", "[1.]", "not a valid number", "line 1, column 2"},
    {"broken true", "[tru]", "true or false", "line 1, column 2"},
    {"broken null", "{\"a\": nul}", "null", "line 1, column 7"},
    {"second value after the first", "[1] [2]", "after the end", "line 1, column 5"},
    {"second scalar after the first", "1 2", "after the end", "line 1, column 3"},
    {"missing colon", "{\"a\" 1}", "structure", "line 1, column"},
    {"raw tab inside a text", "[\"a\tb\"]", "control character", "line 1, column 4"},
    {"invalid UTF-8", "[\"ok\", \"\xC3\x28\"]", "UTF-8", "line 1, column 9"},
    {"overlong UTF-8", "\n\"\xC0\xAF\"", "UTF-8", "line 2, column 2"},
    {"lone surrogate escape", "[\"\\ud800\"]", "invalid escape", "line 1, column 2"},
    {"unknown escape", "[\"\\x\"]", "invalid escape", "line 1, column 2"},
    {"nesting 100000 deep", deep(100000), "nested more than 1024", "line 1, column 1025"},
    {"nesting one past the limit", deep(json::kMaxDepth + 1), "nested more than 1024", "line 1, column 1025"},
    {"position on a later line", "{\n  \"a\": [1,\n  NaN]\n}", "expected a JSON value", "line 3, column 3"},
    {"column counts characters, not bytes", "{\"Česko\": [1, tru]}", "true or false", "line 1, column 15"},
};

class JsonReadRefuses : public ::testing::TestWithParam<BadText> {};

// Catches DataError only, so an error of another type fails the test even if its message would
// fit.
TEST_P(JsonReadRefuses, NamingSourcePositionAndFault) {
    const auto& c = GetParam();
    try {
        json::Value v = json::parse(c.text, "maps/broken.json");
        FAIL() << "read without error: " << c.name;
    } catch (const DataError& e) {
        std::string message = e.what();
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the source name.
        EXPECT_EQ(message.rfind("maps/broken.json: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
        if (!c.position.empty()) {
            EXPECT_NE(message.find(c.position), std::string::npos) << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonReadRefuses, ::testing::ValuesIn(kBadTexts), [](const auto& info) {
    std::string name;
    // GoogleTest allows only letters, digits and underscores here, so "not JSON" becomes not_JSON.
    // Names in the table must still differ after this change, since duplicates are refused. The
    // cast matters because std::isalnum is undefined for negative char values.
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// A file that cannot be read raises FileError and a file with bad content DataError; both messages
// must hold the path, which for bad content takes the place of the source name.
TEST(JsonLoadFile, ErrorsNameTheFile) {
    ScratchDir dir;
    auto missing = dir.path() / "missing.json";
    try {
        json::load_file(missing);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
    auto broken = dir.path() / "broken.json";
    write_file_atomic(broken, "{\"a\": [1, 2,]}");
    try {
        json::load_file(broken);
        FAIL() << "no error";
    } catch (const DataError& e) {
        // The text stops at the word column, so the test fixes path and line but leaves the column
        // number open.
        EXPECT_EQ(std::string(e.what()).rfind(broken.string() + ": line 1, column ", 0), 0u) << e.what();
    }
}

TEST(JsonValue, FindAndSetKeepPositions) {
    json::Value v(json::Object{{"a", json::Value(1)}, {"b", json::Value(2)}});
    // Setting a present name keeps its place even when the kind changes, here from number to text;
    // a new name goes to the end.
    v.set("a", json::Value("replaced"));
    v.set("c", json::Value(3.5));
    EXPECT_EQ(json::dump_compact(v), R"({"a": "replaced", "b": 2, "c": 3.5})");
    // Stops the test here if the member is missing, as the next line reads through the pointer.
    ASSERT_NE(v.find("c"), nullptr);
    EXPECT_EQ(v.find("c")->as_double(), 3.5);
    EXPECT_EQ(v.find("missing"), nullptr);
    // Searching something that is not an object finds nothing and raises no error, whereas set()
    // on it throws.
    EXPECT_EQ(json::Value(json::Array{}).find("a"), nullptr);
    json::Value not_object(json::Array{});
    EXPECT_THROW(not_object.set("a", json::Value(1)), std::invalid_argument);
}

TEST(JsonValue, AsDoubleConvertsEveryNumberKind) {
    EXPECT_EQ(json::Value(7).as_double(), 7.0);
    EXPECT_EQ(json::Value(-2.25).as_double(), -2.25);
    // This is 2 to the power 64, which a double holds exactly, so plain equality is enough.
    EXPECT_EQ(json::Value(json::BigInt{"18446744073709551616"}).as_double(), 18446744073709551616.0);
    // A number of 400 nines lies far beyond the largest double, about 1.8e308, and turns into an
    // infinity instead of an error.
    EXPECT_EQ(json::Value(json::BigInt{"-" + std::string(400, '9')}).as_double(),
              -std::numeric_limits<double>::infinity());
    // A text is not converted even when it consists of digits.
    EXPECT_THROW(json::Value("7").as_double(), std::bad_variant_access);
}

}  // namespace
