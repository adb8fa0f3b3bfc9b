/*
 * Checks counting and cutting UTF-8 text by code point. One table feeds length, popping and
 * truncating with the same strings, valid and broken, and a loop then pops mixed text down to
 * nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Utf8.h"

namespace {

struct Utf8Case {
    const char* name;
    std::string text;
    std::size_t length;
    std::string popped;  // after utf8_pop_back
    std::size_t keep;    // for utf8_truncate
    std::string truncated;
};
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, CountsAndCutsWholeCharacters) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(utf8_length(c.text), c.length);
    // Both cutting functions edit their argument in place, so each gets its own copy of the text.
    std::string popped = c.text;
    utf8_pop_back(popped);
    EXPECT_EQ(popped, c.popped);
    std::string cut = c.text;
    utf8_truncate(cut, c.keep);
    EXPECT_EQ(cut, c.truncated);
    // Removing a character always shortens the count by exactly one.
    if (c.length > 0) {
        EXPECT_EQ(utf8_length(popped), c.length - 1);
    }
    EXPECT_EQ(utf8_length(cut), std::min(c.keep, c.length));
}

// Broken input still counts in units: a cut-short sequence is one character, and so is a stray
// byte. "\xC5\x99\x99" is thus 2, a complete two-byte character plus a loose continuation.
// "\xE2\x82" is written apart from "a" because the hex escape would otherwise swallow the a as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Test,
    ::testing::Values(Utf8Case{"Empty", "", 0, "", 3, ""}, Utf8Case{"Ascii", "abc", 3, "ab", 2, "ab"},
                      Utf8Case{"TwoByteLast", "Praha á", 7, "Praha ", 6, "Praha "},
                      Utf8Case{"ThreeByte", "a€b€", 4, "a€b", 2, "a€"},
                      Utf8Case{"FourByte", "x😀", 2, "x", 1, "x"},
                      Utf8Case{"Czech", "Příliš žluťoučký", 16, "Příliš žluťoučk", 3, "Pří"},
                      Utf8Case{"TruncateLongerThanText", "kůň", 3, "ků", 24, "kůň"},
                      Utf8Case{"TruncateToZero", "ž", 1, "", 0, ""},
                      Utf8Case{"CombiningMarkIsItsOwnCodePoint", "i\u0307", 2, "i", 1, "i"},
                      Utf8Case{"StrayContinuation", "a\x80", 2, "a", 1, "a"},
                      Utf8Case{"CutShortSequence", "ab\xC5", 3, "ab", 2, "ab"},
                      Utf8Case{"CutShortThreeByte",
                               "\xE2\x82"
                               "a",
                               2, "\xE2\x82", 1, "\xE2\x82"},
                      Utf8Case{"TooManyContinuations", "\xC5\x99\x99", 2, "\xC5\x99", 1, "\xC5\x99"},
                      Utf8Case{"InvalidLeadByte", "\xFF\xFE", 2, "\xFF", 1, "\xFF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, PopBackToEmptyOneCharacterAtATime) {
    std::string text = "Ahoj 😀 světe";
    std::size_t n = utf8_length(text);
    while (!text.empty()) {
        utf8_pop_back(text);
        // If a pop removed nothing, the count wouldn't match --n, and this assertion ends what
        // would otherwise be an endless loop.
        ASSERT_EQ(utf8_length(text), --n) << text;
    }
    EXPECT_EQ(n, 0u);
    // Popping an empty string must leave it empty.
    utf8_pop_back(text);
    EXPECT_EQ(text, "");
}

}  // namespace
