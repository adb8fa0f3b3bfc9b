// Test mode: drawing the ten questions, the panel of slots, picking on the shifted map, typing into
// the name-it slots, the highlights, the check and again buttons, and leaving and re-entering.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "QuizTestSupport.h"
#include "platform/Font.h"
#include "platform/SurfaceCanvas.h"

namespace {

using namespace quiz_test;

// Plays test mode as a user would, with presses at window pixels and typed text, and compares the
// slots, answers and recorded drawing calls. Slots 0 to 4 ask for a place to be picked on the map
// and slots 5 to 9 for a name to be typed; tested_places holds the questions and answered_places
// the answers under the same index. Tests fill the set, enter with enter_test, select a slot and
// then pick or type. Some overwrite the questions after entering, because the draw is random.
// Recorded calls cover the last frame, so a frame must run between a change and the check of what
// is drawn.
constexpr Color kPanel{160, 160, 170};
constexpr Color kSlotFill{120, 100, 100};
constexpr Color kSquareGreen{100, 250, 100};
constexpr Color kSquareRed{250, 100, 100};
// Outline of a find-on-map slot that is neither answered, selected nor under the pointer.
constexpr Color kIdle{200, 200, 200};
// Wins over the other outline colours: even a selected name-it slot shows it while the pointer is
// over it.
constexpr Color kHoverSlot{255, 200, 200};
// Outline of a selected find-on-map slot that has no answer yet; once answered, the slot's own
// colour takes over.
constexpr Color kSelectedFind{200, 220, 255};
constexpr Color kButtonHover{140, 140, 160};
constexpr Color kButtonActing{100, 100, 200};
// Indexed by slot. The same colour outlines the slot and highlights its term on the map, which
// lets tests find a slot's highlight by colour alone.
constexpr Color kSlotColours[10] = {{220, 20, 60}, {34, 139, 34},  {70, 130, 180},  {218, 165, 32},
                                    {139, 69, 19}, {128, 0, 128},  {105, 105, 105}, {210, 105, 30},
                                    {0, 128, 128}, {176, 196, 222}};

// Window pixels at 1920 x 1080.
constexpr int kSlotX = 1540;
// Top edges, 60 apart within each half. The find-on-map rows end at 340 + 50 = 390 and the name-it
// rows begin at 500; the index is the slot number.
constexpr int kSlotY[10] = {100, 160, 220, 280, 340, 500, 560, 620, 680, 740};
// The button covers x 10 to 204 and y 10 to 54.
constexpr int kCheckX = 20, kCheckY = 20;   // inside "zkontrolovat"
// The button covers x 220 to 329 and y 10 to 54, so a pointer can slide here from the check button
// without changing height.
constexpr int kAgainX = 230, kAgainY = 20;  // inside "znovu"

class QuizTestModeTest : public QuizTest {};

using Answer = std::variant<TermRef, std::string>;

// "Město 1" ... "Město n" in every level, in a row at map y = 80 (surface y 340 at the start view),
// 5 map units (35 pixels) apart from x = -40 on, so that a set can hold more distinct terms than the
// small world has. Returns their names.
std::vector<std::string> add_cities(QuizRig& rig, int n) {
    std::vector<std::string> names;
    // City k + 1 lies at surface x 900 + 7 * (-40 + 5k): "Město 1" at 620, "Město 2" at 655. The
    // names go into the map levels only; putting them into the set is left to the caller.
    for (int k = 0; k < n; ++k) {
        names.push_back("Město " + std::to_string(k + 1));
        for (MapData* level : {&rig.low, &rig.medium, &rig.high})
            level->points.set(names.back(), PointRecord{{-40.0 + 5 * k, 80}, 10, false});
    }
    return names;
}

// Every term of the small world (eight, seven of them counted) and `cities` more cities.
void ask_whole_world(QuizRig& rig, int cities) {
    // The set gets 8 + cities distinct terms, 7 + cities of them counted. A test needs ten counted
    // entries, so at least three cities: that makes 10 counted and 11 distinct, just enough for a
    // second test as well.
    ItemSet::Names points{"Praha", "Brno", "Daleko"};
    for (const std::string& name : add_cities(rig, cities)) points.push_back(name);
    rig.items = ItemSet{{LayerKey::Points, points},
                        {LayerKey::Polygons, {"Polsko", "Řecko"}},
                        {LayerKey::BluePolygons, {"Balaton"}},
                        {LayerKey::Lines, {"Labe"}},
                        {LayerKey::NewPolygons, {"Oblast"}}};
}

// Test mode entered as the mode button enters it, then a frame with the left button up.
QuizLoopManager& enter_test(QuizRig& rig, std::uint32_t& t) {
    QuizLoopManager& q = rig.quiz();
    // May refuse when the set is too small and end in another mode, hence the check on the next
    // line.
    q.switch_modes(3);
    EXPECT_EQ(q.mode, 3);
    // Over the map but away from slots and buttons. With the left button up the frame selects and
    // picks nothing, and it gives the canvas a test mode picture to look at.
    rig.input.mouse_x = 5;
    rig.input.mouse_y = 500;
    rig.input.left = false;
    rig.frame(t += 16);
    return q;
}

// A press on slot i, away from its text.
void select_slot(QuizRig& rig, int i, std::uint32_t& t) { rig.click(kSlotX + 280, kSlotY[i] + 25, t); }

// A press on the map at a surface pixel (test mode's map sits at [-400, 100]).
void pick_at(QuizRig& rig, Point surface, std::uint32_t& t) {
    // Undoes the map's shift: surface (970, 550) is pressed at window (570, 650). The target must
    // lie where the shifted map shows, or the press picks nothing.
    rig.click(static_cast<int>(surface.x) - 400, static_cast<int>(surface.y) + 100, t);
}

void press_mode_button(QuizRig& rig, std::uint32_t& t) {
    QuizLoopManager& q = rig.quiz();
    // Looks for the label of the current mode in the last frame, so a frame must have been drawn
    // since the mode last changed. The assertion needs a function returning void, and its failure
    // leaves this helper, not the calling test.
    const auto labels = rig.canvas.blits_of_text(q.mode_names[q.mode - 1]);
    ASSERT_EQ(labels.size(), 1u);
    rig.click(labels[0].rect.x + 3, labels[0].rect.y + 3, t);
}

std::set<std::pair<LayerKey, std::string>> distinct_terms(const ItemSet& set) {
    // A term is its layer together with its name: "Město 1" among the points and again among the
    // lines makes two.
    std::set<std::pair<LayerKey, std::string>> out;
    for (const auto& [key, names] : set)
        for (const auto& name : names) out.emplace(key, name);
    return out;
}

// The ten slots hold ten distinct terms of the set.
void expect_valid_test(const QuizLoopManager& q) {
    const auto terms = distinct_terms(q.items);
    std::set<std::pair<LayerKey, std::string>> seen;
    for (const auto& slot : q.tested_places) {
        // Stops before an empty slot is read; the two checks after it dereference the slot.
        ASSERT_TRUE(slot.has_value());
        EXPECT_TRUE(terms.count({slot->layer, slot->name})) << slot->name;
        // emplace reports false in second when the pair is already there, which is a term standing
        // in two slots.
        EXPECT_TRUE(seen.emplace(slot->layer, slot->name).second) << "repeated: " << slot->name;
    }
}

std::vector<Call> fills_of(const RecordingCanvas& canvas, const Surface& target, Color colour) {
    std::vector<Call> out;
    for (const Call& c : canvas.calls_on(target))
        if (c.kind == Kind::FillRect && c.color == colour) out.push_back(c);
    return out;
}

// The outline drawn around slot i in the last frame.
Color slot_outline(const QuizRig& rig, int i) {
    // Matches the exact slot rectangle of a 1920 pixel wide window; at another width the slots
    // stand elsewhere and nothing would be found.
    for (const Call& c : rig.canvas.calls_of(Kind::OutlineRect, rig.screen))
        if (c.rect == Rect{kSlotX, kSlotY[i], 300, 50}) return c.color;
    ADD_FAILURE() << "no outline around slot " << i;
    return {};
}

// The verdict squares drawn on the answer overlay in the last frame, by slot row: true for green.
std::map<int, bool> verdict_squares(const QuizRig& rig) {
    std::map<int, bool> out;
    // The squares are recorded in the frame in which the check button acts. Later frames still
    // show them, but draw none, so the map comes back empty there.
    for (const Call& c : rig.canvas.calls_of(Kind::FillRect, rig.quiz_->answer_surface)) {
        EXPECT_EQ(c.rect.x, 1860);
        EXPECT_EQ(c.rect.w, 50);
        EXPECT_EQ(c.rect.h, 50);
        EXPECT_TRUE(c.color == kSquareGreen || c.color == kSquareRed);
        // The row follows from the top edge: y 560 is the seventh entry and so slot 6. The end
        // check keeps an unknown height out of the result after it has been reported.
        const int* row = std::find(std::begin(kSlotY), std::end(kSlotY), c.rect.y);
        EXPECT_NE(row, std::end(kSlotY)) << c.rect.y;
        if (row != std::end(kSlotY)) out[static_cast<int>(row - kSlotY)] = c.color == kSquareGreen;
    }
    return out;
}

// ---------------------------------------------------------------- drawing the questions

TEST_F(QuizTestModeTest, TestIsDrawnOnlyWhenEnoughDistinctTermsAllowIt) {
    struct Case {
        const char* what;
        ItemSet set;
        bool first_test;   // the mode button leads from naming mode into a test
        bool second_test;  // and "znovu" then draws another
    };
    auto cities = [](int from, int to) {
        ItemSet::Names names;
        for (int k = from; k <= to; ++k) names.push_back("Město " + std::to_string(k));
        return names;
    };
    // Fills up with the first city: repeated(9, 12) is nine different names and three more of
    // "Město 1". This separates having enough entries from having enough different terms.
    auto repeated = [&](int distinct, int entries) {
        ItemSet::Names names = cities(1, distinct);
        for (int k = distinct; k < entries; ++k) names.push_back("Město 1");
        return names;
    };
    // Ten counted entries open the way to a test, but ten distinct terms are needed to draw it. A
    // second test needs an eleventh, because slot 0 must avoid the ten terms still standing in the
    // slots.
    const Case cases[] = {
        {"9 distinct in 10 entries", ItemSet{{LayerKey::Points, repeated(9, 10)}}, false, false},
        {"9 distinct in 12 entries", ItemSet{{LayerKey::Points, repeated(9, 12)}}, false, false},
        {"10 distinct: one test, not a second", ItemSet{{LayerKey::Points, cities(1, 10)}}, true, false},
        {"11 distinct: a test and another", ItemSet{{LayerKey::Points, cities(1, 11)}}, true, true},
        {"10 distinct with a user-drawn area, which is drawn although not counted",
         ItemSet{{LayerKey::Points, repeated(9, 10)}, {LayerKey::NewPolygons, {"Oblast"}}}, true, false},
        {"one name under two layers is two terms",
         ItemSet{{LayerKey::Points, cities(1, 9)}, {LayerKey::Lines, {"Město 1"}}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuizRig rig(c.set);
        // Puts the cities on the map so that whichever are asked can be highlighted; the set under
        // test stays as the case gives it.
        add_cities(rig, 12);
        QuizLoopManager& q = rig.quiz();
        std::uint32_t t = 0;
        rig.frame(t += 16);
        // The mode button offers the test from naming mode, so the quiz is taken there first, and
        // the extra frame draws the label that press_mode_button looks for.
        q.switch_modes(2);
        rig.frame(t += 16);
        press_mode_button(rig, t);
        if (!c.first_test) {
            EXPECT_EQ(q.mode, 1);
            EXPECT_EQ(q.screen_offset, (MapView::Offset{0, 0}));
            // The refusal comes before anything is written: the slots are as empty as on a new
            // screen.
            EXPECT_FALSE(q.tested_places[0].has_value());
            continue;
        }
        ASSERT_EQ(q.mode, 3);
        EXPECT_EQ(q.screen_offset, (MapView::Offset{-400, 100}));
        expect_valid_test(q);
        // A copy to compare with, since a successful second draw overwrites the slots in place.
        const auto first = q.tested_places;

        rig.click(kAgainX, kAgainY, t);
        EXPECT_EQ(q.mode, c.second_test ? 3 : 1);
        if (c.second_test) {
            expect_valid_test(q);
        } else {
            EXPECT_EQ(q.screen_offset, (MapView::Offset{0, 0}));
            EXPECT_EQ(q.tested_places, first) << "a refused test draws nothing";
        }
    }
}

TEST_F(QuizTestModeTest, ReenteringWithExactlyTenDistinctTermsEndsInClickOnMode) {
    QuizRig rig(ItemSet{});
    // Assigned after the rig is built, because add_cities needs the rig's levels, but before the
    // first quiz() call, which copies the set into the pools.
    rig.items = ItemSet{{LayerKey::Points, add_cities(rig, 10)}};
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    press_mode_button(rig, t);
    ASSERT_EQ(q.mode, 1);
    // Leaving test mode does not empty the slots, so going round through naming mode meets the
    // same ten terms, and slot 0 has nothing left to take.
    q.switch_modes(2);
    rig.frame(t += 16);
    press_mode_button(rig, t);
    EXPECT_EQ(q.mode, 1) << "the previous test's ten terms still stand in the slots";
}

TEST_F(QuizTestModeTest, DrawTakesAKeyUniformlyThenANameUniformlyFromItsList) {
    // Two non-empty keys and an empty one: half the draws take the single user-drawn area; a name
    // listed three times among twelve point entries is a quarter of the point draws.
    QuizRig rig(ItemSet{}, 1920, 1080, 2024);
    // Nine cities and three times Praha make twelve entries. Praha's share is 3 / 12 of the point
    // draws, and points are half of the draws, so 1 / 8 overall.
    ItemSet::Names points = add_cities(rig, 9);
    points.insert(points.end(), {"Praha", "Praha", "Praha"});
    rig.items =
        ItemSet{{LayerKey::Points, points}, {LayerKey::Lines, {}}, {LayerKey::NewPolygons, {"Oblast"}}};
    const ItemSet pool_before = rig.items;
    QuizLoopManager& q = rig.quiz();

    constexpr int kDraws = 2000;
    int oblast = 0, praha = 0;
    for (int n = 0; n < kDraws; ++n) {
        // A draw avoids the terms standing in the slots; leaving the last test there would distort
        // the shares being measured.
        q.tested_places = {};
        q.fill_quiz();
        // Slot 0 alone is a plain draw. The slots after it must avoid the ones before, so their
        // shares differ.
        const TermRef& first = *q.tested_places[0];
        oblast += first == TermRef{LayerKey::NewPolygons, "Oblast"};
        praha += first == TermRef{LayerKey::Points, "Praha"};
    }
    // Four standard deviations either side.
    EXPECT_NEAR(oblast, kDraws / 2, 90);
    EXPECT_NEAR(praha, kDraws / 8, 60);
    EXPECT_EQ(q.tested_terms_pool, pool_before) << "a test does not draw from the pools";
    EXPECT_EQ(q.next_tested_terms_pool, pool_before);
}

TEST_F(QuizTestModeTest, NewTestAvoidsThePreviousTermsStillStandingInTheSlots) {
    struct Case {
        int distinct;
        std::uint64_t seed;
    };
    // With eleven terms slot 0 has exactly one term to take; with more the draws vary.
    for (const Case c : {Case{11, 3}, Case{14, 11}, Case{20, 5}}) {
        SCOPED_TRACE(c.distinct);
        QuizRig rig(ItemSet{}, 1920, 1080, c.seed);
        // The small world brings eight terms, so the cities make up the rest: 3, 6 and 12 of them.
        ask_whole_world(rig, c.distinct - 8);
        ASSERT_EQ(distinct_terms(rig.items).size(), static_cast<std::size_t>(c.distinct));
        std::uint32_t t = 0;
        QuizLoopManager& q = enter_test(rig, t);
        int repeats_of_earlier_slots = 0;
        for (int round = 0; round < 60; ++round) {
            const auto before = q.tested_places;
            rig.click(kAgainX, kAgainY, t);
            ASSERT_EQ(q.mode, 3);
            expect_valid_test(q);
            for (int i = 0; i < 10; ++i) {
                // Slots are filled in order. While slot i is drawn, slots i to 9 still hold the
                // old terms, so those are the ones it must differ from.
                for (int j = i; j < 10; ++j) EXPECT_NE(q.tested_places[i], before[j]) << i << " vs old " << j;
                // Terms of the slots already refilled are free again. With eleven terms, slot 0
                // takes the spare one, slot 1 can then take only what slot 0 held, and so on: nine
                // repeats in each round.
                for (int j = 0; j < i; ++j) repeats_of_earlier_slots += q.tested_places[i] == before[j];
            }
        }
        // A slot may take what an earlier slot of the test before held: the draw compares with what
        // stands in the slots, not with the whole previous test.
        EXPECT_GT(repeats_of_earlier_slots, 0);
    }
}

TEST_F(QuizTestModeTest, SlotTextsShowTheAskedNamesAndBlankAnswers) {
    QuizRig rig(ItemSet{});
    ask_whole_world(rig, 4);
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(q.answer_text_surfaces[i].first.has_value());
        // The label is the text the surface was rendered from, so a find-on-map slot is checked
        // for both its words and its width.
        EXPECT_EQ(q.answer_text_surfaces[i].first->label, q.tested_places[i]->name);
        EXPECT_EQ(q.answer_text_surfaces[i].first->width(), q.font.size(q.tested_places[i]->name).width);
    }
    for (int i = 5; i < 10; ++i) {
        ASSERT_TRUE(q.answer_text_surfaces[i].first.has_value());
        // A name-it slot has a surface from the start, but of an empty text.
        EXPECT_EQ(q.answer_text_surfaces[i].second, "");
        EXPECT_TRUE(rig.canvas.blits_of_text(q.tested_places[i]->name).empty())
            << "a name-it slot never shows its term";
    }
}

// ---------------------------------------------------------------- the panel

TEST_F(QuizTestModeTest, PanelStandsAtTheRightAndTheButtonsAtTheTop) {
    struct Case {
        int width;
        int slot_x;
        int square_x;
    };
    // At 1920 pixels the slots span x 1540 to 1840 and the squares 1860 to 1910; slot 4 ends at y
    // 390 and slot 5 begins at 500.
    for (const Case c : {Case{1920, 1540, 1860}, Case{1500, 1120, 1440}}) {
        SCOPED_TRACE(c.width);
        QuizRig rig(ItemSet{}, c.width, 1080);
        ask_whole_world(rig, 4);
        // Off-screen, so that the map shows as a copy onto the window, in its place among the calls.
        rig.quiz().draw_on_window = false;
        std::uint32_t t = 0;
        QuizLoopManager& q = enter_test(rig, t);

        const auto on_screen = rig.canvas.calls_on(rig.screen);
        ASSERT_FALSE(on_screen.empty());
        // The panel goes first, only where the shifted map leaves the window uncovered.
        ASSERT_GE(on_screen.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(on_screen[i].kind, Kind::FillRect);
            EXPECT_EQ(on_screen[i].color, kPanel);
        }
        // Together the two strips form an L: the top 100 rows over the whole width, then the last
        // 400 columns for the remaining 1080 - 100 = 980 rows. They meet without overlapping.
        EXPECT_EQ(on_screen[0].rect, (Rect{0, 0, c.width, 100}));
        EXPECT_EQ(on_screen[1].rect, (Rect{c.width - 400, 100, 400, 980}));

        std::vector<Rect> slots;
        for (const Call& call : fills_of(rig.canvas, rig.screen, kSlotFill))
            if (call.rect.x == c.slot_x) slots.push_back(call.rect);
        std::vector<Rect> want;
        // Compared as a list, so the slots must also be drawn from top to bottom and each exactly
        // once.
        for (int y : kSlotY) want.push_back({c.slot_x, y, 300, 50});
        EXPECT_EQ(slots, want);
        for (int i = 0; i < 5; ++i) {
            const auto text = rig.canvas.blits_of_text(q.tested_places[i]->name);
            ASSERT_EQ(text.size(), 1u);
            // The text starts 30 pixels inside the slot, which itself begins at width - 380.
            EXPECT_EQ(text[0].rect.x, c.width - 350);
            EXPECT_EQ(text[0].rect.y, kSlotY[i] + 10);
        }

        const auto check = rig.canvas.blits_of_text("zkontrolovat");
        const auto again = rig.canvas.blits_of_text("znovu");
        ASSERT_EQ(check.size(), 1u);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ((std::pair{check[0].rect.x, check[0].rect.y}), (std::pair{25, 15}));
        EXPECT_EQ((std::pair{again[0].rect.x, again[0].rect.y}), (std::pair{235, 15}));
        const auto buttons = fills_of(rig.canvas, rig.screen, kSlotFill);
        auto filled = [&](Rect r) {
            return std::any_of(buttons.begin(), buttons.end(), [&](const Call& b) { return b.rect == r; });
        };
        EXPECT_TRUE(filled({10, 10, 195, 45}));
        EXPECT_TRUE(filled({220, 10, 110, 45}));
        for (const Call& o : rig.canvas.calls_of(Kind::OutlineRect, rig.screen)) {
            EXPECT_EQ(o.width, 4);
            // The top edge at 10 singles out the check and again buttons; slots start at 100 and
            // the mode and back buttons stand at the bottom.
            if (o.rect.y == 10) {
                EXPECT_EQ(o.color, kBlack) << "buttons outlined black, pointer away";
            }
        }

        // The panel lies under the shifted map: all of it is drawn before the map surface.
        auto map = std::find_if(on_screen.begin(), on_screen.end(),
                                [&](const Call& call) { return call.source == &q.draw_surface; });
        ASSERT_NE(map, on_screen.end());
        EXPECT_EQ((std::pair{map->rect.x, map->rect.y}), (std::pair{-400, 100}));
        EXPECT_TRUE(std::none_of(map, on_screen.end(), [&](const Call& call) {
            return call.kind == Kind::FillRect && call.rect.x == c.slot_x;
        }));

        rig.input.mouse_x = kCheckX;
        rig.input.mouse_y = kCheckY;
        rig.input.left = true;
        // The pressing frame draws the ten squares onto the overlay. All slots are unanswered
        // here, so a slot without an answer gets a square too.
        rig.frame(t += 16);
        std::vector<Rect> squares;
        for (const Call& s : rig.canvas.calls_of(Kind::FillRect, q.answer_surface)) squares.push_back(s.rect);
        std::vector<Rect> want_squares;
        for (int y : kSlotY) want_squares.push_back({c.square_x, y, 50, 50});
        EXPECT_EQ(squares, want_squares);
        rig.input.left = false;
        rig.frame(t += 16);
    }
}

TEST_F(QuizTestModeTest, SlotOutlinesShowHoverSelectionAndAnswers) {
    QuizRig rig(ItemSet{});
    ask_whole_world(rig, 4);
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    EXPECT_EQ(slot_outline(rig, 0), kIdle);
    EXPECT_EQ(slot_outline(rig, 6), kSlotColours[6]) << "a name-it slot shows its colour at rest";

    rig.input.mouse_x = kSlotX + 100;
    rig.input.mouse_y = kSlotY[2] + 20;
    // Pointer over the slot with the button up: the hover colour comes without any selection.
    rig.frame(t += 16);
    EXPECT_EQ(slot_outline(rig, 2), kHoverSlot);
    rig.input.left = true;
    rig.frame(t += 16);
    EXPECT_EQ(q.selected_place, 2);
    EXPECT_EQ(slot_outline(rig, 2), kIdle) << "the selecting press keeps the colour its frame began with";
    rig.input.left = false;
    // The pointer leaves the slot, otherwise the hover colour would cover the one for a selected
    // slot.
    rig.input.mouse_x = 5;
    rig.frame(t += 16);
    EXPECT_EQ(slot_outline(rig, 2), kSelectedFind);

    pick_at(rig, rig.place_of({LayerKey::Points, "Praha"}), t);
    // Slot 2 is still selected here, yet its own colour replaces the one for a selected,
    // unanswered slot.
    EXPECT_EQ(slot_outline(rig, 2), kSlotColours[2]) << "an answered slot shows its colour, selected or not";

    select_slot(rig, 8, t);
    rig.input.mouse_x = 5;
    rig.frame(t += 16);
    // A selected name-it slot turns black; its own colour is already what it shows at rest and
    // would tell nothing.
    EXPECT_EQ(slot_outline(rig, 8), kBlack);
    EXPECT_EQ(slot_outline(rig, 2), kSlotColours[2]);
    rig.input.mouse_x = kSlotX + 100;
    rig.input.mouse_y = kSlotY[8] + 20;
    rig.frame(t += 16);
    EXPECT_EQ(slot_outline(rig, 8), kHoverSlot);
}

// ---------------------------------------------------------------- picking on the map

TEST_F(QuizTestModeTest, PickIsTakenOnlyWhereTheShiftedMapShows) {
    struct Case {
        int x, y;  // window pixels
        std::optional<std::string> picked;
    };
    // "Východ" lies at surface (1915, 900), window (1515, 1000); "Sever" at surface (900, 4), window
    // (500, 104). Both are within reach from either side of the limits.
    const Case cases[] = {
        {1519, 1000, "Východ"}, {1520, 1000, std::nullopt}, {500, 101, "Sever"}, {500, 100, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        QuizRig rig(ItemSet{});
        ask_whole_world(rig, 4);
        // Neither city is in the set: a pick takes a term of the map even if it is not asked.
        for (MapData* level : {&rig.low, &rig.medium, &rig.high}) {
            level->points.set("Východ", PointRecord{{145, 0}, 10, false});
            level->points.set("Sever", PointRecord{{0, 128}, 10, false});
        }
        std::uint32_t t = 0;
        QuizLoopManager& q = enter_test(rig, t);
        select_slot(rig, 3, t);
        rig.click(c.x, c.y, t);
        if (c.picked) {
            EXPECT_EQ(q.answered_places[3], (std::optional<Answer>{TermRef{LayerKey::Points, *c.picked}}));
        } else {
            EXPECT_FALSE(q.answered_places[3].has_value());
        }
    }
}

TEST_F(QuizTestModeTest, PickPrefersTheFirstHitThatIsAnAskedTerm) {
    // At Atény a city, a river, a lake, a user-drawn area and a country all lie within reach; they
    // come in that order.
    const TermRef city{LayerKey::Points, "Atény"}, river{LayerKey::Lines, "Kefisos"},
        lake{LayerKey::BluePolygons, "Jezero"}, area{LayerKey::NewPolygons, "Attika"},
        country{LayerKey::Polygons, "Řecko"};
    struct Case {
        const char* what;
        std::vector<TermRef> asked;
        TermRef picked;
    };
    // Hits are looked through in layer order and the first asked one wins, so with only the
    // country asked four nearer layers are passed over. When none is asked, the first hit of all
    // is taken.
    const Case cases[] = {
        {"nothing asked: the first hit", {}, city},
        {"only the country asked", {country}, country},
        {"the city and the country asked", {country, city}, city},
        {"the area and the country asked", {country, area}, area},
        {"the lake and the country asked", {country, lake}, lake},
        {"the river and the lake asked", {lake, river}, river},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuizRig rig(ItemSet{});
        ask_whole_world(rig, 4);
        // The shapes are nested around the city's point, so one press at (725, 865) reaches all
        // five layers.
        for (MapData* level : {&rig.low, &rig.medium, &rig.high}) {
            level->points.set("Atény", PointRecord{{-25, 5}, 10, true});  // surface (725, 865)
            level->lines.set("Kefisos", shape_of({{{-30, 4}, {-20, 4}}}));
            level->blue_polygons.set("Jezero", shape_of({{{-27, 3}, {-23, 3}, {-23, 7}, {-27, 7}}}));
            level->new_polygons.set("Attika", shape_of({{{-28, 2}, {-22, 2}, {-22, 8}, {-28, 8}}}));
        }
        std::uint32_t t = 0;
        QuizLoopManager& q = enter_test(rig, t);
        // Cities far from Atény stand in the other slots; the asked ones of the case come last.
        for (int i = 0; i < 10; ++i)
            q.tested_places[i] = TermRef{LayerKey::Points, "Město " + std::to_string(i + 1)};
        // Filled from slot 9 downwards: {country, city} puts the country into slot 9 and the city
        // into slot 8. Slot 1, which receives the pick, keeps its far city.
        for (std::size_t k = 0; k < c.asked.size(); ++k) q.tested_places[9 - k] = c.asked[k];
        select_slot(rig, 1, t);
        pick_at(rig, rig.place_of(city), t);
        EXPECT_EQ(q.answered_places[1], (std::optional<Answer>{c.picked}));
    }
}

TEST_F(QuizTestModeTest, PickWithNothingInReachKeepsTheAnswerAndAHeldPressKeepsPicking) {
    QuizRig rig(ItemSet{});
    ask_whole_world(rig, 4);
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    select_slot(rig, 0, t);
    const TermRef brno{LayerKey::Points, "Brno"}, praha{LayerKey::Points, "Praha"};
    pick_at(rig, rig.place_of(brno), t);
    ASSERT_EQ(q.answered_places[0], (std::optional<Answer>{brno}));
    // A press that hits nothing leaves the earlier answer in place instead of clearing it.
    pick_at(rig, {1500, 200}, t);  // open sea
    EXPECT_EQ(q.answered_places[0], (std::optional<Answer>{brno}));

    // No latch: dragging with the button held picks in every frame.
    const Point p = rig.place_of(praha);
    // The pointer is set by hand, three pixels beside the city, because the button must stay down
    // from this frame into the next one.
    rig.input.mouse_x = static_cast<int>(p.x) - 400 + 3;
    rig.input.mouse_y = static_cast<int>(p.y) + 100;
    rig.input.left = true;
    rig.frame(t += 16);
    EXPECT_EQ(q.answered_places[0], (std::optional<Answer>{praha}));
    const Point b = rig.place_of(brno);
    rig.input.mouse_x = static_cast<int>(b.x) - 400;
    rig.input.mouse_y = static_cast<int>(b.y) + 100 + 4;
    // No release since the last frame, and still the answer changes: picking follows the pointer
    // for as long as the button is held.
    rig.frame(t += 16);
    EXPECT_EQ(q.answered_places[0], (std::optional<Answer>{brno}));
}

TEST_F(QuizTestModeTest, PressOnTheMapChangesNoAnswerWithoutAFindOnMapSlotSelected) {
    struct Case {
        const char* what;
        std::optional<int> selected;
    };
    for (const Case& c : {Case{"nothing selected", std::nullopt}, Case{"a name-it slot selected", 7}}) {
        SCOPED_TRACE(c.what);
        QuizRig rig(ItemSet{});
        ask_whole_world(rig, 4);
        std::uint32_t t = 0;
        QuizLoopManager& q = enter_test(rig, t);
        // An answer planted in slot 0 shows whether the press writes to a slot that is not
        // selected; an empty slot alone could not show an answer being lost.
        q.answered_places[0] = TermRef{LayerKey::Points, "Brno"};
        if (c.selected) select_slot(rig, *c.selected, t);
        pick_at(rig, rig.place_of({LayerKey::Points, "Praha"}), t);
        EXPECT_EQ(q.answered_places[0], (std::optional<Answer>{TermRef{LayerKey::Points, "Brno"}}));
        for (int i = 1; i < 5; ++i) EXPECT_FALSE(q.answered_places[i].has_value()) << i;
        if (c.selected) {
            // The selected name-it slot takes the capture's text in each frame, so after selection
            // it holds an empty string, not nothing. The press on the map leaves it at that.
            EXPECT_EQ(q.answered_places[*c.selected], (std::optional<Answer>{std::string()}));
        }
    }
}

// ---------------------------------------------------------------- typing

TEST_F(QuizTestModeTest, EachNameItSlotKeepsItsOwnText) {
    QuizRig rig(ItemSet{});
    ask_whole_world(rig, 4);
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    select_slot(rig, 5, t);
    rig.type("Praha");
    // Typed text first lands in the shared capture; this frame copies it into the selected slot.
    // Selecting another slot then loads the capture with that slot's own text.
    rig.frame(t += 16);
    select_slot(rig, 6, t);
    EXPECT_EQ(q.input_capture.input_text, "") << "an unanswered slot starts empty";
    rig.type("Kolín");
    rig.frame(t += 16);
    EXPECT_EQ(q.answered_places[5], (std::optional<Answer>{std::string("Praha")}));
    EXPECT_EQ(q.answered_places[6], (std::optional<Answer>{std::string("Kolín")}));

    select_slot(rig, 5, t);
    EXPECT_EQ(q.input_capture.input_text, "Praha");
    // Backspace takes the last letter off the reloaded text: "Praha" becomes "Prah", and "ou"
    // makes it "Prahou".
    rig.send(Event::key_down(Key::Backspace));
    rig.type("ou");
    rig.frame(t += 16);
    EXPECT_EQ(q.answered_places[5], (std::optional<Answer>{std::string("Prahou")}));
    EXPECT_EQ(q.answered_places[6], (std::optional<Answer>{std::string("Kolín")}));

    // Typing with a find-on-map slot selected changes the capture but no answer.
    select_slot(rig, 0, t);
    rig.type("xyz");
    rig.frame(t += 16);
    // Find-on-map answers are terms picked on the map, so the captured text must not reach this
    // slot.
    EXPECT_FALSE(q.answered_places[0].has_value());
    EXPECT_EQ(q.answered_places[5], (std::optional<Answer>{std::string("Prahou")}));

    // Each slot shows its own text.
    rig.frame(t += 16);
    const auto shown = rig.canvas.blits_of_text("Prahou");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ((std::pair{shown[0].rect.x, shown[0].rect.y}), (std::pair{1570, kSlotY[5] + 10}));
    const auto other = rig.canvas.blits_of_text("Kolín");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].rect.y, kSlotY[6] + 10);
}

TEST_F(QuizTestModeTest, ReturnStopsTypingIntoAnySlotUntilANewTest) {
    QuizRig rig(ItemSet{});
    ask_whole_world(rig, 4);
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    select_slot(rig, 5, t);
    rig.type("Pra");
    // The Return event ends the capture, so the letters typed after it are dropped and the answer
    // stays "Pra".
    rig.send(Event::key_down(Key::Return));
    rig.input.return_held = true;
    rig.frame(t += 16);
    rig.input.return_held = false;
    rig.type("ha");
    rig.frame(t += 16);
    EXPECT_EQ(q.answered_places[5], (std::optional<Answer>{std::string("Pra")}));
    // Selecting a slot loads its text into the capture but does not turn the capture on again, so
    // slot 6 gets the empty text and "Brno" is lost.
    select_slot(rig, 6, t);
    rig.type("Brno");
    rig.frame(t += 16);
    EXPECT_EQ(q.answered_places[6], (std::optional<Answer>{std::string()}));
    EXPECT_FALSE(q.input_capture.active);

    rig.click(kAgainX, kAgainY, t);
    ASSERT_EQ(q.mode, 3);
    // A new test is what starts the capture again; the slot selected before can be typed into
    // without another press.
    EXPECT_TRUE(q.input_capture.active);
    EXPECT_EQ(q.selected_place, 6) << "the selected slot stays selected";
    rig.type("Brno");
    rig.frame(t += 16);
    EXPECT_EQ(q.answered_places[6], (std::optional<Answer>{std::string("Brno")}));
}

// ---------------------------------------------------------------- highlights

TEST_F(QuizTestModeTest, HighlightsShowEachTermInItsSlotColourAndMarkTheSelectedOne) {
    QuizRig rig(ItemSet{});
    ask_whole_world(rig, 4);
    // A country with a part too thin to fill: two points.
    for (MapData* level : {&rig.low, &rig.medium, &rig.high})
        level->polygons.set("Úzko",
                            shape_of({{{60, 60}, {70, 60}, {70, 70}, {60, 70}}, {{60, 50}, {70, 50}}}));
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    // The questions are planted, one for each kind of shape, since a random draw would not give
    // them. Name-it slots highlight the asked term, find-on-map slots the answer picked.
    q.tested_places[5] = TermRef{LayerKey::Points, "Praha"};
    q.tested_places[6] = TermRef{LayerKey::Lines, "Labe"};
    q.tested_places[7] = TermRef{LayerKey::Polygons, "Řecko"};
    q.tested_places[8] = TermRef{LayerKey::Polygons, "Úzko"};
    q.tested_places[9] = TermRef{LayerKey::NewPolygons, "Oblast"};
    q.answered_places[0] = TermRef{LayerKey::Points, "Brno"};
    q.answered_places[1] = TermRef{LayerKey::BluePolygons, "Balaton"};

    struct Marked {
        int slot;
        Kind kind;
        int calls;  // black marks on the map surface
    };
    // One mark per part: Labe and Řecko have two parts each, so two marks. "Úzko" has two as well
    // but counts one, because its two-point part is left out.
    const Marked cases[] = {
        {5, Kind::Disc, 1},         {6, Kind::WidePolyline, 2}, {7, Kind::WidePolyline, 2},
        {8, Kind::WidePolyline, 1}, {9, Kind::WidePolyline, 1}, {0, Kind::Disc, 1},
        {1, Kind::WidePolyline, 1},
    };
    for (const Marked& m : cases) {
        SCOPED_TRACE(m.slot);
        select_slot(rig, m.slot, t);
        rig.input.mouse_x = 5;  // away from the panel and from every term
        rig.frame(t += 16);
        // The coloured shapes go onto the highlight overlay, the black marks of the selected slot
        // directly onto the map surface, so the two are counted on different targets.
        const auto on_overlay = rig.canvas.calls_on(q.highlight_surface);
        auto in_colour = [&](int slot) {
            std::vector<Call> out;
            for (const Call& c : on_overlay)
                if (c.color == kSlotColours[slot]) out.push_back(c);
            return out;
        };
        const auto praha = in_colour(5);
        ASSERT_EQ(praha.size(), 1u);
        EXPECT_EQ(praha[0].kind, Kind::Disc);
        EXPECT_EQ(praha[0].radius, 5);
        // A map unit is 7 pixels and the map's origin is at (900, 900): (10, 50) gives 900 + 70
        // and 900 - 350.
        EXPECT_EQ(praha[0].center, (Point{970, 550}));
        const auto labe = in_colour(6);
        ASSERT_EQ(labe.size(), 2u);
        for (const Call& c : labe) {
            EXPECT_EQ(c.kind, Kind::WidePolyline);
            EXPECT_EQ(c.width, 4);
            EXPECT_FALSE(c.closed);
        }
        const auto recko = in_colour(7);
        ASSERT_EQ(recko.size(), 2u) << "both parts";
        for (const Call& c : recko) EXPECT_EQ(c.kind, Kind::FillPolygon);
        EXPECT_EQ(in_colour(8).size(), 1u) << "the two-point part is not filled";
        EXPECT_EQ(in_colour(9).size(), 1u) << "a user-drawn area shows only when asked or picked";
        EXPECT_EQ(in_colour(0).size(), 1u);
        EXPECT_EQ(in_colour(1).size(), 1u);
        // A find-on-map slot without an answer has no term to show, and its own question must not
        // be given away.
        for (int slot : {2, 3, 4}) EXPECT_TRUE(in_colour(slot).empty()) << "unanswered slot " << slot;

        // Black alone would not do, as other black discs may lie on the map; the marker's disc is
        // known by its radius of 7 against 5 for the coloured one.
        std::vector<Call> marks;
        for (const Call& c : rig.canvas.calls_on(q.draw_surface))
            if (c.color == kBlack &&
                (c.kind == Kind::WidePolyline || (c.kind == Kind::Disc && c.radius == 7)))
                marks.push_back(c);
        ASSERT_EQ(marks.size(), static_cast<std::size_t>(m.calls));
        for (const Call& c : marks) {
            EXPECT_EQ(c.kind, m.kind);
            if (c.kind == Kind::WidePolyline) {
                EXPECT_EQ(c.width, 4);
                EXPECT_FALSE(c.closed) << "an area's marker leaves out the closing segment";
            }
        }
    }
}

TEST_F(QuizTestModeTest, HighlightUsesTheFirstLevelUpThatHoldsTheTermAndSkipsAMissingOne) {
    QuizRig rig(ItemSet{});
    ask_whole_world(rig, 4);
    // The levels hold Praha at different heights: the low one gives y 900 - 7 * 40 = 620, the
    // medium one 585. The centre drawn therefore tells which level was used.
    rig.low.points.set("Praha", PointRecord{{0, 40}, 10, true});  // surface (900, 620) at level 0
    rig.medium.points.set("Praha", PointRecord{{0, 45}, 10, true});
    // Brno only in the High level.
    for (MapData* level : {&rig.low, &rig.medium}) {
        // The table is rebuilt without Brno and put in place of the old one, since it cannot be
        // changed while it is being walked.
        PointTable without;
        for (const auto& [name, record] : level->points)
            if (name != "Brno") without.set(name, record);
        level->points = without;
    }
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    q.tested_places[5] = TermRef{LayerKey::Points, "Praha"};
    // A term that no level holds, once as a point and once as a line: the slot draws nothing and
    // the slots after it must still be drawn.
    q.tested_places[6] = TermRef{LayerKey::Points, "Nikde"};
    q.tested_places[7] = TermRef{LayerKey::Lines, "Nikde"};
    q.tested_places[8] = TermRef{LayerKey::Points, "Brno"};
    rig.frame(t += 16);
    ASSERT_EQ(q.map_index, 0);
    auto drawn_in = [&](int slot) {
        std::vector<Call> out;
        for (const Call& c : rig.canvas.calls_on(q.highlight_surface))
            if (c.color == kSlotColours[slot]) out.push_back(c);
        return out;
    };
    const auto praha = drawn_in(5);
    ASSERT_EQ(praha.size(), 1u);
    EXPECT_EQ(praha[0].center, (Point{900, 620})) << "the low level's Praha";
    const auto brno = drawn_in(8);
    ASSERT_EQ(brno.size(), 1u);
    // Neither the low nor the medium level holds Brno, so the search goes up two steps: (20, 40)
    // becomes 900 + 140 and 900 - 280.
    EXPECT_EQ(brno[0].center, (Point{1040, 620})) << "the High level's Brno";
    EXPECT_TRUE(drawn_in(6).empty());
    EXPECT_TRUE(drawn_in(7).empty());
}

TEST_F(QuizTestModeTest, HighlightLeavesOutOnlyThePartsWhoseInkCannotReachTheMap) {
    QuizRig rig(ItemSet{});
    ask_whole_world(rig, 4);
    // At the start view a map unit is 7 pixels and map x = -900 / 7 is the map's left edge. One part in
    // view, one whose right edge lies 2.5 pixels left of the map (its 4-pixel marker and the fill's box
    // still reach it), one far off to the left, one far below.
    const double edge = -900.0 / 7;
    // The near part ends at pixel 900 + 7 * near = -2.5. The far left part spans -500 to -430, and
    // the one below starts at y 2930, far under the map's 1080 rows.
    const double near = edge - 2.5 / 7;
    for (MapData* level : {&rig.low, &rig.medium, &rig.high})
        level->polygons.set("Ostrovy", shape_of({{{10, 20}, {20, 20}, {20, 30}, {10, 30}},
                                                 {{near - 2, 20}, {near, 20}, {near, 22}, {near - 2, 22}},
                                                 {{-200, 20}, {-190, 20}, {-190, 30}, {-200, 30}},
                                                 {{10, -300}, {20, -300}, {20, -290}, {10, -290}}}));
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    q.tested_places[5] = TermRef{LayerKey::Polygons, "Ostrovy"};
    select_slot(rig, 5, t);
    rig.input.mouse_x = 5;
    rig.frame(t += 16);
    // The marks checked below exist only for the selected slot, so a failed selection should stop
    // the test here.
    ASSERT_EQ(q.selected_place, std::optional<int>(5));

    // Each drawn part by the left end of its points, in pixels.
    auto left_ends = [&](const Surface& target, Color colour, Kind kind) {
        std::vector<double> out;
        for (const Call& c : rig.canvas.calls_on(target)) {
            if (c.color != colour || c.kind != kind) continue;
            double min_x = c.points.at(0).x;
            for (const Point& p : c.points) min_x = std::min(min_x, p.x);
            out.push_back(min_x);
        }
        return out;
    };
    // Map x 10 gives pixel 970. The second part starts two units left of its right edge, at -2.5 -
    // 14 = -16.5. The order is that of the parts in the shape.
    const std::vector<double> drawn{970, 7 * (near - 2) + 900};
    const auto fills = left_ends(q.highlight_surface, kSlotColours[5], Kind::FillPolygon);
    ASSERT_EQ(fills.size(), 2u);
    const auto marks = left_ends(q.draw_surface, kBlack, Kind::WidePolyline);
    ASSERT_EQ(marks.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(fills[i], drawn[i], 1e-6);
        EXPECT_NEAR(marks[i], drawn[i], 1e-6);
    }
}

// ---------------------------------------------------------------- check and again

TEST_F(QuizTestModeTest, CheckMarksEverySlotByItsNameInFullLowerCase) {
    struct Row {
        TermRef asked;
        std::optional<Answer> answer;
        bool right;
    };
    using P = TermRef;
    const LayerKey pt = LayerKey::Points, pg = LayerKey::Polygons, ln = LayerKey::Lines;
    // Rows 0-4 are find-on-map slots, 5-9 name-it slots.
    const std::vector<std::vector<Row>> rounds = {
        {
            {P{pt, "Praha"}, P{pt, "Praha"}, true},
            {P{pg, "Polsko"}, P{pt, "Polsko"}, true},  // a city bearing the country's name
            {P{pt, "Brno"}, P{pt, "Praha"}, false},
            {P{ln, "Labe"}, std::nullopt, false},
            {P{pt, "Ústí"}, P{pt, "ÚSTÍ"}, true},
            {P{pt, "Olomouc"}, std::string("olomouc"), true},
            {P{pg, "Řecko"}, std::string("řecko"), true},
            {P{pt, "Brno"}, std::string("Brno "), false},
            {P{ln, "Labe"}, std::string(), false},
            {P{pg, "Maďarsko"}, std::nullopt, false},
        },
        {
            {P{pg, "Řecko"}, P{pg, "řecko"}, true},
            {P{pt, "Brno"}, P{pg, "Brno"}, true},
            {P{pg, "Polsko"}, P{pg, "Polska"}, false},
            {P{pt, "Praha"}, P{pt, "Prahа"}, false},  // a Cyrillic а at the end
            {P{ln, "Labe"}, P{ln, "LABE"}, true},
            {P{pg, "Řecko"}, std::string("ŘECKO"), true},
            {P{pg, "Řecko"}, std::string("Recko"), false},
            {P{pt, "Praha"}, std::string("PRAHA"), true},
            {P{pt, "Ústí nad Labem"}, std::string("ústí nad labem"), true},
            {P{pt, "Ústí nad Labem"}, std::string("usti nad labem"), false},
        },
    };
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        SCOPED_TRACE(r);
        QuizRig rig(ItemSet{});
        ask_whole_world(rig, 4);
        std::uint32_t t = 0;
        QuizLoopManager& q = enter_test(rig, t);
        // Planted after the test is entered, so that the draw cannot overwrite them. No slot is
        // selected, hence the frame below does not replace a typed answer with the capture's text.
        for (int i = 0; i < 10; ++i) {
            q.tested_places[i] = rounds[r][i].asked;
            q.answered_places[i] = rounds[r][i].answer;
        }
        rig.input.mouse_x = kCheckX;
        rig.input.mouse_y = kCheckY;
        rig.input.left = true;
        rig.frame(t += 16);
        const auto squares = verdict_squares(rig);
        // Makes the at() calls below valid: unanswered slots must have a square as well.
        ASSERT_EQ(squares.size(), 10u);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(squares.at(i), rounds[r][i].right) << "slot " << i;
    }
}

TEST_F(QuizTestModeTest, HeldCheckPressMarksOnceAndDoesNotStartANewTestOnTheAgainButton) {
    QuizRig rig(ItemSet{});
    ask_whole_world(rig, 4);
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    select_slot(rig, 0, t);
    pick_at(rig, rig.place_of({LayerKey::Points, "Praha"}), t);
    // Copies of questions and answers, to show after the long press that neither was touched.
    const auto test = q.tested_places;
    const auto answers = q.answered_places;

    auto outline_of = [&](Rect r) {
        for (const Call& c : rig.canvas.calls_of(Kind::OutlineRect, rig.screen))
            if (c.rect == r) return c.color;
        ADD_FAILURE();
        return Color{};
    };
    rig.input.mouse_x = kCheckX;
    rig.input.mouse_y = kCheckY;
    rig.input.left = true;
    // The one frame in which this press acts: the squares are drawn and the button shows the
    // acting colour.
    rig.frame(t += 16);
    EXPECT_EQ(verdict_squares(rig).size(), 10u);
    EXPECT_EQ(outline_of({10, 10, 195, 45}), kButtonActing);
    for (int i = 0; i < 3; ++i) {
        // The latch is closed by now. The squares stay on the overlay but are not drawn again, and
        // the button falls back to the hover colour.
        rig.frame(t += 16);
        EXPECT_TRUE(verdict_squares(rig).empty());
        EXPECT_EQ(outline_of({10, 10, 195, 45}), kButtonHover);
    }
    rig.input.mouse_x = kAgainX;
    rig.input.mouse_y = kAgainY;
    for (int i = 0; i < 3; ++i) {
        // The same press slid onto the other button: one latch serves both, so no new test starts.
        rig.frame(t += 16);
        EXPECT_EQ(outline_of({220, 10, 110, 45}), kButtonHover);
    }
    EXPECT_EQ(q.tested_places, test);
    EXPECT_EQ(q.answered_places, answers);

    // The release frees the latch; the same position, pressed again, now draws a new test.
    rig.input.left = false;
    rig.frame(t += 16);
    rig.input.left = true;
    rig.frame(t += 16);
    EXPECT_EQ(outline_of({220, 10, 110, 45}), kButtonActing);
    EXPECT_NE(q.tested_places, test);
}

TEST_F(QuizTestModeTest, AgainClearsAnswersAndLeavesOnlyTheNameItHighlights) {
    QuizRig rig(ItemSet{});
    ask_whole_world(rig, 6);
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    select_slot(rig, 2, t);
    pick_at(rig, rig.place_of({LayerKey::Points, "Brno"}), t);
    select_slot(rig, 9, t);
    rig.type("Praha");
    rig.frame(t += 16);
    select_slot(rig, 6, t);
    rig.type("Labe");
    rig.frame(t += 16);
    // Puts squares on the overlay, so that the new test has something to clear besides the
    // answers.
    rig.click(kCheckX, kCheckY, t);
    ASSERT_TRUE(q.answered_places[2].has_value());
    ASSERT_EQ(q.answered_places[9], (std::optional<Answer>{std::string("Praha")}));
    ASSERT_EQ(q.answered_places[6], (std::optional<Answer>{std::string("Labe")}));

    rig.click(kAgainX, kAgainY, t);
    rig.input.mouse_x = 5;
    // An extra frame with the pointer away from the buttons; the outlines and highlights checked
    // below are those at rest.
    rig.frame(t += 16);
    EXPECT_EQ(q.selected_place, 6);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto& a = q.answered_places[i];
        // The selected name-it slot takes the emptied capture text: nothing to show.
        if (i == 6) {
            EXPECT_EQ(a, (std::optional<Answer>{std::string()}));
        } else {
            EXPECT_FALSE(a.has_value());
        }
        if (i < 5) {
            EXPECT_EQ(slot_outline(rig, i), kIdle);
        }
    }
    // No square is drawn after the check was left behind, so the recorded calls on the overlay
    // hold no fill.
    EXPECT_TRUE(rig.canvas.calls_of(Kind::FillRect, q.answer_surface).empty());
    const auto on_overlay = rig.canvas.calls_on(q.highlight_surface);
    for (int i = 0; i < 10; ++i) {
        const bool coloured = std::any_of(on_overlay.begin(), on_overlay.end(),
                                          [&](const Call& c) { return c.color == kSlotColours[i]; });
        // Name-it slots highlight their question and so are coloured at once. Find-on-map slots
        // highlight an answer, and the answers are gone.
        EXPECT_EQ(coloured, i >= 5) << "slot " << i;
    }
    // Slot 6 stayed selected, so its new term carries the black marker. How many calls that takes
    // depends on the term drawn, hence a check for more than none.
    int marks = 0;
    for (const Call& c : rig.canvas.calls_on(q.draw_surface))
        marks +=
            c.color == kBlack && (c.kind == Kind::WidePolyline || (c.kind == Kind::Disc && c.radius == 7));
    EXPECT_GT(marks, 0) << "the selected name-it slot's term is marked";
}

TEST_F(QuizTestModeTest, LeavingAndReenteringKeepsTheAnswersWithNewQuestions) {
    QuizRig rig(ItemSet{});
    ask_whole_world(rig, 6);
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    const TermRef brno{LayerKey::Points, "Brno"};
    select_slot(rig, 0, t);
    pick_at(rig, rig.place_of(brno), t);
    select_slot(rig, 6, t);
    rig.type("Labe");
    rig.frame(t += 16);
    // Slot 5 is selected last, which makes it the one slot whose answer can change when test mode
    // is entered again.
    select_slot(rig, 5, t);
    rig.type("Praha");
    rig.frame(t += 16);
    const auto old_test = q.tested_places;

    // Leaving test mode puts the map back but keeps questions, answers and selection as they are.
    press_mode_button(rig, t);
    ASSERT_EQ(q.mode, 1);
    EXPECT_EQ(q.screen_offset, (MapView::Offset{0, 0}));
    EXPECT_EQ(q.tested_places, old_test);
    EXPECT_EQ(q.selected_place, 5);
    EXPECT_EQ(q.answered_places[5], (std::optional<Answer>{std::string("Praha")}));

    press_mode_button(rig, t);
    ASSERT_EQ(q.mode, 2);
    // Text typed in naming mode goes into the same capture; entering the test must empty it, or it
    // would turn up as the answer of the selected slot.
    rig.type("něco");
    press_mode_button(rig, t);
    ASSERT_EQ(q.mode, 3);
    EXPECT_EQ(q.screen_offset, (MapView::Offset{-400, 100}));
    expect_valid_test(q);
    // Checked for slot 0 alone: it is drawn while all ten old terms stand in the slots. Later
    // slots may take an old term whose slot has been refilled.
    EXPECT_TRUE(std::none_of(old_test.begin(), old_test.end(), [&](const auto& old) {
        return old == q.tested_places[0];
    })) << "new questions";
    EXPECT_EQ(q.selected_place, 5);
    EXPECT_EQ(q.answered_places[0], (std::optional<Answer>{brno}));
    EXPECT_EQ(q.answered_places[6], (std::optional<Answer>{std::string("Labe")}));
    // "Praha" is lost here, while the answers of slots 0 and 6 survive: the frame after entering
    // writes the emptied capture into the selected slot.
    EXPECT_EQ(q.answered_places[5], (std::optional<Answer>{std::string()}))
        << "the selected slot took the emptied capture";
    EXPECT_TRUE(q.input_capture.active);
}

// The composed window, drawn for real: the panel, the squares over it, and their end.
TEST_F(QuizTestModeTest, WindowShowsThePanelTheSquaresAndClearsThem) {
    // Declared before the rig, which is given its address, so that it is destroyed after the rig.
    SurfaceCanvas real;
    QuizRig rig(ItemSet{}, 1920, 1080, 7, &real);
    ask_whole_world(rig, 6);
    std::uint32_t t = 0;
    QuizLoopManager& q = enter_test(rig, t);
    const Color sea{100, 100, 255};
    Surface& w = rig.screen;
    EXPECT_EQ(w.get_pixel(1900, 30), kPanel);
    EXPECT_EQ(w.get_pixel(1530, 500), kPanel) << "between the map's edge and the slots";
    // The last column of the shifted map: the surface is 1920 wide and moved left by 400, so it
    // ends at 1519. Likewise its first row is 100, with row 99 still panel.
    EXPECT_EQ(w.get_pixel(1519, 1000), sea);
    EXPECT_EQ(w.get_pixel(1700, 60), kPanel);
    EXPECT_EQ(w.get_pixel(700, 99), kPanel);
    EXPECT_EQ(w.get_pixel(700, 100), sea);
    // The first pixel inside the slot's 4 pixel outline, counted from the right and bottom: the
    // slot ends at 1839 and 149.
    EXPECT_EQ(w.get_pixel(1835, 145), kSlotFill);
    EXPECT_EQ(w.get_pixel(12, 30), kBlack) << "check button outline";
    EXPECT_EQ(w.get_pixel(200, 50), kSlotFill);

    select_slot(rig, 5, t);
    // Typing the slot's own question makes it right. No frame is run before the click, so the
    // click's own frames have to bring the text into the slot before it is judged.
    rig.type(q.tested_places[5]->name);
    rig.click(kCheckX, kCheckY, t);
    // Row 0 has no answer and is red, row 5 is green. The squares span 1860 to 1909 and here 500
    // to 549, so (1909, 549) is the last pixel and 1910 is panel again.
    EXPECT_EQ(w.get_pixel(1885, 125), kSquareRed);
    EXPECT_EQ(w.get_pixel(1885, 525), kSquareGreen);
    EXPECT_EQ(w.get_pixel(1909, 549), kSquareGreen);
    EXPECT_EQ(w.get_pixel(1910, 549), kPanel);

    rig.click(kAgainX, kAgainY, t);
    // A new test empties the overlay, and the panel shows through at both places.
    EXPECT_EQ(w.get_pixel(1885, 125), kPanel);
    EXPECT_EQ(w.get_pixel(1885, 525), kPanel);

    rig.click(kCheckX, kCheckY, t);
    // Makes sure that a square is there before the mode button is pressed; otherwise the checks
    // after it would pass without anything having been cleared.
    ASSERT_EQ(w.get_pixel(1885, 125), kSquareRed);
    press_mode_button(rig, t);
    ASSERT_EQ(q.mode, 1);
    // Leaving test mode clears the overlay itself, down to full transparency; the window pixel
    // below then shows whatever click-on mode draws there.
    EXPECT_EQ(q.answer_surface.get_pixel(1885, 125).a, 0);
    EXPECT_NE(w.get_pixel(1885, 125), kSquareRed);
}

}  // namespace
