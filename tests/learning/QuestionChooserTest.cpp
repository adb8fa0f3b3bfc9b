// Which term the chooser asks next and with which options: nearest the target chance, not again
// within three questions or soon after its answer, little-practised terms first among equals, wrong
// options from the term's own layer and neighbourhood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "learning/QuestionChooser.h"
#include "mapdata/JsonReader.h"

namespace {

constexpr std::int64_t kNow = 1'750'000'000;

// The prior difficulty that gives a fresh model (θ = 0) the open chance p.
double difficulty_for(double p) { return -std::log(p / (1 - p)); }

TermFact point(const std::string& name, Point at, double p_open) {
    return TermFact{TermRef{LayerKey::Points, name}, at, 0, difficulty_for(p_open)};
}

LearnerModel read_model(const std::string& text) {
    return LearnerModel::from_json(json::parse(text, "test"), "test");
}

TEST(QuestionChooser, OptionCountBringsTheChanceNearestTheTargetUntilAnOpenQuestionIsNearEnough) {
    struct Case {
        double p_open;
        int options;  // the k of 2..6 whose p + (1 − p)/k is nearest 0.7, or 0 (open)
    };
    const Case cases[] = {
        {0.0, 2},   // 0.5 beats 0.33
        {0.3, 2},   // 0.65
        {0.48, 2},  // 0.74 beats 0.653
        {0.49, 3},  // 0.66 beats 0.745
        {0.55, 3},  // exactly 0.7
        {0.57, 3},  // 0.713 beats 0.678
        {0.58, 4},  // 0.685 beats 0.72
        {0.61, 4},  // 0.7075 beats 0.688
        {0.62, 5},  // 0.696 beats 0.715 and 0.683
        {0.64, 6},  // exactly 0.7
        {0.6499, 6}, {0.65, 0}, {0.7, 0}, {0.95, 0}, {1.0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(QuestionChooser::option_count(c.p_open), c.options) << c.p_open;
}

TEST(QuestionChooser, AsksTheTermWhoseChanceIsNearestTheTarget) {
    struct Case {
        double first, second;  // open chances of two unanswered terms
        int asked;             // 0 or 1
        const char* why;
    };
    const Case cases[] = {
        {0.70, 0.95, 0, "at the target against far above it"},
        {0.95, 0.70, 1, "the same, the other way round"},
        {0.66, 0.73, 0, "0.04 below the target costs less than 0.03 above"},
        {0.69, 0.62, 1, "five options bring 0.62 to 0.696, nearer than 0.69 open"},
        {0.99, 0.05, 1, "two options lift 0.05 to 0.525"},
        {0.20, 0.80, 0, "0.6 with two options against 0.8 open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<TermFact> facts = {point("a", {0, 0}, c.first), point("b", {100, 0}, c.second)};
        QuestionChooser chooser(facts);
        const LearnerModel model;
        EXPECT_GT(chooser.score(c.asked, model, kNow), chooser.score(1 - c.asked, model, kNow));
        Random random(7);
        EXPECT_EQ(chooser.next(model, kNow, random).term, facts[c.asked].term);
    }
}

TEST(QuestionChooser, ATermAmongTheLastThreeAskedWaitsEvenWhenItFitsBest) {
    // One term at the target, three far above it: the first is asked every fourth question.
    const std::vector<TermFact> facts = {point("target", {0, 0}, 0.7), point("x", {1, 0}, 0.99),
                                         point("y", {2, 0}, 0.99), point("z", {3, 0}, 0.99)};
    QuestionChooser chooser(facts);
    const LearnerModel model;
    Random random(3);
    std::vector<std::string> asked;
    for (int q = 0; q < 12; ++q) asked.push_back(chooser.next(model, kNow + 8 * q, random).term.name);
    for (std::size_t q = 0; q < asked.size(); ++q) {
        EXPECT_EQ(asked[q] == "target", q % 4 == 0) << q;
        for (std::size_t back = 1; back <= 3 && back <= q; ++back) EXPECT_NE(asked[q], asked[q - back]) << q;
    }

    // Sets of two and three terms are asked in turn, whatever their chances.
    for (std::size_t size : {2u, 3u}) {
        SCOPED_TRACE(size);
        const std::vector<TermFact> few(facts.begin(), facts.begin() + static_cast<std::ptrdiff_t>(size));
        QuestionChooser small(few);
        std::vector<std::string> turn;
        for (std::size_t q = 0; q < 4 * size; ++q) {
            const std::string name =
                small.next(model, kNow + 8 * static_cast<std::int64_t>(q), random).term.name;
            if (q < size)
                turn.push_back(name);
            else
                EXPECT_EQ(name, turn[q % size]) << q;
        }
    }
}

TEST(QuestionChooser, ATermAskedLatelyLosesTheMoreTheShorterThePause) {
    struct Case {
        std::int64_t pause;  // seconds since it was asked
        double penalty;      // 120 / Δt, Δt at least one second
    };
    const Case cases[] = {{0, 120}, {1, 120}, {10, 12}, {60, 2}, {300, 0.4}, {3600, 1.0 / 30}};
    const std::vector<TermFact> facts = {point("t", {0, 0}, 0.5), point("a", {1, 0}, 0.5),
                                         point("b", {2, 0}, 0.5), point("c", {3, 0}, 0.5)};
    const LearnerModel model;
    for (const Case& c : cases) {
        SCOPED_TRACE("pause " + std::to_string(c.pause));
        QuestionChooser chooser(facts);
        const double unasked = chooser.score(0, model, kNow);
        chooser.asked(facts[0].term, kNow - c.pause);
        // Among the last three asked, the more recent the more: 3000 when asked last, then 2000, 1000,
        // and nothing once three others came after it.
        for (std::size_t back = 0; back <= 3; ++back) {
            SCOPED_TRACE("questions since " + std::to_string(back));
            EXPECT_NEAR(unasked - chooser.score(0, model, kNow),
                        1000.0 * static_cast<double>(3 - back) + c.penalty, 1e-9);
            if (back < 3) chooser.asked(facts[back + 1].term, kNow - c.pause);
        }
    }
}

TEST(QuestionChooser, ATermTheModelSawAnsweredSecondsAgoWaitsToo) {
    // A chooser made anew (a new practice round) knows the model's last answers only. "a" would fit
    // better than "b" (chance 0.85 against 0.95) but was answered five seconds ago.
    const std::vector<TermFact> facts = {point("a", {0, 0}, 0.5), point("b", {1, 0}, 0.5)};
    const LearnerModel model =
        read_model(R"({"prior": [0.0, 2], "terms": {"points": {"a": [0.0, 1, )" + std::to_string(kNow - 5) +
                   R"(], "b": [3.0, 1, )" + std::to_string(kNow - 86400) + "]}}}");
    Random random(1);
    QuestionChooser chooser(facts);
    EXPECT_EQ(chooser.next(model, kNow, random).term.name, "b");
    // An hour on, "a" has its turn: near even chance, three options bring it to 0.67.
    QuestionChooser later(facts);
    EXPECT_EQ(later.next(model, kNow + 3600, random).term.name, "a");
}

TEST(QuestionChooser, AmongEqualChancesTheLessPractisedTermGoesFirst) {
    struct Case {
        int answers_a, answers_b;
    };
    const Case cases[] = {{1, 30}, {3, 15}, {8, 3}, {100, 1}, {5, 5}};
    const std::vector<TermFact> facts = {point("a", {0, 0}, 0.5), point("b", {1, 0}, 0.5)};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.answers_a) + " against " + std::to_string(c.answers_b));
        const std::string seen = std::to_string(kNow - 86400);
        const LearnerModel model = read_model(
            R"({"prior": [0.0, 2], "terms": {"points": {"a": [0.4, )" + std::to_string(c.answers_a) + ", " +
            seen + R"(], "b": [0.4, )" + std::to_string(c.answers_b) + ", " + seen + "]}}}");
        QuestionChooser chooser(facts);
        // The bonus 2/√(1 + answers) is all that differs.
        EXPECT_NEAR(chooser.score(0, model, kNow) - chooser.score(1, model, kNow),
                    2 / std::sqrt(1.0 + c.answers_a) - 2 / std::sqrt(1.0 + c.answers_b), 1e-9);
    }
    // A term never answered against one answered three times at the same chance.
    const std::vector<TermFact> mixed = {point("a", {0, 0}, 0.6), point("new", {1, 0}, 0.6)};
    // a's skill is logit(0.6) = ln 1.5, answered long ago.
    const LearnerModel model =
        read_model(R"({"prior": [0.0, 1], "terms": {"points": {"a": [0.4054651081081644, 3, 0]}}})");
    QuestionChooser chooser(mixed);
    EXPECT_NEAR(chooser.score(1, model, kNow) - chooser.score(0, model, kNow), 2 - 2 / std::sqrt(4.0), 1e-6);
    Random random(5);
    EXPECT_EQ(chooser.next(model, kNow, random).term.name, "new");
}

TEST(QuestionChooser, WrongOptionsAreTheNearestTermsOfTheSameLayer) {
    struct Case {
        double p_open;                  // of the asked term, at (0, 0)
        std::vector<TermFact> others;   // never asked: far above the target
        std::set<std::string> options;  // empty: an open question
        const char* why;
    };
    auto other = [](const std::string& name, double x, double y) { return point(name, {x, y}, 0.999); };
    const TermFact lake{TermRef{LayerKey::BluePolygons, "lake"}, {0.1, 0}, 0, difficulty_for(0.999)};
    const TermFact river{TermRef{LayerKey::Lines, "river"}, {0, 0.2}, 0, difficulty_for(0.999)};
    const Case cases[] = {
        {0.6,
         {other("d5", 5, 0), other("d1", 0, -1), lake, other("d4", -4, 0), other("d2", 2, 0), river,
          other("d3", 0, 3)},
         {"asked", "d1", "d2", "d3"},
         "four options: the three nearest cities, not the nearer lake or river"},
        {0.2, {other("far", 9, 9), other("near", 3, 4)}, {"asked", "near"}, "two options"},
        {0.2, {other("first", 3, 4), other("second", -5, 0)}, {"asked", "first"}, "a tie goes to set order"},
        {0.64, {other("only", 1, 1), lake}, {"asked", "only"}, "six wanted, one other city"},
        {0.2, {lake, river}, {}, "no other city: open"},
        {0.9, {other("d1", 1, 0)}, {}, "known well enough: open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<TermFact> facts = {point("asked", {0, 0}, c.p_open)};
        facts.insert(facts.end(), c.others.begin(), c.others.end());
        const LearnerModel model;
        std::set<std::size_t> places;  // where the asked term stands among the options
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            QuestionChooser chooser(facts);
            Random random(seed);
            const PracticeQuestion q = chooser.next(model, kNow, random);
            ASSERT_EQ(q.term.name, "asked");
            std::set<std::string> names;
            for (const TermRef& t : q.options) {
                EXPECT_EQ(t.layer, LayerKey::Points);
                names.insert(t.name);
            }
            EXPECT_EQ(names.size(), q.options.size());
            EXPECT_EQ(names, c.options);
            for (std::size_t i = 0; i < q.options.size(); ++i)
                if (q.options[i].name == "asked") places.insert(i);
        }
        // Shuffled: the asked term is not always in the same place.
        if (!c.options.empty()) {
            EXPECT_GT(places.size(), 1u);
        }
    }
}

TEST(QuestionChooser, KindAndTiesAreLeftToChance) {
    const std::vector<TermFact> facts = {point("a", {0, 0}, 0.7), point("b", {5, 0}, 0.7)};
    const LearnerModel model;
    int finds = 0;
    std::set<std::string> first_asked;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        QuestionChooser chooser(facts);
        Random random(seed);
        const PracticeQuestion q = chooser.next(model, kNow, random);
        finds += q.kind == PracticeQuestion::Kind::Find;
        first_asked.insert(q.term.name);
    }
    // Half each: 100 ± 50 is over seven standard deviations (√(200/4) ≈ 7.1) wide.
    EXPECT_GT(finds, 50);
    EXPECT_LT(finds, 150);
    EXPECT_EQ(first_asked, (std::set<std::string>{"a", "b"}));
}

}  // namespace
