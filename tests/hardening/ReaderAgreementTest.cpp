// The layer-file loader and the general reader must agree on what a layer file is: the game loads
// layer files with the first, and the term creator re-reads them with the second before a save. The
// loader used to skip members it has no use for without looking inside them (a fuzzer found it
// taking a file with a broken object there), so a file could start the game and yet refuse every save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/LayerReader.h"

namespace {

struct Unused {
    std::string what;
    std::string value;  // the value of a member the loader does not use
    bool valid;         // whether it is valid JSON within the nesting limit
    std::string fault;  // for an invalid one, what the loader's message says
};

// Nesting levels: the file's object is 1, a record 2, so an unused record member's array starts at 3.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }
const std::size_t kRecordRoom = json::kMaxDepth - 2;  // levels an unused record member may take

const std::vector<Unused> kUnused = {
    {"plain values", R"({"a": [1, -2.5e3, "t\u00e9xt", true, false, null], "b": {}})", true, ""},
    {"broken object (the fuzzer's finding)", R"({"x"ur et:[, null, "\ud83d\ude00"]})", false, "structure"},
    {"misspelt true", "tru", false, "expected true or false"},
    {"misspelt null", "[nul]", false, "expected null"},
    {"leading zero", "[01]", false, "\"01\" is not a valid number"},
    {"number out of range", "{\"n\": 1e400}", false, "the number 1e400 is too large"},
    {"unknown escape", R"(["\x"])", false, "invalid escape"},
    {"lone surrogate escape", R"("\ud800")", false, "invalid escape"},
    {"closer of the wrong kind", "[1, 2}", false, "where the array opened at"},
    {"NaN", "[NaN]", false, "expected a JSON value"},
    {"nested to the limit", nested(kRecordRoom), true, ""},
    {"nested one level past the limit", nested(kRecordRoom + 1), false, "nested more than 1024 levels deep"},
};

bool general_reader_accepts(const std::string& text) {
    try {
        json::parse(text, "agreement.json");
        return true;
    } catch (const DataError&) {
        return false;
    }
}

TEST(ReaderAgreement, UnusedMembersAreCheckedAsTheGeneralReaderChecksThem) {
    for (const Unused& c : kUnused) {
        SCOPED_TRACE(c.what);
        // An unused member of a point record, of a shape record and of a part: each place is read
        // by its own loop in the loader.
        const std::vector<std::pair<bool, std::string>> files = {
            {true, R"({"A": {"geometry": [1, 2], "note": )" + c.value + R"(, "rank": 1, "capital": true}})"},
            {false, R"({"A": {"note": )" + c.value + R"(, "geometry": []}})"},
            {false, R"({"A": {"geometry": [{"points": [[1, 2]], "bbox": [1, 2, 1, 2], "note": [)" + c.value +
                        R"(]}]}})"},
        };
        for (const auto& [points, text] : files) {
            // The part's member sits three levels deeper than a record's; the deepest cases are only
            // meant for records.
            if (c.what.starts_with("nested") && text.find("\"bbox\"") != std::string::npos) continue;
            LayerReader reader;
            bool loaded = true;
            std::string message;
            try {
                if (points)
                    reader.parse_points(text, "agreement.json");
                else
                    reader.parse_shapes(text, "agreement.json");
            } catch (const DataError& e) {
                loaded = false;
                message = e.what();
            }
            EXPECT_EQ(general_reader_accepts(text), c.valid) << text.substr(0, 200);
            EXPECT_EQ(loaded, c.valid) << message;
            if (!c.valid) {
                EXPECT_NE(message.find(c.fault), std::string::npos) << message;
                EXPECT_EQ(message.rfind("agreement.json: line 1, column ", 0), 0u) << message;
            }
        }
    }
}

}  // namespace
