#include <gtest/gtest.h>

#include <string>

#include "platform/LowerCase.h"

namespace {

struct LowerCase {
    const char* name;
    std::string in;
    std::string out;
};
void PrintTo(const LowerCase& c, std::ostream* os) { *os << c.name; }

class ToLowerTest : public ::testing::TestWithParam<LowerCase> {};

TEST_P(ToLowerTest, MapsFully) { EXPECT_EQ(to_lower(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ToLowerTest,
    ::testing::Values(
        LowerCase{"Ascii", "PRAHA", "praha"}, LowerCase{"Czech", "ŽLUŤOUČKÝ KŮŇ", "žluťoučký kůň"},
        LowerCase{"MixedKeepsOthers", "Ústí nad Labem 2, ŘEKA-Ohře!", "ústí nad labem 2, řeka-ohře!"},
        LowerCase{"AlreadyLower", "brno", "brno"}, LowerCase{"Empty", "", ""},
        // Full mapping: one character becomes two, and no Turkish rule applies.
        LowerCase{"DottedCapitalI", "İSTANBUL", "i\u0307stanbul"}, LowerCase{"PlainCapitalI", "I", "i"},
        // Context: a sigma at the end of a word takes its final form.
        LowerCase{"GreekFinalSigma", "ΣΊΣΥΦΟΣ", "σίσυφος"}, LowerCase{"Cyrillic", "МОСКВА", "москва"},
        LowerCase{"BeyondBmp", "\U00010400", "\U00010428"},
        LowerCase{"InvalidBytesBecomeReplacement",
                  "A\xFF"
                  "B\xC5",
                  "a\uFFFDb\uFFFD"},
        LowerCase{"EmbeddedNul", std::string("A\0B", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToLower, LongTextThatGrows) {
    // Each "İ" (2 bytes) becomes 3 bytes, past any fixed-ratio first guess of the buffer.
    std::string in, want;
    for (int i = 0; i < 5000; ++i) {
        in += "İ";
        want += "i\u0307";
    }
    EXPECT_EQ(to_lower(in), want);
}

}  // namespace
