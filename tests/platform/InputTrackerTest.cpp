/*
 * Checks that a press counts as held in the frame it arrives in, even when the button or key is up
 * again by the time the devices are polled. Each table case drives one tracker frame by frame: the
 * events go in through observe, then the polled state goes through frame_state, whose result is
 * compared with the expected flags. The tracker lives for the whole case, so a press remembered
 * for too long fails in the following frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/InputTracker.h"

namespace {

Event button(Event::Type type, int number) {
    Event e = Event::of(type);
    e.button = number;
    return e;
}
Event down(int number) { return button(Event::Type::MouseButtonDown, number); }
Event up(int number) { return button(Event::Type::MouseButtonUp, number); }

// Field order matters, since the constants below fill the flags by position.
struct Held {
    bool left = false;
    bool middle = false;
    bool right = false;
    bool return_key = false;
};

// One frame: the events since the previous one, the devices as polled now, what the frame must see.
struct Frame {
    std::vector<Event> events;
    Held now;
    Held expected;
};

struct HeldCase {
    const char* name;
    std::vector<Frame> frames;
};
// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the case.
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class InputTrackerHeldTest : public ::testing::TestWithParam<HeldCase> {};

TEST_P(InputTrackerHeldTest, FrameSeesDownNowOrPressedSinceLastFrame) {
    InputTracker tracker;
    int n = 0;
    for (const Frame& f : GetParam().frames) {
        for (const Event& e : f.events) tracker.observe(e);
        InputState polled;
        polled.left = f.now.left;
        polled.middle = f.now.middle;
        polled.right = f.now.right;
        polled.return_held = f.now.return_key;
        // Call this once per frame, after its events: it also ends the frame, so a second call
        // would no longer report a click that the poll missed.
        InputState s = tracker.frame_state(polled);
        SCOPED_TRACE("frame " + std::to_string(n++));
        EXPECT_EQ(s.left, f.expected.left);
        EXPECT_EQ(s.middle, f.expected.middle);
        EXPECT_EQ(s.right, f.expected.right);
        EXPECT_EQ(s.return_held, f.expected.return_key);
    }
}

const Held kNone{};
const Held kLeft{true, false, false, false};
const Held kMiddle{false, true, false, false};
const Held kRight{false, false, true, false};
const Held kReturn{false, false, false, true};

// Each frame lists events, polled state and expected state. In HeldAcrossFrames the third frame
// has only up(1) and nothing polled, so left is false: the first frame's press does not carry
// over.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputTrackerHeldTest,
    ::testing::Values(
        HeldCase{"ClickWithinOneFrameCountsOnce", {{{down(1), up(1)}, kNone, kLeft}, {{}, kNone, kNone}}},
        HeldCase{
            "HeldAcrossFrames",
            {{{down(1)}, kLeft, kLeft}, {{}, kLeft, kLeft}, {{up(1)}, kNone, kNone}, {{}, kNone, kNone}}},
        HeldCase{"MiddleAndRightAlike",
                 {{{down(2), up(2)}, kNone, kMiddle}, {{down(3), up(3)}, kNone, kRight}, {{}, kNone, kNone}}},
        HeldCase{"ReleaseWithoutPressInFrameIsNotHeld", {{{up(1)}, kNone, kNone}}},
        HeldCase{"ExtraButtonsAreIgnored", {{{down(4), down(5)}, kNone, kNone}}},
        HeldCase{"ReturnPressedAndReleasedWithinFrame",
                 {{{Event::key_down(Key::Return)}, kNone, kReturn}, {{}, kNone, kNone}}},
        HeldCase{"ReturnHeldAcrossFrames",
                 {{{Event::key_down(Key::Return)}, kReturn, kReturn}, {{}, kReturn, kReturn}}},
        HeldCase{"OtherKeysAreNotReturn",
                 {{{Event::key_down(Key::Escape), Event::key_down(Key::Other, "\r")}, kNone, kNone}}},
        HeldCase{"DownNowWithoutEventCounts", {{{}, kRight, kRight}}},
        HeldCase{"SecondClickInLaterFrame",
                 {{{down(1), up(1)}, kNone, kLeft}, {{}, kNone, kNone}, {{down(1), up(1)}, kNone, kLeft}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputTracker, PointerAndTimeComeFromThePoll) {
    InputTracker tracker;
    // The poll below leaves left false, so only this press can make it true in the result.
    tracker.observe(down(1));
    InputState polled;
    polled.mouse_x = 960;
    polled.mouse_y = 540;
    polled.ticks = 12345;
    InputState s = tracker.frame_state(polled);
    EXPECT_EQ(s.mouse_x, 960);
    EXPECT_EQ(s.mouse_y, 540);
    EXPECT_EQ(s.ticks, 12345u);
    EXPECT_TRUE(s.left);
}

}  // namespace
