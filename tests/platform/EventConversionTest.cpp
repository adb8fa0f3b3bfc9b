/*
 * Checks fold_text_input, which takes one frame's raw events, where a key press and the text it
 * produced arrive separately, and returns events in which the press carries its text. A table of
 * cases feeds raw sequences through the function and compares the results, reduced to the Folded
 * fields, with the expected list. Small builder functions keep each case to a line or two. A
 * separate test covers the fields that the reduction leaves out.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/EventConversion.h"

namespace {

// The parts of an event that folding may change or must keep.
struct Folded {
    Event::Type type;
    Key key;
    std::string text;
    bool repeat;

    // EXPECT_EQ on the vectors compares elements with this operator, and a failure prints them
    // with the one below.
    bool operator==(const Folded&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Folded& f) {
        return os << "{type " << static_cast<int>(f.type) << ", key " << static_cast<int>(f.key)
                  << ", text \"" << f.text << "\", repeat " << f.repeat << "}";
    }
};

// Builds a press without text, as it looks before folding; the text follows as a raw event of its
// own.
RawEvent key(Key k, bool repeat = false) {
    Event e = Event::key_down(k);
    e.repeat = repeat;
    return RawEvent::of(e);
}
RawEvent text(const std::string& t) { return RawEvent::text_input(t); }
RawEvent motion() { return RawEvent::of(Event::of(Event::Type::MouseMotion)); }

// An expected press after folding. Text that had no press to join is also expected as a KeyDown
// with Key::Other, so this builds both.
Folded kd(Key k, std::string t = {}, bool repeat = false) {
    return Folded{Event::Type::KeyDown, k, std::move(t), repeat};
}
// Expects the key, text and repeat fields of an event that is no key press to hold these neutral
// values after folding.
Folded other(Event::Type type) { return Folded{type, Key::Other, {}, false}; }

struct FoldCase {
    const char* name;
    std::vector<RawEvent> raw;
    std::vector<Folded> expected;
};
// GoogleTest finds this by argument lookup and shows the case name instead of a dump of the
// struct's bytes.
void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

class FoldTextInputTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldTextInputTest, EachPressCarriesItsTextOnce) {
    std::vector<Folded> got;
    for (const Event& e : fold_text_input(GetParam().raw)) got.push_back({e.type, e.key, e.text, e.repeat});
    EXPECT_EQ(got, GetParam().expected);
}

// Text joins the event just before it only if that is a press of Key::Other; otherwise it becomes
// a press of its own. So Backspace, "x" gives two events, and a mouse motion between press and
// text also separates them. Consecutive texts are joined: "ků" and "ň" end as one press with
// "kůň". A held key's four raw events give two presses, the second still marked as a repeat. The
// lambda at the end names each test after its case, so names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoldTextInputTest,
    ::testing::Values(
        FoldCase{"KeyDownThenItsText", {key(Key::Other), text("á")}, {kd(Key::Other, "á")}},
        FoldCase{"KeyDownWithoutText", {key(Key::Other)}, {kd(Key::Other)}},
        FoldCase{"TextWithoutKeyDown", {text("ž")}, {kd(Key::Other, "ž")}},
        FoldCase{"HeldKeyKeepsRepeat",
                 {key(Key::Other), text("a"), key(Key::Other, true), text("a")},
                 {kd(Key::Other, "a"), kd(Key::Other, "a", true)}},
        FoldCase{"TwoPressesInOneFrame",
                 {key(Key::Other), text("a"), key(Key::Other), text("b")},
                 {kd(Key::Other, "a"), kd(Key::Other, "b")}},
        FoldCase{"TextAfterAnotherEventStandsAlone",
                 {key(Key::Other), motion(), text("x")},
                 {kd(Key::Other), other(Event::Type::MouseMotion), kd(Key::Other, "x")}},
        FoldCase{"ControlKeysNeverTakeText",
                 {key(Key::Backspace), text("x"), key(Key::Return), text("y")},
                 {kd(Key::Backspace), kd(Key::Other, "x"), kd(Key::Return), kd(Key::Other, "y")}},
        FoldCase{"SplitCommitStaysOnePress",
                 {key(Key::Other), text("Příliš "), text("žluťoučký")},
                 {kd(Key::Other, "Příliš žluťoučký")}},
        FoldCase{"SplitCommitWithoutKeyDown", {text("ků"), text("ň")}, {kd(Key::Other, "kůň")}},
        FoldCase{"EmptyTextIsDropped", {text(""), key(Key::Escape)}, {kd(Key::Escape)}},
        FoldCase{"OtherEventsKeepOrder",
                 {RawEvent::of(Event::wheel(1)), key(Key::Other), text("q"), RawEvent::of(Event::quit())},
                 {other(Event::Type::MouseWheel), kd(Key::Other, "q"), other(Event::Type::Quit)}},
        FoldCase{"NothingInNothingOut", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The table compares only type, key, text and repeat, so the size, wheel and pointer fields are
// checked here.
TEST(FoldTextInput, KeepsFieldsOfOtherEvents) {
    Event wheel = Event::wheel(-3);
    // Distinct values for x and y, and a negative wheel step, make swapped, reset or sign-stripped
    // fields show up.
    wheel.pointer = {12, 34, true, false, true};
    std::vector<Event> out = fold_text_input({RawEvent::of(Event::resized(800, 600)), RawEvent::of(wheel)});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].type, Event::Type::WindowResized);
    EXPECT_EQ(out[0].width, 800);
    EXPECT_EQ(out[0].height, 600);
    EXPECT_EQ(out[1].wheel_y, -3);
    EXPECT_EQ(out[1].pointer.x, 12);
    EXPECT_EQ(out[1].pointer.y, 34);
    EXPECT_TRUE(out[1].pointer.left);
    EXPECT_TRUE(out[1].pointer.right);
}

}  // namespace
