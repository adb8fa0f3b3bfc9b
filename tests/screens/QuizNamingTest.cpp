// Naming mode: the highlight of the asked term, the answer box, and the judgement of a typed name.
#include <gtest/gtest.h>

#include "QuizTestSupport.h"
#include "platform/Font.h"

namespace {

using namespace quiz_test;

// Drives naming mode through whole frames of a QuizRig and reads the outcome from the recorded
// drawing calls and the manager's public fields. naming_on switches to mode 2 and runs a frame,
// answer_with types and presses Return, and answer_box finds the box among the calls of the last
// frame. The clock t is passed by reference, so helpers and tests move one time line forward. A
// held Return is judged once, so a frame with Return up has to lie between two answers.
class QuizNamingTest : public QuizTest {};

// The answer box as filled in the last frame: the first rectangle filled on the map surface.
Call answer_box(const QuizRig& rig) {
    // Relies on the box being the first rectangle a frame fills on this surface; an earlier fill
    // there would be taken for the box.
    const auto fills = rig.canvas.calls_of(Kind::FillRect, rig.quiz_->draw_surface);
    EXPECT_FALSE(fills.empty());
    // The empty Call lets the failed expectation be reported; front() on an empty vector would be
    // undefined.
    return fills.empty() ? Call{} : fills.front();
}

// A quiz on one term, in naming mode, with that term asked.
QuizLoopManager& naming_on(QuizRig& rig, std::uint32_t& t) {
    QuizLoopManager& q = rig.quiz();
    q.switch_modes(2);
    // A new screen has no asked term; after this frame callers can read tested_place, provided the
    // set has a name to give.
    rig.frame(t += 16);
    return q;
}

// Types `text`, presses Return for one frame and releases it; returns the box colour after it.
Color answer_with(QuizRig& rig, const std::string& text, std::uint32_t& t) {
    rig.type(text);
    rig.send(Event::key_down(Key::Return));
    // Return is given both as an event and as a held state, two separate inputs of the rig. The
    // frame with it held judges the answer, the next one frees the latch, and the box is read from
    // that second frame.
    rig.input.return_held = true;
    rig.frame(t += 16);
    rig.input.return_held = false;
    rig.frame(t += 16);
    return answer_box(rig).color;
}

TEST_F(QuizNamingTest, TypedNameIsComparedInFullUnicodeLowerCase) {
    struct Case {
        std::string asked;
        std::string typed;
        bool right;
    };
    // Case is ignored beyond ASCII, as the Czech and Greek rows show, but accents and blanks
    // count: "usti nad labem" is wrong for "Ústí nad Labem", and so is the name with a doubled
    // blank. An empty answer is judged wrong, not ignored.
    const Case cases[] = {
        {"Praha", "praha", true},
        {"Praha", "PRAHA", true},
        {"Praha", "Praha ", false},
        {"Praha", "", false},
        {"Ústí nad Labem", "ústí nad labem", true},
        {"Ústí nad Labem", "ÚSTÍ NAD LABEM", true},
        {"Ústí nad Labem", "usti nad labem", false},
        {"Ústí nad Labem", "Ústí nad  Labem", false},
        {"Říčany", "říčany", true},
        {"Ελλάδα", "ελλάδα", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked + " / '" + c.typed + "'");
        QuizRig rig(ItemSet{{LayerKey::Points, {c.asked}}});
        // The asked name goes into all three levels, so that there is a point to highlight
        // whatever cities the rig's world starts with.
        for (MapData* level : {&rig.low, &rig.medium, &rig.high})
            level->points.set(c.asked, PointRecord{{10, 50}, 10, true});
        std::uint32_t t = 0;
        QuizLoopManager& q = naming_on(rig, t);
        EXPECT_EQ(answer_with(rig, c.typed, t), c.right ? kGreen : kRed);
        EXPECT_EQ(q.input_capture.input_text, "") << "emptied for the next answer";
        EXPECT_TRUE(q.input_capture.active);
        // The set has a single term, so one entry is expected after right and wrong answers alike;
        // putting the term back after a mistake would make it two.
        EXPECT_EQ(q.next_tested_terms_pool.names(LayerKey::Points).size(), 1u)
            << "a wrong name does not bring the term back";
    }
}

TEST_F(QuizNamingTest, HeldReturnAnswersOnce) {
    QuizRig rig(ItemSet{{LayerKey::Points, {"Praha", "Brno"}}});
    std::uint32_t t = 0;
    QuizLoopManager& q = naming_on(rig, t);
    // A copy, because the judged answer empties tested_place and a later frame puts another term
    // there.
    const TermRef first = *q.tested_place;
    rig.type(first.name);
    rig.send(Event::key_down(Key::Return));
    rig.input.return_held = true;
    rig.frame(t += 16);
    EXPECT_FALSE(q.tested_place.has_value());
    // These frames run at 48, 64 and 80 ms. The verdict given at 32 lasts a second, so the box
    // still shows it and a second judgement would be visible.
    for (int i = 0; i < 3; ++i) rig.frame(t += 16);
    // Judged again, the emptied answer would have turned the box red.
    EXPECT_EQ(answer_box(rig).color, kGreen);
    ASSERT_TRUE(q.tested_place.has_value());
    EXPECT_NE(q.tested_place->name, first.name) << "the second term waits for a fresh Return";

    // The frame with Return up frees the latch. Without it the next press would count as the same
    // one still held, and the empty answer would not be judged red.
    rig.input.return_held = false;
    rig.frame(t += 16);
    rig.send(Event::key_down(Key::Return));
    rig.input.return_held = true;
    rig.frame(t += 16);
    rig.frame(t += 16);
    EXPECT_EQ(answer_box(rig).color, kRed);
}

TEST_F(QuizNamingTest, BoxShowsTheVerdictForOneSecondAroundTheEmptiedText) {
    QuizRig rig(ItemSet{{LayerKey::Points, {"Praha"}}});
    std::uint32_t t = 0;
    QuizLoopManager& q = naming_on(rig, t);
    EXPECT_EQ(answer_box(rig).color, kBoxGrey) << "grey before any answer";
    rig.type("praha");
    rig.send(Event::key_down(Key::Return));
    rig.input.return_held = true;
    rig.frame(t = 1000);  // judged: coloured until 2000
    rig.input.return_held = false;

    const int h = q.font.height();
    // 1016 is the first frame after the judgement and 2000 the last one still coloured: the limit
    // of 1000 + 1000 is inclusive.
    for (std::uint32_t at : {1016u, 2000u}) {
        rig.frame(at);
        const Call box = answer_box(rig);
        EXPECT_EQ(box.color, kGreen) << at;
        // The emptied text has no width, so the box has its least width of 150, centred on 1920 /
        // 2 = 960 and thus starting at 885.
        EXPECT_EQ(box.rect, (Rect{960 - 75, 0, 150, h})) << at;
    }
    EXPECT_TRUE(q.tested_place.has_value()) << "the next term is highlighted meanwhile";
    // 2001 is the first time past the limit; the colour is read one frame later, at 2017.
    rig.frame(2001);
    rig.frame(2017);
    EXPECT_EQ(answer_box(rig).color, kBoxGrey);
}

TEST_F(QuizNamingTest, LongAnswerWidensTheBoxAroundItsCentre) {
    QuizRig rig(ItemSet{{LayerKey::Points, {"Praha"}}}, 1501, 900);
    std::uint32_t t = 0;
    QuizLoopManager& q = naming_on(rig, t);
    const std::string text = "Velmi dlouhá odpověď hráče";
    rig.type(text);
    rig.frame(t += 16);
    const int w = q.text_surface.width();
    // At 150 or less the least width would hide the widening, and the checks below would prove
    // nothing.
    ASSERT_GT(w, 150);
    EXPECT_EQ(w, q.font.size(text).width);
    const auto shown = rig.canvas.blits_of_text(text);
    ASSERT_EQ(shown.size(), 1u);
    // The window is 1501 wide, so the centre is 750.5 and the cast drops a half: a text 300 wide
    // would start at 600.5, drawn at 600.
    EXPECT_EQ(shown[0].rect.x, static_cast<int>(1501 / 2.0 - w / 2.0));
    EXPECT_EQ(shown[0].rect.y, 0);
    EXPECT_EQ(answer_box(rig).rect.w, 150) << "the box follows the text one frame late";
    rig.frame(t += 16);
    EXPECT_EQ(answer_box(rig).rect, (Rect{static_cast<int>(1501 / 2.0 - w / 2.0), 0, w, q.font.height()}));
}

TEST_F(QuizNamingTest, HighlightComesFromTheFirstLevelUpThatHoldsTheTerm) {
    struct Case {
        const char* what;
        TermRef term;
        bool in_low;
    };
    const Case cases[] = {
        {"a city the low level holds", {LayerKey::Points, "Praha"}, true},
        {"a city only the high level holds", {LayerKey::Points, "Praha"}, false},
        {"a river the low level holds", {LayerKey::Lines, "Labe"}, true},
        {"a country only the high level holds", {LayerKey::Polygons, "Řecko"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuizRig rig(ItemSet{{c.term.layer, {c.term.name}}});
        // The low level's shape lies elsewhere, so what is drawn tells which level gave it.
        rig.low.points.set("Praha", PointRecord{{0, 0}, 10, true});
        rig.low.lines.set("Labe", shape_of({{{0, 0}, {5, 5}}}));
        rig.low.polygons.set("Řecko", shape_of({{{0, 0}, {5, 0}, {5, 5}}}));
        // With the two lower levels emptied, the search that starts at level 0 has to climb to the
        // high level. Otherwise the low level's differing shape must win.
        if (!c.in_low) {
            rig.low = MapData{};
            rig.medium = MapData{};
        }
        std::uint32_t t = 0;
        QuizLoopManager& q = naming_on(rig, t);
        ASSERT_EQ(q.map_index, 0);
        const MapData& source = c.in_low ? rig.low : rig.high;
        const Color hl = q.highlight_color;
        // An area's outline is black, not in the highlight colour, so closed wide polylines are
        // collected as well.
        std::vector<Call> drawn;
        for (const Call& call : rig.canvas.calls_on(q.draw_surface))
            if (call.color == hl || (call.kind == Kind::WidePolyline && call.closed)) drawn.push_back(call);

        if (c.term.layer == LayerKey::Points) {
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].kind, Kind::Disc);
            EXPECT_EQ(drawn[0].radius, 10);
            const Point at = q.scale_point(source.points.find(c.term.name)->geometry);
            EXPECT_EQ(drawn[0].center.x, at.x);
            EXPECT_EQ(drawn[0].center.y, at.y);
        } else if (c.term.layer == LayerKey::Lines) {
            const auto& parts = source.lines.find(c.term.name)->geometry;
            ASSERT_EQ(drawn.size(), parts.size());
            for (std::size_t i = 0; i < parts.size(); ++i) {
                EXPECT_EQ(drawn[i].kind, Kind::WidePolyline);
                EXPECT_FALSE(drawn[i].closed);
                EXPECT_EQ(drawn[i].width, 10);
                EXPECT_EQ(drawn[i].points, q.scale_points(parts[i].points));
            }
        } else {
            const auto& parts = source.polygons.find(c.term.name)->geometry;
            // Each part gives a fill followed by its outline, so part i sits at 2i and 2i + 1; two
            // parts give fill, outline, fill, outline.
            ASSERT_EQ(drawn.size(), 2 * parts.size());
            for (std::size_t i = 0; i < parts.size(); ++i) {
                EXPECT_EQ(drawn[2 * i].kind, Kind::FillPolygon);
                EXPECT_EQ(drawn[2 * i].points, q.scale_points(parts[i].points));
                EXPECT_EQ(drawn[2 * i + 1].color, kBlack);
                EXPECT_EQ(drawn[2 * i + 1].width, 2);
                EXPECT_EQ(drawn[2 * i + 1].points, q.scale_points(parts[i].points));
            }
        }
    }
}

TEST_F(QuizNamingTest, SwitchingModesKeepsTheAskedTerm) {
    QuizRig rig(central_europe());
    QuizLoopManager& q = rig.quiz();
    std::uint32_t t = 0;
    rig.frame(t += 16);
    const TermRef asked = *q.tested_place;
    EXPECT_EQ(rig.canvas.blits_of_text(asked.name).size(), 1u);
    q.switch_modes(2);
    rig.frame(t += 16);
    EXPECT_EQ(q.tested_place, asked);
    q.switch_modes(1);
    rig.frame(t += 16);
    EXPECT_EQ(q.tested_place, asked);
    EXPECT_EQ(rig.canvas.blits_of_text(asked.name).size(), 1u);
}

TEST_F(QuizNamingTest, LeftPressesOnTheMapAnswerNothing) {
    QuizRig rig(ItemSet{{LayerKey::Points, {"Praha"}}});
    std::uint32_t t = 0;
    QuizLoopManager& q = naming_on(rig, t);
    // (970, 550) is exactly where Praha is drawn, so in click-on mode this press would have been
    // an answer.
    rig.click(970, 550, t);
    EXPECT_TRUE(q.tested_place.has_value());
    EXPECT_FALSE(q.previous_term.has_value());
    EXPECT_EQ(q.mode, 2);
}

TEST_F(QuizNamingTest, NothingToAskOrToHighlightNeitherLoopsNorFails) {
    struct Case {
        const char* what;
        ItemSet set;
    };
    // The first set has layers whose lists are empty: a draw that retried until it found a name
    // would never return.
    const Case cases[] = {
        {"a set without names", ItemSet{{LayerKey::Points, {}}, {LayerKey::Lines, {}}}},
        {"a term no level holds", ItemSet{{LayerKey::Lines, {"Atlantida"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuizRig rig(c.set);
        std::uint32_t t = 0;
        QuizLoopManager& q = naming_on(rig, t);
        for (const Call& call : rig.canvas.calls_on(q.draw_surface)) EXPECT_NE(call.color, q.highlight_color);
        // Also checks, through answer_box, that the box is filled although nothing is highlighted.
        answer_with(rig, "Atlantida", t);
        EXPECT_TRUE(q.active);
        EXPECT_EQ(q.input_capture.input_text, "");
    }
}

}  // namespace
