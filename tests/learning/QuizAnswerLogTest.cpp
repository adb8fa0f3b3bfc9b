// What the quiz screen tells its answer log, in scripted frames: every judged answer of click-on and
// naming mode, the test's slots at each check, one call at the end of each frame and one when the
// screen is left; and that the screen judges exactly as it did without a log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../screens/QuizTestSupport.h"
#include "platform/LowerCase.h"
#include "screens/AnswerLog.h"

namespace {

using namespace quiz_test;

struct RecordingLog : AnswerLog {
    struct Answer {
        TermRef term;
        bool right;
        std::int64_t ticks;
        bool operator==(const Answer&) const = default;
    };
    void answered(const TermRef& term, bool right, std::int64_t ticks) override {
        answers.push_back({term, right, ticks});
    }
    void frame_done(std::int64_t ticks) override { frames.push_back(ticks); }
    void screen_left(std::int64_t ticks) override { left.push_back(ticks); }

    std::vector<Answer> answers;
    std::vector<std::int64_t> frames;
    std::vector<std::int64_t> left;
};

class QuizAnswerLogTest : public QuizTest {};

// The rectangle of the mode or the back button as the last frame drew it (its label, which lies
// inside the button).
Rect button_label(QuizRig& rig, const std::string& label) {
    const auto blits = rig.canvas.blits_of_text(label);
    EXPECT_EQ(blits.size(), 1u) << label;
    return blits.empty() ? Rect{} : blits[0].rect;
}

std::size_t count_of(const ItemSet& pool, const TermRef& term) {
    const auto& names = pool.names(term.layer);
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), term.name));
}

TEST_F(QuizAnswerLogTest, ClickOnLogsEveryJudgedPressButThoseOnTheScreensButtons) {
    enum class Where { OnTheTerm, FarAway, ModeButton, BackButton };
    struct Case {
        const char* what;
        Where where;
        bool logged;
        bool right;
    };
    const Case cases[] = {
        {"a hit", Where::OnTheTerm, true, true},
        {"a miss", Where::FarAway, true, false},
        {"a press on the mode button", Where::ModeButton, false, false},
        {"a press on the back button", Where::BackButton, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuizRig rig(central_europe());
        RecordingLog log;
        QuizLoopManager& q = rig.quiz();
        q.answer_log = &log;
        std::uint32_t t = 1000;
        rig.frame(t += 16);  // the press latch set at the start is cleared
        ASSERT_TRUE(q.tested_place);
        const TermRef asked = *q.tested_place;
        const std::size_t in_next_pool = count_of(q.next_tested_terms_pool, asked);
        Point at{5, 500};
        if (c.where == Where::OnTheTerm) at = rig.place_of(asked);
        if (c.where == Where::ModeButton) {
            const Rect r = button_label(rig, q.mode_names[0]);
            at = {double(r.x + 3), double(r.y + 3)};
        }
        if (c.where == Where::BackButton) {
            const Rect r = button_label(rig, "zpět");
            at = {double(r.x + 3), double(r.y + 3)};
        }
        rig.click(static_cast<int>(at.x), static_cast<int>(at.y), t);

        // Judged as ever: a hit green, anything else red and asked once more in the next cycle.
        EXPECT_EQ(q.previous_term, asked);
        EXPECT_EQ(q.clicked_color, c.right ? kGreen : kRed);
        EXPECT_EQ(count_of(q.next_tested_terms_pool, asked), in_next_pool + (c.right ? 0 : 1));
        if (c.logged) {
            EXPECT_EQ(log.answers, (std::vector<RecordingLog::Answer>{{asked, c.right, t - 16}}));
        } else {
            EXPECT_TRUE(log.answers.empty());
        }
    }
}

TEST_F(QuizAnswerLogTest, NamingLogsEveryAnswerAsTheScreenJudgesIt) {
    struct Case {
        const char* what;
        bool type_the_name;
        std::string typed;  // typed after the name, or instead of it
        bool right;
    };
    const Case cases[] = {
        {"the name in small letters", true, "", true},
        {"the name and a space", true, " ", false},
        {"something else", false, "Xanadu", false},
        {"nothing", false, "", false},
    };
    QuizRig rig(central_europe());
    RecordingLog log;
    QuizLoopManager& q = rig.quiz();
    q.answer_log = &log;
    q.switch_modes(2);
    std::uint32_t t = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.frame(t += 16);
        ASSERT_TRUE(q.tested_place);
        const TermRef asked = *q.tested_place;
        rig.type((c.type_the_name ? to_lower(asked.name) : "") + c.typed);
        rig.send(Event::key_down(Key::Return));
        rig.input.return_held = true;
        rig.frame(t += 16);
        rig.input.return_held = false;
        ASSERT_FALSE(log.answers.empty());
        EXPECT_EQ(log.answers.back(), (RecordingLog::Answer{asked, c.right, t}));
        EXPECT_EQ(q.background_color, c.right ? kGreen : kRed);
    }
    EXPECT_EQ(log.answers.size(), std::size(cases));
}

TEST_F(QuizAnswerLogTest, TestModeLogsEachSlotAtACheckOncePerAnswerItHolds) {
    constexpr int kSlotX = 1540 + 280;  // inside a slot, right of its text
    constexpr int kSlotY[10] = {100, 160, 220, 280, 340, 500, 560, 620, 680, 740};
    QuizRig rig(ItemSet{});
    ItemSet::Names cities;
    for (int k = 0; k < 12; ++k) {
        cities.push_back("Město " + std::to_string(k + 1));
        for (MapData* level : {&rig.low, &rig.medium, &rig.high})
            level->points.set(cities.back(), PointRecord{{-40.0 + 5 * k, 80}, 10, false});
    }
    rig.items =
        ItemSet{{LayerKey::Points, cities}, {LayerKey::Polygons, {"Polsko"}}, {LayerKey::Lines, {"Labe"}}};
    RecordingLog log;
    QuizLoopManager& q = rig.quiz();
    q.answer_log = &log;
    std::uint32_t t = 1000;
    q.switch_modes(3);
    ASSERT_EQ(q.mode, 3);
    rig.frame(t += 16);

    auto check = [&] { rig.click(20, 20, t); };
    auto expect_logged = [&](std::size_t from, const std::vector<int>& slots,
                             const std::vector<bool>& right) {
        ASSERT_EQ(log.answers.size(), from + slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i) {
            EXPECT_EQ(log.answers[from + i].term, q.tested_places[slots[i]]) << "slot " << slots[i];
            EXPECT_EQ(log.answers[from + i].right, right[i]) << "slot " << slots[i];
        }
    };

    // Slot 5 named right, the rest left empty: a check judges all ten, every empty slot wrong.
    rig.click(kSlotX, kSlotY[5] + 25, t);
    rig.type(q.tested_places[5]->name);
    rig.frame(t += 16);
    check();
    std::vector<bool> verdicts(10, false);
    verdicts[5] = true;
    expect_logged(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, verdicts);

    // The same answers checked again tell nothing new.
    check();
    EXPECT_EQ(log.answers.size(), 10u);

    // One slot's answer changed: only that slot again.
    rig.type("x");
    rig.frame(t += 16);
    check();
    expect_logged(10, {5}, {false});

    // A new test: its ten slots are judged afresh, even where an earlier test asked the same term.
    rig.click(230, 20, t);
    ASSERT_EQ(q.mode, 3);
    check();
    expect_logged(11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, std::vector<bool>(10, false));
}

TEST_F(QuizAnswerLogTest, EveryFrameEndsWithOneCallAndLeavingWithOneOther) {
    QuizRig rig(central_europe());
    RecordingLog log;
    QuizLoopManager& q = rig.quiz();
    q.answer_log = &log;
    std::uint32_t t = 1000;
    for (int i = 0; i < 3; ++i) rig.frame(t += 16);
    EXPECT_EQ(log.frames, (std::vector<std::int64_t>{1016, 1032, 1048}));
    const Rect back = button_label(rig, "zpět");
    rig.input.mouse_x = back.x + 3;
    rig.input.mouse_y = back.y + 3;
    rig.input.left = true;
    rig.frame(t += 16);
    EXPECT_FALSE(q.active);
    EXPECT_EQ(log.frames.size(), 3u) << "the frame that leaves is not a frame of play";
    EXPECT_EQ(log.left, (std::vector<std::int64_t>{1064}));
}

}  // namespace
