#include <gtest/gtest.h>

#include <vector>

#include "platform/FrameClock.h"

namespace {

using namespace std::chrono_literals;
using Duration = FrameClock::Duration;

// Time that moves only when the code sleeps or the test says work was done.
struct FakeTime {
    Duration now = 5s;  // any origin: the clock must measure from its own start
    std::vector<Duration> sleeps;

    FrameClock clock() {
        return FrameClock([this] { return now; },
                          [this](Duration d) {
                              sleeps.push_back(d);
                              now += d;
                          });
    }
};

const Duration kFrame = std::chrono::duration_cast<Duration>(1s) / 60;

struct PaceCase {
    Duration work;     // time the frame took before tick
    Duration sleep;    // expected wait
    std::uint32_t ms;  // expected return of tick
};
void PrintTo(const PaceCase& c, std::ostream* os) {
    *os << "work " << std::chrono::duration_cast<std::chrono::microseconds>(c.work).count() << " us";
}

class FrameClockPaceTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(FrameClockPaceTest, SleepsWhatIsLeftOfTheFrame) {
    FakeTime time;
    FrameClock clock = time.clock();
    time.now += GetParam().work;
    EXPECT_EQ(clock.tick(60), GetParam().ms);
    if (GetParam().sleep == Duration::zero()) {
        EXPECT_TRUE(time.sleeps.empty());
    } else {
        ASSERT_EQ(time.sleeps.size(), 1u);
        EXPECT_EQ(time.sleeps[0], GetParam().sleep);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameClockPaceTest,
                         ::testing::Values(PaceCase{0ms, kFrame, 16}, PaceCase{5ms, kFrame - 5ms, 16},
                                           PaceCase{kFrame - 1ns, 1ns, 16}, PaceCase{kFrame, 0ms, 16},
                                           PaceCase{20ms, 0ms, 20}, PaceCase{250ms, 0ms, 250}));

TEST(FrameClock, SixtyFramesTakeASecondAndLateFramesAreNotMadeUp) {
    FakeTime time;
    FrameClock clock = time.clock();
    const Duration start = time.now;
    for (int i = 0; i < 60; ++i) {
        time.now += 3ms;
        clock.tick(60);
    }
    EXPECT_GE(time.now - start, 1s - 60ns);
    EXPECT_LE(time.now - start, 1s);
    // One slow frame, then the next gets a whole frame again rather than a short one.
    time.now += 100ms;
    EXPECT_EQ(clock.tick(60), 100u);
    time.sleeps.clear();
    time.now += 2ms;
    clock.tick(60);
    ASSERT_EQ(time.sleeps.size(), 1u);
    EXPECT_EQ(time.sleeps[0], kFrame - 2ms);
}

TEST(FrameClock, TicksCountFromStart) {
    FakeTime time;
    FrameClock clock = time.clock();
    EXPECT_EQ(clock.ticks(), 0u);
    time.now += 1500ms + 999us;
    EXPECT_EQ(clock.ticks(), 1500u);
    clock.tick(60);
    EXPECT_EQ(clock.ticks(), 1500u);  // a late frame does not sleep
}

}  // namespace
