#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "MapdataTestSupport.h"
#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/SetLayerMember.h"
#include "platform/Files.h"

namespace {

json::Value line_record(double x0, double y0, double x1, double y1) {
    return json::Object{{"geometry", json::Array{json::Object{
                                         {"points", json::Array{json::Array{x0, y0}, json::Array{x1, y1}}},
                                         {"bbox", json::Array{x0, y0, x1, y1}}}}}};
}

// A small layer in the writer's layout: names with Czech letters and one beyond U+FFFF, floats and
// integers, a record with a member of its own, empty containers, a one-line member value.
json::Value sample_layer() {
    return json::Object{
        {"Vltava", line_record(14.1, 49.9, 14.7, 50.2)},
        {"Dunaj",
         json::Object{{"geometry", json::Array{json::Object{
                                       {"points", json::Array{json::Array{8.2, 47.95}, json::Array{10, 48}}},
                                       {"bbox", json::Array{8.2, 47.95, 10, 48}},
                                       {"source", "ne_10m"}}}},
                      {"notes", json::Array{}},
                      {"extra", json::Object{}}}},
        {"Říp \"hora\"", json::Object{{"geometry", json::Array{}}, {"rank", 2}, {"capital", false}}},
        {"Zeměpis 🌍", line_record(-1e-05, 1e+16, 0.1, 2.0)},
        {"plain", 7},
        {"Labe", line_record(15.5, 50.0, 16.0, 50.5)},
        // Numbers the writer writes in each of its forms, which the layout check must take as its own.
        {"čísla", json::Array{0.0001, 1e-05, 1234567890123456.0, 0.30000000000000004, -0.0, 1e22,
                              1.7976931348623157e308, 123456.789, 100.0, 0, -7,
                              json::BigInt{"123456789012345678901234567890"}}},
    };
}

struct EditCase {
    std::string what;
    std::string text;  // the file as read
    std::string name;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }

std::vector<EditCase> layout_cases() {
    const std::string sample = json::dump_indented(sample_layer());
    return {
        {"replace the first member", sample, "Vltava"},
        {"replace a middle member", sample, "Říp \"hora\""},
        {"replace the last member", sample, "čísla"},
        {"replace a name beyond U+FFFF", sample, "Zeměpis 🌍"},
        {"replace a one-line member", sample, "plain"},
        {"add a new name", sample, "Nová řeka"},
        {"add a name that differs only in case", sample, "vltava"},
        {"add to an empty table", "{}", "Nová řeka"},
        {"add the empty name", sample, ""},
    };
}

// The record every case sets.
json::Value new_record() { return line_record(12.5, 48.25, 13.0, 49.0); }

std::vector<EditCase> other_layout_cases();

// What a save must write whatever way it takes: what Python's json module makes of the file when it
// reads it whole, sets the member and writes it whole again. One run of python3 for every case.
std::string python_rewrite(const EditCase& c) {
    static const auto* results = [] {
        std::vector<EditCase> all = layout_cases();
        for (EditCase& c : other_layout_cases()) all.push_back(std::move(c));
        std::vector<MemberEdit> edits;
        for (const EditCase& c : all) edits.push_back({c.text, c.name, json::dump_compact(new_record())});
        const std::vector<std::string> dumps = python_set_members(edits);
        auto* map = new std::map<std::pair<std::string, std::string>, std::string>;
        for (std::size_t i = 0; i < all.size() && i < dumps.size(); ++i)
            (*map)[{all[i].text, all[i].name}] = dumps[i];
        return map;
    }();
    const auto it = results->find({c.text, c.name});
    return it == results->end() ? std::string("<no oracle result>") : it->second;
}

class SetLayerMemberInLayout : public ::testing::TestWithParam<EditCase> {};

TEST_P(SetLayerMemberInLayout, GivesTheWholeRewriteBytes) {
    const EditCase& c = GetParam();
    ASSERT_TRUE(has_indented_layout(c.text)) << "the case must exercise the copy of untouched members";
    const std::string got = set_layer_member(c.text, "layer.json", c.name, new_record());
    EXPECT_EQ(got, python_rewrite(c));
    EXPECT_TRUE(has_indented_layout(got));
}

INSTANTIATE_TEST_SUITE_P(Cases, SetLayerMemberInLayout, ::testing::ValuesIn(layout_cases()));

// Texts that hold the same data but not in the writer's layout: set_layer_member must notice and
// write them whole, so that what is saved is laid out as every other file.
std::vector<EditCase> other_layout_cases() {
    const std::string sample = json::dump_indented(sample_layer());
    auto replaced = [&](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    std::string crlf;
    for (char ch : sample) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    std::string two_spaces;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        two_spaces += sample[i];
        if (sample[i] == '\n')
            while (i + 2 < sample.size() && sample[i + 1] == ' ' && sample[i + 2] == ' ') {
                two_spaces += ' ';
                i += 2;
            }
    }
    // A file the loader reads with a name twice; the writer itself never makes one, but a file's text
    // is whatever was on disk.
    json::Value twice = sample_layer();
    twice.as_object().push_back({"Vltava", line_record(1, 2, 3, 4)});
    twice.as_object().push_back({"Ohře", line_record(5, 6, 7, 8)});
    twice.as_object().push_back({"Vltava", 3});
    const std::string repeated = json::dump_indented(twice);
    return {
        {"one line", json::dump_compact(sample_layer()), "Vltava"},
        {"two spaces per level", two_spaces, "Vltava"},
        {"carriage returns", crlf, "Labe"},
        {"a line break at the end", sample + "\n", "Labe"},
        {"a byte-order mark", "\xEF\xBB\xBF" + sample, "Labe"},
        {"a tab for indentation", replaced(sample, "\n    \"Labe\"", "\n\t\"Labe\""), "Labe"},
        {"a name escaped in upper case", replaced(sample, "m\\u011bp", "m\\u011Bp"), "Zeměpis 🌍"},
        {"a name with an escape the writer never uses", replaced(sample, "\"Vltava\"", "\"Vlt\\u0061va\""),
         "Vltava"},
        {"an escaped slash", replaced(sample, "ne_10m", "ne\\/10m"), "Labe"},
        {"a name as raw UTF-8", replaced(sample, "Zem\\u011bpis", "Zeměpis"), "Zeměpis 🌍"},
        {"no space after a colon", replaced(sample, "\"plain\": 7", "\"plain\":7"), "Labe"},
        {"an array on one line", replaced(sample, "\"notes\": []", "\"notes\": [1, 2]"), "Labe"},
        {"a container closed on its own line", replaced(sample, "\"notes\": []", "\"notes\": [\n        ]"),
         "Labe"},
        {"a blank line", replaced(sample, "\n    \"Labe\"", "\n\n    \"Labe\""), "Labe"},
        // Numbers in another form than the writer's, which a whole rewrite changes.
        {"a trailing zero", replaced(sample, "47.95", "47.950"), "Labe"},
        {"an exponent in upper case", replaced(sample, "\"rank\": 2", "\"rank\": 1.4E1"), "Labe"},
        {"an exponent where the writer writes it out", replaced(sample, "123456.789", "1.23456789e5"),
         "Labe"},
        {"an exponent without its sign and zero", replaced(sample, "1e+22", "1e22"), "Labe"},
        {"the integer minus zero", replaced(sample, "\"plain\": 7", "\"plain\": -0"), "Labe"},
        {"more digits than the double holds", replaced(sample, "0.30000000000000004", "0.300000000000000044"),
         "Labe"},
        {"a whole float without its zero", replaced(sample, "100.0", "100.00"), "Labe"},
        {"a short fraction written long", replaced(sample, "0.0001,", "0.00010,"), "Labe"},
        // Names given twice, which the reader merges into one member.
        {"a repeated name is set in its first place, the rest merged away", repeated, "Vltava"},
        {"add to a table with a repeated name", repeated, "Morava"},
        {"a name repeated inside a record",
         replaced(sample, "\"notes\": [],", "\"notes\": 1,\n        \"notes\": [],"), "Labe"},
        {"a name repeated inside a part",
         replaced(sample, "\"source\": \"ne_10m\"",
                  "\"source\": \"x\",\n                \"source\": \"ne_10m\""),
         "Labe"},
    };
}

class SetLayerMemberOtherLayout : public ::testing::TestWithParam<EditCase> {};

TEST_P(SetLayerMemberOtherLayout, IsWrittenWholeInTheWritersLayout) {
    const EditCase& c = GetParam();
    EXPECT_FALSE(has_indented_layout(c.text));
    const std::string got = set_layer_member(c.text, "layer.json", c.name, new_record());
    EXPECT_EQ(got, python_rewrite(c));
    EXPECT_TRUE(has_indented_layout(got)) << "a rewrite is in the writer's form, ready for the next splice";
}

INSTANTIATE_TEST_SUITE_P(Cases, SetLayerMemberOtherLayout, ::testing::ValuesIn(other_layout_cases()));

TEST(SetLayerMember, FilesOfTheGameAndOfPythonHaveTheLayout) {
    // The fixtures were written by Python's json.dumps(..., indent=4), as the map builder writes the
    // shipped maps; the game's own writer must give the same layout.
    for (const char* level : {"High_quality", "Medium_quality", "Low_quality"}) {
        for (const char* file : {"cities.json", "polygons.json", "lakes.json", "rivers.json"}) {
            const auto path = fixture_root() / "maps" / level / file;
            const std::string text = read_file(path);
            EXPECT_TRUE(has_indented_layout(text)) << path;
            EXPECT_EQ(python_dumps(text, true), text) << path << " is not as Python writes it";
        }
    }
}

TEST(SetLayerMember, TextThatIsNotATableIsRefusedNamingTheSource) {
    const json::Value record = line_record(1, 2, 3, 4);
    for (const std::string text : {"[\n    1\n]", "{\n    \"a\": 1,\n}", "{\"a\": ", "", "nonsense"}) {
        try {
            set_layer_member(text, "maps/High_quality/rivers.json", "x", record);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find("maps/High_quality/rivers.json"), std::string::npos)
                << e.what();
        }
    }
}

// Texts whose lines look right one by one but which are not JSON: the copy must not pass them on.
std::vector<std::string> broken_texts() {
    return {
        "{\n    \"a\": 1\n    \"b\": 2\n}",             // a comma missing between members
        "{\n    \"a\": 1,\n    \"b\": 2,\n}",           // a comma after the last member
        "{\n    \"a\": [\n        1\n    }\n}",         // an array closed as an object
        "{\n    \"a\": {\n        1\n    }\n}",         // an object member without a name
        "{\n    \"a\": [\n        \"k\": 1\n    ]\n}",  // an array element with a name
        "{\n    \"a\": 1.\n}",                          // not a number
        "{\n    \"a\": tru\n}",                         // not a literal
        "{\n    \"a\": \"unterminated\n}",
        "{\n    \"a\": 1\n}\n}",                 // text after the end
        "{\n    \"a\": {\n        \"b\": 1\n}",  // a container left open
    };
}

TEST(SetLayerMember, LayoutCheckRefusesBrokenStructure) {
    for (const std::string& text : broken_texts()) EXPECT_FALSE(has_indented_layout(text)) << text;
}

// The scan a save prepares over many frames must come to what one pass over the text comes to,
// wherever the steps happen to end: mid-line, on a line break, inside a nested container.
TEST(SetLayerMember, ScanInStepsAgreesWithOnePass) {
    std::vector<std::string> texts = broken_texts();
    for (const EditCase& c : layout_cases()) texts.push_back(c.text);
    for (const EditCase& c : other_layout_cases()) texts.push_back(c.text);
    texts.push_back("{\n}");
    texts.push_back("");
    for (const std::string& text : texts) {
        IndentedLayoutScan whole;
        ASSERT_TRUE(whole.step(text, text.size() + 1)) << text;
        EXPECT_EQ(whole.indented(), has_indented_layout(text)) << text;
        for (std::size_t budget : {1, 3, 17, 64}) {
            IndentedLayoutScan steps;
            std::size_t calls = 0;
            while (!steps.step(text, budget)) ASSERT_LT(++calls, text.size() + 2) << "no progress: " << text;
            ASSERT_EQ(steps.indented(), whole.indented()) << "budget " << budget << ": " << text;
            if (!whole.indented()) continue;
            ASSERT_EQ(steps.members().size(), whole.members().size()) << text;
            for (std::size_t i = 0; i < whole.members().size(); ++i) {
                const LayerMember &a = steps.members()[i], &b = whole.members()[i];
                EXPECT_EQ(std::tie(a.begin, a.end, a.key_begin, a.key_length),
                          std::tie(b.begin, b.end, b.key_begin, b.key_length))
                    << "member " << i << ", budget " << budget;
            }
        }
    }
}

// The pieces a save writes out must put together the text set_layer_member gives, and must not
// copy the untouched members: they point into the text read.
TEST(SetLayerMember, SplicedPiecesAreTheNewTextAndPointIntoTheOld) {
    const json::Value record = new_record();
    for (const EditCase& c : layout_cases()) {
        IndentedLayoutScan scan;
        scan.step(c.text, c.text.size());
        ASSERT_TRUE(scan.indented()) << c.what;
        std::string replacement;
        const std::vector<std::string_view> pieces =
            splice_layer_member(c.text, scan.members(), c.name, record, replacement);
        std::string joined;
        bool shares_the_text = false;
        for (std::string_view piece : pieces) {
            joined += piece;
            shares_the_text = shares_the_text ||
                              (piece.data() >= c.text.data() && piece.data() < c.text.data() + c.text.size());
        }
        EXPECT_EQ(joined, python_rewrite(c)) << c.what;
        if (c.text != "{}") {
            EXPECT_TRUE(shares_the_text) << c.what;
        }
    }
}

}  // namespace
