// Click-on mode and the two term pools: which terms are asked in which cycle, how a press is judged,
// the feedback, and the recentring on a missed city the player could not see.
#include <gtest/gtest.h>

#include <cmath>

#include "QuizTestSupport.h"
#include "platform/SurfaceCanvas.h"

namespace {

using namespace quiz_test;

// Most tests drive the quiz through a rig at explicit tick values. The starting view has position
// (900, 900) at 7 pixels per map unit, so a place at map (x, y) lies at 900 + 7x, 900 + 7y on the
// surface; the literal pixel positions below depend on that.
class QuizClickOnTest : public QuizTest {};

// Answers the asked term with a press on it (hit) or far from everything (miss); returns the term.
TermRef answer(QuizRig& rig, bool hit, std::uint32_t& t) {
    // The caller's clock t is taken by reference and moves on here and again in the click, so
    // successive answers run on one rising time line. The position of the asked term is read from
    // the current view just before the press.
    QuizLoopManager& q = rig.quiz();
    rig.frame(t += 16);  // the term is drawn
    EXPECT_TRUE(q.tested_place.has_value());
    // A copy is needed: the release frame inside the click already asks the next term, which
    // overwrites tested_place before the checks below run.
    const TermRef asked = *q.tested_place;
    const Point at = hit ? rig.place_of(asked) : Point{5, 1075};
    // The position is fractional in general, so it is rounded to the nearest pixel; a plain cast
    // would cut towards zero.
    rig.click(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)), t);
    // The judged term is looked up in previous_term, because tested_place may hold the following
    // question by now.
    EXPECT_EQ(q.previous_term, asked);
    EXPECT_EQ(q.clicked_color, hit ? kGreen : kRed) << asked.name;
    return asked;
}

// Order inside a cycle is random, so each cycle is collected into a multiset and compared as a
// whole. The multiset keeps duplicates, which matters because Praha is listed twice and must be
// asked twice. The cycles are 5, 7 and 5 questions long.
TEST_F(QuizClickOnTest, EachCycleAsksTheSetAgainPlusTheMissesOfTheCycleBefore) {
    const ItemSet set{{LayerKey::Points, {"Praha", "Brno", "Praha"}},
                      {LayerKey::Polygons, {"Polsko"}},
                      {LayerKey::BluePolygons, {}},
                      {LayerKey::Lines, {"Labe"}}};
    QuizRig rig(set);
    std::uint32_t t = 0;
    const auto items = entries_of(set);
    const std::pair<LayerKey, std::string> praha{LayerKey::Points, "Praha"}, labe{LayerKey::Lines, "Labe"};

    // Cycle 1: every entry once (Praha twice); miss one Praha and Labe.
    std::multiset<std::pair<LayerKey, std::string>> asked, missed;
    // Praha comes up twice in the first cycle and only its first showing is to be missed, so this
    // flag remembers that the miss is spent.
    bool praha_missed = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The term has to be known before the press to choose between hit and miss. Asking for a
        // draw here is harmless: a term already asked stays, and one drawn now is the one that the
        // frame in the helper finds, so no question is skipped.
        const TermRef peek = [&] {
            rig.quiz().check_tested_place_and_draw();
            return *rig.quiz().tested_place;
        }();
        const bool miss = (peek.name == "Praha" && !praha_missed) || peek.name == "Labe";
        if (peek.name == "Praha" && miss) praha_missed = true;
        const TermRef a = answer(rig, !miss, t);
        asked.emplace(a.layer, a.name);
        if (miss) missed.emplace(a.layer, a.name);
    }
    EXPECT_EQ(asked, items);
    EXPECT_EQ(missed, (std::multiset<std::pair<LayerKey, std::string>>{praha, labe}));

    // Cycle 2: the set once more and the two misses again; all hit.
    auto expected = items;
    // The five entries plus the misses Praha and Labe make seven questions, with Praha expected
    // three times and Labe twice.
    expected.insert(missed.begin(), missed.end());
    asked.clear();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TermRef a = answer(rig, true, t);
        asked.emplace(a.layer, a.name);
    }
    EXPECT_EQ(asked, expected);

    // Cycle 3: only the set.
    asked.clear();
    // Everything was hit in the second cycle, so the extra entries must be gone: a miss is
    // repeated for one cycle and does not pile up.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TermRef a = answer(rig, true, t);
        asked.emplace(a.layer, a.name);
    }
    EXPECT_EQ(asked, items);
    EXPECT_EQ(rig.items, set) << "the set itself is never consumed";
}

// The draw has two steps, first a layer and then a name in it. A uniform draw over all terms would
// give the city 1/11 in the first case, not 1/2; counting empty layers would give Balaton 1/5, not
// 1/3; ignoring duplicates would give A 1/2, not 2/3.
TEST_F(QuizClickOnTest, KeyIsUniformOverNonEmptyLayersAndNameOverEntries) {
    struct Case {
        const char* what;
        ItemSet set;
        TermRef first;
        double probability;  // of `first` being the first term asked
    };
    const Case cases[] = {
        {"one city and ten countries: the city half the time",
         ItemSet{{LayerKey::Points, {"Praha"}},
                 {LayerKey::Polygons, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
                 {LayerKey::BluePolygons, {}},
                 {LayerKey::Lines, {}}},
         {LayerKey::Points, "Praha"},
         0.5},
        {"three non-empty layers among five",
         ItemSet{{LayerKey::Points, {}},
                 {LayerKey::Polygons, {"A", "B"}},
                 {LayerKey::BluePolygons, {"Balaton"}},
                 {LayerKey::Lines, {}},
                 {LayerKey::NewPolygons, {"Oblast", "X", "Y", "Z"}}},
         {LayerKey::BluePolygons, "Balaton"},
         1.0 / 3},
        {"a name listed twice is twice as likely",
         ItemSet{{LayerKey::Polygons, {"A", "B", "A"}}},
         {LayerKey::Polygons, "A"},
         2.0 / 3},
    };
    // The widest spread is at probability 0.5, where one standard deviation of the share is
    // sqrt(0.25 / 4000), about 0.0079, so five of them are about 0.0395. Fewer draws would need a
    // wider tolerance to stay as stable.
    constexpr int kDraws = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuizRig rig(c.set);
        QuizLoopManager& q = rig.quiz();
        int seen = 0;
        for (int i = 0; i < kDraws; ++i) {
            // The pool is filled again for each draw, so every sample is the first question of a
            // full cycle. Without this the terms already taken would change the odds.
            q.tested_terms_pool = c.set;
            // The asked term must be cleared as well, since the call below keeps an unanswered one
            // and would then count the same term over and over.
            q.tested_place.reset();
            q.check_tested_place_and_draw();
            ASSERT_TRUE(q.tested_place.has_value());
            if (*q.tested_place == c.first) ++seen;
        }
        // Five standard deviations of the share at these counts stay below 0.04.
        EXPECT_NEAR(static_cast<double>(seen) / kDraws, c.probability, 0.04);
    }
}

// Names in a layer form a list with duplicates, and taking one out must leave the rest in order.
// From Labe, Dunaj, Labe, Odra the remainder is Dunaj, Labe, Odra, whichever Labe was drawn.
TEST_F(QuizClickOnTest, DrawRemovesTheFirstOccurrenceOfTheAskedName) {
    QuizRig rig(ItemSet{{LayerKey::Lines, {"Labe", "Dunaj", "Labe", "Odra"}}});
    QuizLoopManager& q = rig.quiz();
    int labe = 0;
    for (int i = 0; i < 200; ++i) {
        q.tested_place.reset();
        q.tested_terms_pool = rig.items;
        q.check_tested_place_and_draw();
        if (q.tested_place->name != "Labe") continue;
        ++labe;  // drawn as the first or the second Labe: the first one goes either way
        ASSERT_EQ(q.tested_terms_pool.names(LayerKey::Lines), (ItemSet::Names{"Dunaj", "Labe", "Odra"}));
    }
    // Half of the entries are Labe, so about 100 of the 200 draws should be. The bound shows that
    // the check in the loop really ran, and lies about seven standard deviations below the mean,
    // so chance does not break it.
    EXPECT_GT(labe, 50);
    // The last draw of the loop is still unanswered, so this call must take nothing more: the pool
    // stays at three of its four names.
    q.check_tested_place_and_draw();
    EXPECT_EQ(q.tested_terms_pool.names(LayerKey::Lines).size(), 3u)
        << "an asked term is kept until answered";
}

// The distance is straight-line and the limit counts as a hit: (970, 560) is exactly 10 from Praha
// and passes. A square box would wrongly accept (978, 558), 8 off on both axes. The misses at
// (1000, 720) for Labe and (600, 1000) for Řecko lie inside the box around both parts, so each
// part has to be measured by itself.
TEST_F(QuizClickOnTest, PressIsJudgedWithinTenPixelsOfTheAskedTerm) {
    struct Case {
        TermRef term;
        Point press;  // surface pixels
        bool hit;
    };
    // Praha at (970, 550); Polsko x 1110..1180, y 480..550; Labe y 690 from x 830 to 1040, and a
    // second part at x 1180 from y 760 to 900; Řecko x 690..760, y 830..900 and x 480..494, y 1026..1040.
    const Case cases[] = {
        {{LayerKey::Points, "Praha"}, {979, 550}, true},
        {{LayerKey::Points, "Praha"}, {981, 550}, false},
        {{LayerKey::Points, "Praha"}, {970, 560}, true},
        {{LayerKey::Points, "Praha"}, {977, 557}, true},   // 9.9 away
        {{LayerKey::Points, "Praha"}, {978, 558}, false},  // 11.3 away
        {{LayerKey::Lines, "Labe"}, {900, 699}, true},
        {{LayerKey::Lines, "Labe"}, {900, 701}, false},
        {{LayerKey::Lines, "Labe"}, {1189, 800}, true},  // the second part
        {{LayerKey::Lines, "Labe"}, {1000, 720}, false},
        {{LayerKey::Polygons, "Polsko"}, {1150, 520}, true},  // inside
        {{LayerKey::Polygons, "Polsko"}, {1189, 520}, true},
        {{LayerKey::Polygons, "Polsko"}, {1191, 520}, false},
        {{LayerKey::Polygons, "Řecko"}, {487, 1033}, true},  // inside the small part
        {{LayerKey::Polygons, "Řecko"}, {600, 1000}, false},
        {{LayerKey::BluePolygons, "Balaton"}, {910, 895}, true},
        {{LayerKey::NewPolygons, "Oblast"}, {480, 480}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term.name + " at " + std::to_string(c.press.x) + ", " + std::to_string(c.press.y));
        // A set with a single entry makes the asked term certain despite the random draw, and a
        // new rig per case keeps the feedback and pools of one press out of the next.
        QuizRig rig(ItemSet{{c.term.layer, {c.term.name}}});
        QuizLoopManager& q = rig.quiz();
        std::uint32_t t = 0;
        rig.frame(t += 16);
        ASSERT_EQ(q.tested_place, c.term);
        rig.click(static_cast<int>(c.press.x), static_cast<int>(c.press.y), t);
        EXPECT_EQ(q.clicked_color, c.hit ? kGreen : kRed);
        EXPECT_EQ(q.previous_term, c.term);
        // The click advances t by two frames, press and then release, so the press happened at t -
        // 16 and the feedback ends 1000 ticks after that.
        EXPECT_EQ(q.highlight_until, t - 16 + 1000) << "from the frame of the press";
        // The release frame began the next cycle: the term, asked again at once, once more after a miss.
        ASSERT_EQ(q.tested_place, c.term);
        // After a hit the new cycle holds the set's one entry, and drawing it leaves 0. After a
        // miss it holds two, the entry and its repeat, and drawing one leaves 1.
        EXPECT_EQ(q.tested_terms_pool.names(c.term.layer).size(), c.hit ? 0u : 1u);
    }
}

TEST_F(QuizClickOnTest, AnswerIsJudgedAgainstTheHighLevelWhateverIsDrawn) {
    QuizRig rig(ItemSet{{LayerKey::Points, {"Praha"}}});
    // The levels are made to disagree: the drawn low level puts Praha at (900, 900), the high one
    // keeps it at (970, 550). A press can then match only one of them.
    rig.low.points.set("Praha", PointRecord{{0, 0}, 10, true});  // (900, 900) in the drawn level
    std::uint32_t t = 0;
    rig.frame(t += 16);
    // The test proves something only while the low level is the drawn one, so this is asserted
    // before any press.
    ASSERT_EQ(rig.quiz().map_index, 0);
    rig.click(900, 900, t);
    EXPECT_EQ(rig.quiz().clicked_color, kRed);
    // This second press depends on the first click's release frame, which has already asked Praha
    // again as the only term of the set.
    rig.click(970, 550, t);
    EXPECT_EQ(rig.quiz().clicked_color, kGreen);
}

// Praha is missed too, to show that a miss alone does not move the view; being outside the surface
// is what triggers it.
TEST_F(QuizClickOnTest, MissedCityOffTheSurfaceIsBroughtToTheCentre) {
    struct Case {
        TermRef term;
        bool moves;
    };
    const Case cases[] = {
        {{LayerKey::Points, "Daleko"}, true},
        {{LayerKey::Points, "Praha"}, false},  // in view: the player could see it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term.name);
        QuizRig rig(ItemSet{{LayerKey::Points, {c.term.name}}});
        QuizLoopManager& q = rig.quiz();
        std::uint32_t t = 0;
        rig.frame(t += 16);
        const Point before = rig.place_of(c.term);
        // Press and release are separate frames here, because the new position has to be read
        // after the press and before anything later can change it.
        rig.input.mouse_x = 100;
        rig.input.mouse_y = 100;
        rig.input.left = true;
        rig.frame(t += 16);
        const Point after = rig.place_of(c.term);
        if (c.moves) {
            EXPECT_EQ(after.x, 960);
            EXPECT_EQ(after.y, 540);
            // Daleko starts at (1950, 900) and must reach (960, 540), a shift of -990 and -360, so
            // the view goes from (900, 900) to (-90, 540). The view may thus lie outside its
            // limits for a while.
            EXPECT_EQ(q.position, (MapView::Pair{900 - (1950 - 960), 900 - (900 - 540)}))
                << "not clamped yet";
        } else {
            EXPECT_EQ(after.x, before.x);
            EXPECT_EQ(after.y, before.y);
        }
        // It flashes red where it now lies.
        rig.input.left = false;
        rig.frame(t += 16);
        std::vector<Call> red;
        // Only red discs on the quiz's own surface count, since other cities are drawn as discs
        // too. Exactly one may be left, at the place the city has after the move.
        for (const Call& d : rig.canvas.calls_of(Kind::Disc, q.draw_surface))
            if (d.color == kRed) red.push_back(d);
        ASSERT_EQ(red.size(), 1u);
        EXPECT_EQ(red[0].radius, 10);
        EXPECT_EQ(red[0].center.x, after.x);
        EXPECT_EQ(red[0].center.y, after.y);
    }
}

// Centring leaves x at -90, beyond the limit. The mouse motion pulls it back to 520, because the
// map reaches 200 units east of its origin and 1920 - 7 * 200 = 520. Daleko then lies at 1570 and
// not at the centre, but within the window.
TEST_F(QuizClickOnTest, RecentredViewIsClampedByTheNextEvent) {
    QuizRig rig(ItemSet{{LayerKey::Points, {"Daleko"}}});
    QuizLoopManager& q = rig.quiz();
    std::uint32_t t = 0;
    rig.frame(t += 16);
    rig.click(100, 100, t);
    rig.send(Event::of(Event::Type::MouseMotion));
    // At scale 7 in 1920 x 1080 the map's eastern edge stops at the window's: x stays at 520 or more.
    EXPECT_EQ(q.position[0], 520);
    EXPECT_EQ(q.position[1], 540);
    EXPECT_EQ(rig.place_of({LayerKey::Points, "Daleko"}).x, 520 + 7 * 150);
}

TEST_F(QuizClickOnTest, MissedShapeOffTheSurfaceMovesNothing) {
    QuizRig rig(ItemSet{{LayerKey::Lines, {"Dlouhá"}}});
    // The river is put into all three levels, so the result does not depend on which one is
    // consulted. It runs from x 900 + 7 * 160 = 2020 to 2090, wholly right of the 1920-pixel
    // surface.
    for (MapData* level : {&rig.low, &rig.medium, &rig.high})
        level->lines.set("Dlouhá", shape_of({{{160, 0}, {170, 0}}}));
    std::uint32_t t = 0;
    rig.frame(t += 16);
    rig.click(100, 100, t);
    // An unchanged position shows that recentring is for cities only; the red below confirms that
    // the press was judged as a miss all the same.
    EXPECT_EQ(rig.quiz().position, (MapView::Pair{900, 900}));
    EXPECT_EQ(rig.quiz().clicked_color, kRed);
}

// The cases cover a disc, open lines and filled shapes, with both colours. The limit is exclusive:
// a press at 1000 still shows at 1999 and no longer at 2000.
TEST_F(QuizClickOnTest, FeedbackLastsOneSecondInTheJudgedColour) {
    struct Case {
        TermRef term;
        Point press;
        Color colour;
    };
    const Case cases[] = {
        {{LayerKey::Points, "Praha"}, {970, 550}, kGreen},
        {{LayerKey::Lines, "Labe"}, {5, 5}, kRed},
        {{LayerKey::Polygons, "Řecko"}, {700, 850}, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term.name);
        QuizRig rig(ItemSet{{c.term.layer, {c.term.name}}});
        QuizLoopManager& q = rig.quiz();
        rig.frame(16);
        rig.input.mouse_x = static_cast<int>(c.press.x);
        rig.input.mouse_y = static_cast<int>(c.press.y);
        rig.input.left = true;
        rig.frame(1000);  // judged now: shown until 1999
        rig.input.left = false;

        // This is also the release frame, which asks the next term; the feedback must go on
        // showing the term answered before.
        rig.frame(1999);
        std::vector<Call> drawn;
        // Calls are picked by colour alone, so the counts below also fail if anything else on this
        // surface is drawn in the feedback colour.
        for (const Call& call : rig.canvas.calls_on(q.draw_surface))
            if (call.color == c.colour) drawn.push_back(call);
        if (c.term.layer == LayerKey::Points) {
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].kind, Kind::Disc);
            EXPECT_EQ(drawn[0].radius, 10);
        } else if (c.term.layer == LayerKey::Lines) {
            const auto& parts = rig.high.lines.find(c.term.name)->geometry;
            // Each part is a stroke of its own, in the order of the geometry. One joined polyline
            // would draw a false link across the gap between two parts of a river.
            ASSERT_EQ(drawn.size(), parts.size());
            for (std::size_t i = 0; i < parts.size(); ++i) {
                EXPECT_EQ(drawn[i].kind, Kind::WidePolyline);
                EXPECT_EQ(drawn[i].width, 10);
                EXPECT_FALSE(drawn[i].closed);
                EXPECT_EQ(drawn[i].points, q.scale_points(parts[i].points));
            }
        } else {
            const auto& parts = rig.high.polygons.find(c.term.name)->geometry;
            // Calls come in pairs, so part i has its fill at 2 * i and its closed outline at 2 * i
            // + 1. The two parts of Řecko give four calls, and the outline lies on top of its own
            // fill.
            ASSERT_EQ(drawn.size(), 2 * parts.size()) << "a fill and an outline per part";
            for (std::size_t i = 0; i < parts.size(); ++i) {
                EXPECT_EQ(drawn[2 * i].kind, Kind::FillPolygon);
                EXPECT_EQ(drawn[2 * i + 1].kind, Kind::WidePolyline);
                EXPECT_TRUE(drawn[2 * i + 1].closed);
                EXPECT_EQ(drawn[2 * i + 1].width, 10);
                EXPECT_EQ(drawn[2 * i].points, q.scale_points(parts[i].points));
            }
        }

        rig.frame(2000);
        // The check reads the calls of the latest frame only; those of tick 1999 must not be among
        // them.
        for (const Call& call : rig.canvas.calls_on(q.draw_surface)) EXPECT_NE(call.color, c.colour);
    }
}

TEST_F(QuizClickOnTest, FeedbackLeavesOutOnlyThePartsWhoseInkCannotReachTheMap) {
    // A river in three parts: in view, starting 5 pixels right of the map's right edge (the feedback's
    // 10-pixel stroke still reaches the map), and far off. At the start view a map unit is 7 pixels.
    const double near = (1920.0 + 5 - 900) / 7;
    QuizRig rig(ItemSet{{LayerKey::Lines, {"Tři ramena"}}});
    for (MapData* level : {&rig.low, &rig.medium, &rig.high})
        level->lines.set("Tři ramena",
                         shape_of({{{0, 20}, {10, 25}}, {{near, 20}, {near + 10, 25}}, {{400, 20}, {410, 25}}}));
    QuizLoopManager& q = rig.quiz();
    std::uint32_t t = 0;
    rig.frame(t += 16);
    rig.click(5, 5, t);  // a miss: the river shows in red
    // The start of each red stroke tells which part it belongs to, so the list shows both how many
    // parts were drawn and which one was left out.
    std::vector<double> starts;
    for (const Call& c : rig.canvas.calls_of(Kind::WidePolyline, q.draw_surface))
        if (c.color == kRed) starts.push_back(c.points.at(0).x);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[0], 900, 1e-6);
    EXPECT_NEAR(starts[1], 1925, 1e-6);
}

TEST_F(QuizClickOnTest, FeedbackUsesTheFinestLevelFromTheCurrentOneUp) {
    // Praha drawn at different places per level, so the disc tells which level gave it.
    QuizRig rig(ItemSet{{LayerKey::Points, {"Praha"}}});
    // At 7 pixels per unit the three levels give x 900, 907 and 914, far enough apart to tell them
    // by the disc's centre.
    rig.low.points.set("Praha", PointRecord{{0, 0}, 10, true});
    rig.medium.points.set("Praha", PointRecord{{1, 0}, 10, true});
    rig.high.points.set("Praha", PointRecord{{2, 0}, 10, true});
    QuizLoopManager& q = rig.quiz();
    std::uint32_t t = 0;
    rig.frame(t += 16);
    rig.click(5, 5, t);
    // The value -1 stands for no red disc; it cannot be mistaken for a real centre, as those lie
    // at 900 or more here.
    auto feedback_x = [&] {
        for (const Call& c : rig.canvas.calls_of(Kind::Disc, q.draw_surface))
            if (c.color == kRed) return c.center.x;
        return -1.0;
    };
    EXPECT_EQ(feedback_x(), q.scale_point(2, 0).x) << "High holds it: High wins";

    // The data is changed while the feedback is still showing, so the next frame must look the
    // term up again. All these frames fall well within the 1000 ticks after the press.
    rig.high.points.clear();  // broken data: the term is missing from High
    rig.frame(t += 16);
    EXPECT_EQ(feedback_x(), q.scale_point(1, 0).x);
    rig.medium.points.clear();
    rig.low.points.clear();
    rig.frame(t += 16);
    EXPECT_EQ(feedback_x(), -1) << "held nowhere: nothing is drawn";
}

TEST_F(QuizClickOnTest, AskedNameStandsOnWhiteAtTheTopCentre) {
    // The odd window width makes the centring division matter: the expected x below is computed
    // with the same halving.
    QuizRig rig(ItemSet{{LayerKey::Points, {"Praha"}}}, 1601, 900);
    rig.frame(16);
    const auto labels = rig.canvas.blits_of_text("Praha");
    ASSERT_EQ(labels.size(), 1u);
    const Call& label = labels.front();
    // The label goes onto the quiz's own surface, not straight to the window. Its corner pixel is
    // checked for white, as that is background and not part of a letter.
    EXPECT_EQ(label.target, &rig.quiz().draw_surface);
    EXPECT_EQ(label.rect.y, 0);
    EXPECT_EQ(label.rect.x, (1601 - label.rect.w) / 2);
    EXPECT_EQ(label.source->get_pixel(0, 0), kWhite);
}

// With no names at all, refilling the pool gives another empty pool, so the draw has to give up
// instead of trying until it finds a term. The quiz stays active with no question, and a press has
// nothing to judge.
TEST_F(QuizClickOnTest, SetsThatBreakTheDataRulesNeitherLoopNorFail) {
    struct Case {
        const char* what;
        ItemSet set;
    };
    const Case cases[] = {
        {"no keys", ItemSet{}},
        {"only empty lists", ItemSet{{LayerKey::Points, {}},
                                     {LayerKey::Polygons, {}},
                                     {LayerKey::BluePolygons, {}},
                                     {LayerKey::Lines, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuizRig rig(c.set);
        QuizLoopManager& q = rig.quiz();
        std::uint32_t t = 0;
        rig.frame(t += 16);
        EXPECT_FALSE(q.tested_place.has_value());
        rig.click(970, 550, t);
        EXPECT_FALSE(q.previous_term.has_value()) << "nothing was asked, so nothing is judged";
        EXPECT_TRUE(q.active);
    }
}

// A term without geometry can never be pressed, so any press is a miss. It has no place to
// recentre on and nothing to flash, but it still counts in the pools.
TEST_F(QuizClickOnTest, AskedTermMissingFromTheMapsIsAMissAndDrawsNothing) {
    QuizRig rig(ItemSet{{LayerKey::Polygons, {"Atlantida"}}});
    QuizLoopManager& q = rig.quiz();
    std::uint32_t t = 0;
    rig.frame(t += 16);
    ASSERT_EQ(q.tested_place, (TermRef{LayerKey::Polygons, "Atlantida"}));
    rig.input.mouse_x = 970;
    rig.input.mouse_y = 550;
    rig.input.left = true;
    rig.frame(t += 16);
    EXPECT_EQ(q.clicked_color, kRed);
    // The next pool holds the entry from the set and the repeat for the miss. It is read before
    // the release, because that frame starts the next cycle from it.
    EXPECT_EQ(q.next_tested_terms_pool.names(LayerKey::Polygons), (ItemSet::Names{"Atlantida", "Atlantida"}));
    rig.input.left = false;
    rig.frame(t += 16);
    for (const Call& c : rig.canvas.calls_on(q.draw_surface)) EXPECT_NE(c.color, kRed);
}

// One press does two things: it switches the mode and also counts as an answer. As the button is
// away from Praha the answer is a miss, and the next pool gets the extra entry.
TEST_F(QuizClickOnTest, ModeButtonPressIsJudgedToo) {
    QuizRig rig(ItemSet{{LayerKey::Points, {"Praha"}}});
    QuizLoopManager& q = rig.quiz();
    std::uint32_t t = 0;
    rig.frame(t += 16);
    // A frame must have run first, since the button's position is taken from where its text was
    // drawn; 3 pixels in from the corner is inside the label.
    const Call label = rig.canvas.blits_of_text("mód: klikni na").front();
    rig.input.mouse_x = label.rect.x + 3;
    rig.input.mouse_y = label.rect.y + 3;
    rig.input.left = true;
    rig.frame(t += 16);
    EXPECT_EQ(q.mode, 2);
    EXPECT_EQ(q.previous_term, (TermRef{LayerKey::Points, "Praha"}));
    EXPECT_EQ(q.clicked_color, kRed);
    EXPECT_EQ(q.next_tested_terms_pool.names(LayerKey::Points).size(), 2u);
}

// Here real pixels are checked on the window, so the test covers the whole way from the judged
// press through the drawing to the screen and not just the recorded calls.
TEST_F(QuizClickOnTest, HitFlashesGreenOnTheWindow) {
    SurfaceCanvas real;
    QuizRig rig(ItemSet{{LayerKey::Points, {"Praha"}}});
    // The recording canvas passes its calls on to the real one and holds a pointer to it, so the
    // real canvas is declared first and outlives it.
    RecordingCanvas forwarding(&real);
    ScreenContext ctx{rig.screen, forwarding, rig.fonts, rig.input, rig.random, ResourceRoot{}};
    // The levels go in from high to low. All three have the same type, so the compiler would not
    // notice a swapped pair.
    QuizLoopManager q(ctx, rig.high, rig.medium, rig.low, rig.items);
    rig.input.ticks = 16;
    q.update();
    rig.input.mouse_x = 975;  // 5 pixels east of Praha
    rig.input.mouse_y = 550;
    rig.input.left = true;
    rig.input.ticks = 32;
    q.update();
    rig.input.left = false;
    rig.input.ticks = 48;
    // The window is wiped before the last update, so the green found below must come from that
    // frame.
    rig.screen.fill(kWhite);
    q.update();
    EXPECT_EQ(rig.screen.get_pixel(970, 550), kGreen);
    // The disc has radius 10: 8 pixels east of the centre is still inside it, 13 is outside and
    // must show the map again.
    EXPECT_EQ(rig.screen.get_pixel(970 + 8, 550), kGreen);
    EXPECT_EQ(rig.screen.get_pixel(970 + 13, 550), (Color{100, 100, 255})) << "sea beyond the disc";
}

}  // namespace
