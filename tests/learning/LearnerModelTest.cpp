// The learner model's formulas, case by case, its file form and what the reader refuses, and the
// model made from a record kept before the model was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "learning/LearnerModel.h"
#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LearningRecord.h"

namespace {

const TermRef kPraha{LayerKey::Points, "Praha"};
const TermRef kBrno{LayerKey::Points, "Brno"};
const TermRef kLabe{LayerKey::Lines, "Labe"};
const TermRef kCesko{LayerKey::Polygons, "Česko"};

constexpr std::int64_t kStart = 1'750'000'000;
constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }
double logit(double p) { return std::log(p / (1 - p)); }
// The constants of LearnerModel.cpp: the step K(n) = 0.8 / (1 + 0.05·n), at least 0.4, and the
// short-term bonus b(Δt) = 2·30 / (30 + Δt).
double step(double n) { return std::max(0.4, 0.8 / (1 + 0.05 * n)); }
double bonus(double dt) { return 2 * 30 / (30 + dt); }
double with_guessing(double p, int options) {
    return options >= 2 ? 1.0 / options + (1 - 1.0 / options) * p : p;
}

// The local skill the model uses for the term: s once answered, θ − d before.
double skill_of(const LearnerModel& model, const TermRef& term, double d) {
    const LearnerModel::TermState* t = model.find(term);
    return t ? t->skill : model.prior_skill() - d;
}

LearnerModel read_model(const std::string& text) {
    return LearnerModel::from_json(json::parse(text, "test"), "progress.json");
}

TEST(LearnerModel, BeforeItsFirstAnswerATermIsPredictedFromThePriorLessItsDifficulty) {
    struct Case {
        double d;
        int options;
        double expected;  // g + (1 − g)·σ(0 − d)
    };
    const Case cases[] = {
        {0, 0, 0.5},
        {0, 1, 0.5},  // one option is no choice: open
        {0, 2, 0.75},
        {1, 0, 0.2689414213699951},   // σ(−1)
        {-1, 4, 0.7982939339725037},  // 1/4 + 3/4·σ(1)
        {2, 6, 0.2660024350184313},   // 1/6 + 5/6·σ(−2)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("d " + std::to_string(c.d) + ", options " + std::to_string(c.options));
        const LearnerModel model;
        EXPECT_NEAR(model.predict(kPraha, kStart, c.options, c.d), c.expected, 1e-12);
        // No short-term bonus for what was never answered, however long ago "never" is.
        EXPECT_NEAR(model.predict(kPraha, 0, c.options, c.d), c.expected, 1e-12);
        EXPECT_NEAR(model.knowledge(kPraha, c.d), sigmoid(-c.d), 1e-12);
        EXPECT_FALSE(model.practised(kPraha));
    }

    // Once θ has moved, every unanswered term starts from it: one right open answer at even chance
    // lifts θ by K(0)·0.5 = 0.4.
    LearnerModel model;
    model.answered(kPraha, true, kStart, 0, 0);
    EXPECT_NEAR(model.prior_skill(), 0.4, 1e-12);
    EXPECT_NEAR(model.predict(kBrno, kStart, 0, 0.4), 0.5, 1e-12);
    EXPECT_NEAR(model.knowledge(kBrno, 1.4), sigmoid(-1), 1e-12);
}

TEST(LearnerModel, ShortTermBonusFadesWithThePauseAndKnowledgeIgnoresIt) {
    struct Case {
        std::int64_t pause;  // seconds since the answer
        int options;
    };
    const Case cases[] = {{0, 0},  {8, 0},   {30, 0}, {300, 0}, {kDay, 0},
                          {30, 3}, {300, 5}, {-60, 0}};  // the clock went back: as if just answered
    for (const Case& c : cases) {
        SCOPED_TRACE("pause " + std::to_string(c.pause) + ", options " + std::to_string(c.options));
        LearnerModel model;
        model.answered(kPraha, true, kStart, 0, 0);  // s = 0 + K(0)·(1 − 0.5) = 0.4
        const double dt = static_cast<double>(std::max<std::int64_t>(c.pause, 0));
        EXPECT_NEAR(model.predict(kPraha, kStart + c.pause, c.options, 0),
                    with_guessing(sigmoid(0.4 + bonus(dt)), c.options), 1e-12);
        EXPECT_NEAR(model.knowledge(kPraha, 0), sigmoid(0.4), 1e-12);
        // The prior difficulty no longer counts once the term has an answer of its own.
        EXPECT_NEAR(model.knowledge(kPraha, 3), sigmoid(0.4), 1e-12);
    }
    // The sizes the comments promise: about 2 log-odds at once, 1 after 30 s, 0.2 after five minutes.
    LearnerModel model;
    model.answered(kPraha, false, kStart, 0, 0);
    const double s = model.find(kPraha)->skill;
    EXPECT_NEAR(logit(model.predict(kPraha, kStart, 0, 0)) - s, 2.0, 1e-9);
    EXPECT_NEAR(logit(model.predict(kPraha, kStart + 30, 0, 0)) - s, 1.0, 1e-9);
    EXPECT_NEAR(logit(model.predict(kPraha, kStart + 270, 0, 0)) - s, 0.2, 1e-9);
}

TEST(LearnerModel, FirstAnswerMovesThePriorAndStartsTheTermFromIt) {
    struct Case {
        bool right;
        int options;
        double d;
        double theta;  // θ after: 0 + K(0)·(r − P)
        double skill;  // s after: (0 − d) + K(0)·(r − P)
    };
    const Case cases[] = {
        {true, 0, 0, 0.4, 0.4},     // P = 0.5
        {false, 0, 0, -0.4, -0.4},  // P = 0.5
        // P = 1/2 + 1/2·σ(−1) = 0.6344707106849976
        {false, 2, 1, -0.5075765685479982, -1.5075765685479983},
        // P = 1/4 + 3/4·σ(1) = 0.7982939339725037
        {true, 4, -1, 0.16136485282199706, 1.161364852821997},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.right ? "right" : "missed") + ", options " + std::to_string(c.options) +
                     ", d " + std::to_string(c.d));
        LearnerModel model;
        model.answered(kLabe, c.right, kStart, c.options, c.d);
        EXPECT_NEAR(model.prior_skill(), c.theta, 1e-12);
        EXPECT_EQ(model.first_answers(), 1);
        const LearnerModel::TermState* t = model.find(kLabe);
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->skill, c.skill, 1e-12);
        EXPECT_EQ(t->answers, 1);
        EXPECT_EQ(t->last_seen, kStart);
    }
}

TEST(LearnerModel, LaterAnswersMoveOnlyTheTermByThePredictionWithBonusAndGuessing) {
    struct Case {
        std::int64_t pause;
        int options;
        bool right;
    };
    const Case cases[] = {{8, 0, true}, {8, 0, false}, {600, 3, false}, {600, 6, true}, {kDay, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pause " + std::to_string(c.pause) + ", options " + std::to_string(c.options));
        LearnerModel model;
        model.answered(kCesko, true, kStart, 0, 0.7);  // any start will do
        const double theta = model.prior_skill();
        const double s = model.find(kCesko)->skill;
        const double p = with_guessing(sigmoid(s + bonus(static_cast<double>(c.pause))), c.options);
        model.answered(kCesko, c.right, kStart + c.pause, c.options, 0.7);
        const LearnerModel::TermState* t = model.find(kCesko);
        EXPECT_NEAR(t->skill, s + step(1) * ((c.right ? 1 : 0) - p), 1e-12);
        EXPECT_EQ(t->answers, 2);
        EXPECT_EQ(t->last_seen, kStart + c.pause);
        EXPECT_EQ(model.prior_skill(), theta);
        EXPECT_EQ(model.first_answers(), 1);
    }
}

// What one answer moved, divided by r − P, is the step the model took.
TEST(LearnerModel, StepsShrinkWithTheAnswersDownToAFloor) {
    const double expected[][2] = {// n, K(n) = max(0.4, 0.8 / (1 + 0.05·n))
                                  {0, 0.8},
                                  {1, 0.7619047619047619},
                                  {5, 0.64},
                                  {10, 0.5333333333333333},
                                  {19, 0.41025641025641024},
                                  {20, 0.4},
                                  {21, 0.4},
                                  {50, 0.4}};
    std::vector<double> term_steps, prior_steps;
    LearnerModel model;  // one term answered again and again
    LearnerModel fresh;  // a new term each time: θ learns once per term
    std::int64_t now = kStart;
    for (int n = 0; n <= 50; ++n, now += kDay) {
        // Alternating results keep P away from 0 and 1, where r − P would vanish.
        const bool right = n % 2 == 0;
        const double r = right ? 1 : 0;

        const double s = skill_of(model, kPraha, 0.3);
        const double p = model.predict(kPraha, now, 0, 0.3);
        model.answered(kPraha, right, now, 0, 0.3);
        term_steps.push_back((model.find(kPraha)->skill - s) / (r - p));

        const TermRef term{LayerKey::Polygons, "t" + std::to_string(n)};
        const double theta = fresh.prior_skill();
        const double q = fresh.predict(term, now, 0, 0);
        fresh.answered(term, right, now, 0, 0);
        prior_steps.push_back((fresh.prior_skill() - theta) / (r - q));
    }
    for (const auto& [n, k] : expected) {
        SCOPED_TRACE("n " + std::to_string(n));
        EXPECT_NEAR(term_steps[static_cast<std::size_t>(n)], k, 1e-9);
        EXPECT_NEAR(prior_steps[static_cast<std::size_t>(n)], k, 1e-9);
    }
    EXPECT_EQ(model.find(kPraha)->answers, 51);
    EXPECT_EQ(model.first_answers(), 1);
    EXPECT_EQ(fresh.first_answers(), 51);
}

TEST(LearnerModel, CountsSaturateInsteadOfOverflowing) {
    const std::string max = std::to_string(kMax);
    LearnerModel model =
        read_model(R"({"prior": [0.5, )" + max + R"(], "terms": {"points": {"Praha": [1.0, )" + max + ", " +
                   std::to_string(kStart) + "]}}}");
    const double p = model.predict(kPraha, kStart + kDay, 0, 0);
    model.answered(kPraha, false, kStart + kDay, 0, 0);
    EXPECT_EQ(model.find(kPraha)->answers, kMax);
    EXPECT_NEAR(model.find(kPraha)->skill, 1.0 - 0.4 * p, 1e-12);  // the floor step

    const double q = model.predict(kBrno, kStart + kDay, 0, 0);
    model.answered(kBrno, true, kStart + kDay, 0, 0);
    EXPECT_EQ(model.first_answers(), kMax);
    EXPECT_NEAR(model.prior_skill(), 0.5 + 0.4 * (1 - q), 1e-12);
}

TEST(LearnerModel, FileFormRoundTripsEveryNumber) {
    // One right open answer at even chance: θ = s = 0.4 exactly in both decimal and binary terms of
    // the writer (0.8·0.5 halves the double of 0.8).
    LearnerModel one;
    one.answered(kPraha, true, kStart, 0, 0);
    EXPECT_EQ(json::dump_compact(one.to_json()),
              R"({"prior": [0.4, 1], "terms": {"points": {"Praha": [0.4, 1, 1750000000]}}})");

    LearnerModel model;
    std::int64_t now = kStart;
    const TermRef terms[] = {
        kPraha, kLabe, kCesko, {LayerKey::BluePolygons, "Lipno"}, {LayerKey::NewPolygons, "Šumava"}, kBrno};
    for (int i = 0; i < 40; ++i, now += 37)
        model.answered(terms[i % 6], (i * 7) % 3 != 0, now, (i % 4) * 2, 0.1 * (i % 5) - 0.2);
    const std::string text = json::dump_compact(model.to_json());
    const LearnerModel back = LearnerModel::from_json(json::parse(text, "test"), "progress.json");
    EXPECT_EQ(back, model);
    EXPECT_EQ(back.size(), 6u);
    EXPECT_EQ(json::dump_compact(back.to_json()), text);

    // Counts and times as integers, skills as floats, even when a skill is whole.
    const json::Value value =
        read_model(R"({"prior": [0, 0], "terms": {"lines": {"Labe": [2, 3, 4]}}})").to_json();
    EXPECT_EQ(json::dump_compact(value), R"({"prior": [0.0, 0], "terms": {"lines": {"Labe": [2.0, 3, 4]}}})");
}

TEST(LearnerModel, ReaderRefusesWhatIsNoModel) {
    struct Case {
        std::string text;
        std::string fault;  // part of the message
    };
    const Case cases[] = {
        {R"([])", "must be one object"},
        {R"({"terms": {}})", "\"prior\""},
        {R"({"prior": [0.0], "terms": {}})", "\"prior\""},
        {R"({"prior": "0", "terms": {}})", "\"prior\""},
        {R"({"prior": ["0", 0], "terms": {}})", "the prior skill must be a number"},
        {R"({"prior": [50.5, 0], "terms": {}})", "the prior skill must lie between -50 and 50"},
        {R"({"prior": [0.0, -1], "terms": {}})", "the number of terms must be a whole number of at least 0"},
        {R"({"prior": [0.0, 1.0], "terms": {}})", "the number of terms must be a whole number"},
        {R"({"prior": [0.0, 0]})", "\"terms\" must be an object"},
        {R"({"prior": [0.0, 0], "terms": []})", "\"terms\" must be an object"},
        {R"({"prior": [0.0, 0], "terms": {"towns": {}}})", "\"towns\" is not a layer key"},
        {R"({"prior": [0.0, 0], "terms": {"points": []}})", "\"points\" must map term names"},
        {R"({"prior": [0.0, 0], "terms": {"points": {"Praha": [0.0, 1]}}})", "\"Praha\" must be an array"},
        {R"({"prior": [0.0, 0], "terms": {"points": {"Praha": 1}}})", "\"Praha\" must be an array"},
        {R"({"prior": [0.0, 0], "terms": {"points": {"Praha": [-51, 1, 0]}}})", "the skill must lie between"},
        {R"({"prior": [0.0, 0], "terms": {"points": {"Praha": [null, 1, 0]}}})",
         "the skill must be a number"},
        {R"({"prior": [0.0, 0], "terms": {"points": {"Praha": [0.0, 0, 0]}}})",
         "the answers must be a whole"},
        {R"({"prior": [0.0, 0], "terms": {"points": {"Praha": [0.0, -2, 0]}}})",
         "the answers must be a whole"},
        {R"({"prior": [0.0, 0], "terms": {"points": {"Praha": [0.0, 2.0, 0]}}})",
         "the answers must be a whole"},
        {R"({"prior": [0.0, 0], "terms": {"points": {"Praha": [0.0, 1, -5]}}})", "the time last seen"},
        {R"({"prior": [0.0, 0], "terms": {"points": {"Praha": [0.0, 99999999999999999999, 0]}}})",
         "the answers must be a whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            read_model(c.text);
            ADD_FAILURE() << "read as a model";
        } catch (const DataError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("progress.json: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.fault), std::string::npos) << what;
        }
    }

    // Values no JSON text holds, but a value built in code may.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        json::Value v =
            json::parse(R"({"prior": [0.0, 0], "terms": {"points": {"Praha": [0.0, 1, 0]}}})", "t");
        v.find("terms")->find("points")->find("Praha")->as_array()[0] = json::Value(bad);
        EXPECT_THROW(LearnerModel::from_json(v, "progress.json"), DataError);
        json::Value w = json::parse(R"({"prior": [0.0, 0], "terms": {}})", "t");
        w.find("prior")->as_array()[0] = json::Value(-bad);
        EXPECT_THROW(LearnerModel::from_json(w, "progress.json"), DataError);
    }

    // The limits themselves are skills a model may hold.
    const LearnerModel edge =
        read_model(R"({"prior": [-50, 0], "terms": {"points": {"Praha": [50.0, 1, 0]}}})");
    EXPECT_EQ(edge.prior_skill(), -50);
    EXPECT_EQ(edge.find(kPraha)->skill, 50);
}

TEST(LearnerModel, MissesWithoutEndOnOptionsStopAtTheLimitSoTheModelStillReadsBack) {
    LearnerModel model;
    std::int64_t now = kStart;
    // Each miss on two options costs at least K·g = 0.4·0.5 = 0.2.
    for (int i = 0; i < 400; ++i, now += kDay) model.answered(kPraha, false, now, 2, 0);
    EXPECT_EQ(model.find(kPraha)->skill, -50);
    EXPECT_EQ(LearnerModel::from_json(model.to_json(), "progress.json"), model);
}

TEST(LearnerModel, OldRecordIsReplayedTermByTermInTheOrderLastSeen) {
    // Praha answered first, then Brno, then Praha again: Praha was last seen after Brno, so Brno is
    // replayed first. Ostrava and Plzeň share one second and keep the record's order.
    LearningRecord record;
    record.note(kPraha, true, 100);
    record.note(kBrno, false, 150);
    record.note(kPraha, false, 200);
    record.note(kPraha, true, 300);
    const TermRef ostrava{LayerKey::Points, "Ostrava"}, plzen{LayerKey::Points, "Plzeň"};
    record.note(ostrava, false, 400);
    record.note(plzen, true, 400);
    // Ten answers, of which the record keeps the latest eight.
    for (int i = 0; i < 10; ++i) record.note(kLabe, i != 0, 500 + i);

    const LearnerModel model = LearnerModel::from_record(record);
    EXPECT_EQ(model.size(), 5u);
    EXPECT_EQ(model.first_answers(), 5);

    // θ as the first answers come, each an open question on a term of difficulty 0:
    //   Brno missed: θ = −0.8·0.5 = −0.4
    //   Praha right: θ = −0.4 + K(1)·(1 − σ(−0.4))
    //   Ostrava missed, Plzeň right, Labe right: each with K(2), K(3), K(4).
    double theta = -0.4;
    const double praha_first = theta + 0.8 * (1 - sigmoid(theta));
    theta += step(1) * (1 - sigmoid(theta));
    const double ostrava_first = theta + 0.8 * (0 - sigmoid(theta));
    theta += step(2) * (0 - sigmoid(theta));
    const double plzen_first = theta + 0.8 * (1 - sigmoid(theta));
    theta += step(3) * (1 - sigmoid(theta));
    double labe = theta + 0.8 * (1 - sigmoid(theta));
    theta += step(4) * (1 - sigmoid(theta));
    EXPECT_NEAR(model.prior_skill(), theta, 1e-12);

    // Praha's later answers a day apart (bonus b(1 day)), the last one at its last_seen.
    double praha = praha_first;
    praha += step(1) * (0 - sigmoid(praha + bonus(kDay)));
    praha += step(2) * (1 - sigmoid(praha + bonus(kDay)));
    EXPECT_NEAR(model.find(kPraha)->skill, praha, 1e-12);
    EXPECT_EQ(model.find(kPraha)->answers, 3);
    EXPECT_EQ(model.find(kPraha)->last_seen, 300);

    EXPECT_NEAR(model.find(kBrno)->skill, -0.4, 1e-12);
    EXPECT_EQ(model.find(kBrno)->last_seen, 150);
    EXPECT_NEAR(model.find(ostrava)->skill, ostrava_first, 1e-12);
    EXPECT_NEAR(model.find(plzen)->skill, plzen_first, 1e-12);

    // Labe: eight right answers replayed (the first, missed, answer is no longer known), yet its
    // count is the record's.
    for (int n = 1; n < 8; ++n) labe += step(n) * (1 - sigmoid(labe + bonus(kDay)));
    EXPECT_NEAR(model.find(kLabe)->skill, labe, 1e-9);
    EXPECT_EQ(model.find(kLabe)->answers, 10);
    EXPECT_EQ(model.find(kLabe)->last_seen, 509);

    EXPECT_EQ(LearnerModel::from_record(LearningRecord{}), LearnerModel{});
}

}  // namespace
