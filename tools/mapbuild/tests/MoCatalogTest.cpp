/*
 * Feeds catalogues built by make_mo to MoCatalog::parse and checks what can be looked up
 * afterwards. One fixed list of entries serves both byte orders. The same bytes, damaged in three
 * ways, then show that each fault is reported as a DataError.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MoBytes.h"
#include "MoCatalog.h"
#include "mapdata/DataError.h"

namespace {

// The plural pair needs explicit lengths, since a plain literal would end at its inner NUL: 4 + 1
// + 6 bytes make 11, and with the two-byte ě in each word 6 + 1 + 6 make 13.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"", "Project-Id-Version: test\nContent-Type: text/plain; charset=UTF-8\n"},
    {"2761369", "Vídeň"},
    {"Czechia", "Česko"},
    {std::string("city\0cities", 11), std::string("město\0města", 13)},
    {"untranslated", ""},
};

class MoByteOrder : public ::testing::TestWithParam<bool> {};

TEST_P(MoByteOrder, ReadsTranslationsAndSkipsHeaderAndEmptyOnes) {
    MoCatalog catalog = MoCatalog::parse(make_mo(kEntries, GetParam()), "cs.mo");
    ASSERT_NE(catalog.find("2761369"), nullptr);
    EXPECT_EQ(*catalog.find("2761369"), "Vídeň");
    EXPECT_EQ(*catalog.find("Czechia"), "Česko");
    ASSERT_NE(catalog.find("city"), nullptr) << "a plural entry is found by its singular";
    EXPECT_EQ(*catalog.find("city"), "město");
    EXPECT_EQ(catalog.find(""), nullptr);
    EXPECT_EQ(catalog.find("untranslated"), nullptr);
    EXPECT_EQ(catalog.find("Germany"), nullptr);
    // Five entries go in; the header and the untranslated one are not counted.
    EXPECT_EQ(catalog.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(MoCatalog, MoByteOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST(MoCatalog, FaultsNameTheFileAndTheOffset) {
    std::string good = make_mo(kEntries, false);
    std::string bad_magic = good;
    bad_magic[0] = 'x';
    // The second original's offset (table at 28, entry 1, second word) pointed past the end.
    std::string bad_offset = good;
    // Byte 43 is the highest byte of that little-endian offset, so 109 becomes 0x7f00006d. The
    // fault names byte 36, where the table entry begins.
    bad_offset[28 + 8 + 4 + 3] = '\x7f';
    struct Case {
        std::string bytes;
        const char* fault;
    };
    for (const Case& c :
         {Case{bad_magic, "byte 0: not a gettext .mo file"}, Case{bad_offset, "byte 36: string of"},
          Case{good.substr(0, 10), "file ends inside"}}) {
        try {
            MoCatalog::parse(c.bytes, "geonames.mo");
            ADD_FAILURE() << "no error for " << c.fault;
        } catch (const DataError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("geonames.mo"), std::string::npos) << what;
            EXPECT_NE(what.find(c.fault), std::string::npos) << what;
        }
    }
}

}  // namespace
