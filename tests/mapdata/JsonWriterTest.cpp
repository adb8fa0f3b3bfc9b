/*
 * Checks the text that json::dump_compact and json::dump_indented write, for the most part against
 * Python's json module as the reference. A table of source texts goes through both programs in
 * both layouts; the Python results are fetched once, before the first case, and each case then
 * finds its own by name. The float tests send a large sample of doubles through the writer,
 * through Python and back through the reader. The remaining tests cover the values the writer must
 * refuse, the limit to ASCII and integers beyond 64 bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "MapdataTestSupport.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"

namespace {

// The name must be unique in the table, because expected() finds the Python result of a case by
// it.
struct OracleCase {
    std::string name;
    std::string json;  // source text, read by both us and Python
};

// Makes GoogleTest show the name of a case in place of its raw bytes.
void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.name; }

// Each text goes through our parse + dump and through Python's loads + dumps; the bytes must agree.
const std::vector<OracleCase> kOracleCases = {
    {"czech letters in names and texts",
     R"({"Česko": "Příliš žluťoučký kůň úpěl ďábelské ódy", "\u0158\u00edp": "ŘÍP"})"},
    {"characters beyond U+FFFF, raw and escaped", R"(["😀", "\ud83c\udf0d", "a𝄞b"])"},
    {"control characters and DEL", R"(["\u0000\u0001\u001f", "\b\f\n\r\t", "x\u007fy", "\u0080\u00a0"])"},
    {"quotes, backslashes and slashes", R"(["a\"b", "c\\d", "e/f\/g", "\\\"", "'"])"},
    {"floats in fixed and exponent form",
     "[0.1, 1e-05, 0.0001, 0.00012345, 1e16, 1e+16, 1E16, 9999999999999998.0, 123456789012345.0, 1.5e300, "
     "1e22, 1.0e-7, 100.0, 0.5, 1e15, 123456789012345678.0, 1.25e-310]"},
    {"signed zeros and whole floats", "[-0.0, 0.0, 2.0, 2, -0, -2.0, 1.0E2]"},
    {"extreme doubles",
     "[1.7976931348623157e308, -1.7976931348623157e308, 5e-324, 2.2250738585072014e-308, 4.9e-324, 1e-400]"},
    {"float digits beyond what a double holds",
     "[0.1000000000000000055511151231257827, 3.141592653589793238462643]"},
    {"integers up to and beyond 64 bits",
     "[0, 123456789012345678, -9223372036854775808, 9223372036854775807, 9223372036854775808, "
     "18446744073709551616, -123456789012345678901234567890]"},
    {"literals", "[true, false, null]"},
    {"nested empty objects and arrays",
     R"({"a": {}, "b": [], "c": [[], {}, [[]], [{}]], "d": {"e": {"f": []}}, "g": [[[[]]]]})"},
    {"member order is kept", R"({"z": 1, "a": 2, "m": {"y": 1, "b": 2}, "0": 3})"},
    {"a name given twice: one member, in the first place, with the later value",
     R"({"a": 1, "b": 2, "a": {"x": 1, "x": [1, {}]}})"},
    {"empty names and texts", R"({"": "", " ": [""]})"},
    {"top-level text", R"("Vltava")"},
    {"top-level float", "3.14"},
    {"top-level empty array", "[]"},
    {"top-level empty object", "{}"},
    {"white space of every kind around tokens", "\n\t{ \"a\" :\r\n[ 1 ,2.5 , \"x\" ] }\n"},
    {"a layer record",
     R"({"Labe": {"geometry": [{"points": [[15.55, 50.78], [15, 50]], "bbox": [15, 50, 15.55, 50.78]}],)"
     R"( "extra": {"note": "kept"}}})"},
};

// GoogleTest makes a new fixture object for each case, so the Python results are static and shared
// by the whole suite. Both lists run parallel to kOracleCases: entry i belongs to case i.
class WriterMatchesPython : public ::testing::TestWithParam<OracleCase> {
 protected:
    // Python runs once per layout for the whole table.
    static void SetUpTestSuite() {
        // Collected in table order, which expected() relies on when it uses a case's index for the
        // lists.
        std::vector<std::string> texts;
        for (const auto& c : kOracleCases) texts.push_back(c.json);
        indented_ = new std::vector<std::string>(python_dumps(texts, true));
        compact_ = new std::vector<std::string>(python_dumps(texts, false));
    }
    // The suite owns both lists and frees them after its last case.
    static void TearDownTestSuite() {
        delete indented_;
        delete compact_;
    }
    // Finds the current case in the table and returns the Python text at the same index. If the
    // list was not filled or is too short, it returns a text that no JSON output equals, so the
    // case fails with a readable message instead of reading past the end.
    static std::string expected(const std::vector<std::string>* dumps) {
        std::size_t index = 0;
        while (index < kOracleCases.size() && kOracleCases[index].name != GetParam().name) ++index;
        return dumps && index < dumps->size() ? (*dumps)[index] : std::string("<no oracle result>");
    }
    static std::vector<std::string>* indented_;
    static std::vector<std::string>* compact_;
};

// Null until SetUpTestSuite has run, which expected() checks for.
std::vector<std::string>* WriterMatchesPython::indented_ = nullptr;
std::vector<std::string>* WriterMatchesPython::compact_ = nullptr;

// The case name also serves as the source name, so a parse error says which case it came from.
TEST_P(WriterMatchesPython, IndentedLayout) {
    const auto& c = GetParam();
    EXPECT_EQ(json::dump_indented(json::parse(c.json, c.name)), expected(indented_));
}

TEST_P(WriterMatchesPython, CompactLayout) {
    const auto& c = GetParam();
    EXPECT_EQ(json::dump_compact(json::parse(c.json, c.name)), expected(compact_));
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterMatchesPython, ::testing::ValuesIn(kOracleCases), [](const auto& info) {
    std::string name;
    // Test names may hold only letters, digits and underscores: "member order is kept" becomes
    // member_order_is_kept. The lookup in expected() uses the name from the table, not this one.
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// Doubles from every corner of the range: our shortest digits, reformatted, must be exactly Python's
// repr, and must read back to the very same double.
std::vector<double> sample_doubles() {
    // The fixed seed gives both float tests the same sample, and a failure can be repeated by
    // running again.
    std::mt19937_64 rng(20240611);
    std::vector<double> values;
    while (values.size() < 1500) {
        // Random bits spread the values evenly over the exponents, from tiny to huge, which a
        // uniform distribution would not. About one pattern in 2048 is an infinity or NaN and is
        // dropped, hence a loop until the count is reached.
        double d = std::bit_cast<double>(rng());
        if (std::isfinite(d)) values.push_back(d);
    }
    // Short decimals near the switch between fixed and exponent form, where layout rules bite.
    std::uniform_int_distribution<int> mantissa(1, 999999), exponent(-12, 22);
    for (int i = 0; i < 1500; ++i) {
        // The power of ten runs from -18 to 16, so the sizes reach from 1e-18 to just under 1e22
        // and cross both points where Python changes form, 1e-4 and 1e16. For example, 123456 with
        // exponent 2 gives 123456·10^-4, about 12.3456.
        double d = mantissa(rng) * std::pow(10.0, exponent(rng) - 6);
        values.push_back(i % 2 ? d : -d);
    }
    // Map coordinates as the builder writes them.
    std::uniform_real_distribution<double> degrees(-180, 180);
    for (int i = 0; i < 500; ++i) values.push_back(degrees(rng));
    // The ends of the range: the smallest subnormal, the smallest normal and the largest double,
    // and then the gap between 1 and the next double.
    values.push_back(std::numeric_limits<double>::denorm_min());
    values.push_back(std::numeric_limits<double>::min());
    values.push_back(std::numeric_limits<double>::max());
    values.push_back(std::numeric_limits<double>::epsilon());
    return values;
}

TEST(FloatFormat, ManyDoublesMatchPythonReprAndReadBack) {
    std::vector<double> values = sample_doubles();
    // All values go into one array, so Python has to be called only once for the whole sample.
    json::Array array(values.begin(), values.end());
    std::string text = json::dump_compact(json::Value(array));
    // Python reads our digits, not the doubles themselves. It exposes a wrong layout or needless
    // digits, but digits that stand for a neighbouring double would come back unchanged and agree;
    // only the bit comparison below catches those.
    std::string python = python_dumps(text, false);
    // Point at the first difference; the whole text is too long to show.
    auto [ours, theirs] = std::mismatch(text.begin(), text.end(), python.begin(), python.end());
    std::size_t at = static_cast<std::size_t>(ours - text.begin());
    // Starts up to 40 bytes before the difference: at byte 100 the message shows bytes 60 to 139.
    // The test for less than 40 is needed because the unsigned subtraction would wrap round and
    // substr would throw.
    std::size_t from = at < 40 ? 0 : at - 40;
    EXPECT_TRUE(text == python) << "first difference at byte " << at << ": ours ..." << text.substr(from, 80)
                                << "... python ..." << python.substr(from, 80) << "...";

    json::Value back = json::parse(text, "doubles");
    ASSERT_TRUE(back.is_array());
    // Must stop the test on failure, since the loop indexes both lists with the same i.
    ASSERT_EQ(back.as_array().size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const json::Value& v = back.as_array()[i];
        // A whole value such as 100.0 written as 100 would read back as an integer of equal size,
        // which the next check would not notice.
        ASSERT_TRUE(v.is_float()) << json::format_float(values[i]);
        // Bits are compared because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v.as_double()), std::bit_cast<std::uint64_t>(values[i]))
            << json::format_float(values[i]);
    }
}

// Without a point or an exponent the reader would take the number for an integer and its kind
// would be lost.
TEST(FloatFormat, EveryFloatShowsAPointOrAnExponent) {
    for (double d : sample_doubles()) {
        std::string s = json::format_float(d);
        EXPECT_NE(s.find_first_of(".e"), std::string::npos) << s;
    }
}

// JSON has no spelling for infinities and NaN, so the writer must throw instead of putting out
// text that json::parse refuses.
TEST(WriterRefuses, NonFiniteNumbers) {
    const double cases[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double d : cases) {
        EXPECT_THROW(json::dump_compact(json::Value(d)), std::invalid_argument) << d;
        // Puts the bad number two levels down behind a good one, so the refusal is checked inside
        // containers and in the indented layout too.
        json::Value nested(json::Object{{"geometry", json::Value(json::Array{1.0, d})}});
        EXPECT_THROW(json::dump_indented(nested), std::invalid_argument) << d;
    }
}

TEST(WriterRefuses, TextThatIsNotUtf8) {
    // These values are built by hand because json::parse already refuses invalid UTF-8.
    const std::string cases[] = {"\xC3", "a\xC3\x28", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
    for (const auto& bad : cases) {
        EXPECT_THROW(json::dump_compact(json::Value(bad)), std::invalid_argument);
        // Member names are written as texts too and need the same check as values.
        EXPECT_THROW(json::dump_compact(json::Value(json::Object{{bad, json::Value(1)}})),
                     std::invalid_argument);
    }
}

TEST(WriterOutput, IsPureAscii) {
    json::Value v(json::Object{{"Maďarsko", json::Value("Budapešť 😀 \x7f")}});
    // The cast is needed where char is signed: a byte of 0x80 or more would be negative there and
    // pass the comparison. The DEL character in the text, 0x7f, is the highest value allowed.
    for (const std::string& out : {json::dump_compact(v), json::dump_indented(v)})
        for (char c : out) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << out;
}

TEST(WriterOutput, BigIntegersAreWrittenWithTheirDigits) {
    // The second number is the edge of the 64-bit range: its positive counterpart does not fit in
    // std::int64_t, so a writer that dropped the sign by negating would overflow.
    json::Value v(json::Array{json::Value(json::BigInt{"-98765432109876543210"}),
                              json::Value(std::numeric_limits<std::int64_t>::min())});
    EXPECT_EQ(json::dump_compact(v), python_dumps("[-98765432109876543210, -9223372036854775808]", false));
}

}  // namespace
