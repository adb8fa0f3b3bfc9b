// The learner model and the question chooser together, playing against a simulated player whose
// knowledge of every term is known: the questions should be answered right about as often as the
// chooser aims for, and the model should come to rank the terms as the player knows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "learning/LearnerModel.h"
#include "learning/QuestionChooser.h"
#include "learning/TermFacts.h"
#include "platform/Random.h"

namespace {

constexpr int kTerms = 60;
constexpr int kRounds = 40;
constexpr int kQuestionsPerRound = 10;
constexpr std::int64_t kSecondsPerQuestion = 8;
constexpr std::int64_t kSecondsBetweenRounds = 5 * 60;
constexpr int kWarmUp = 50;  // answers left out of the share of right ones
// What the player learns from one answer, log-odds: from a right one (recalling strengthens) and from
// a miss, whose right answer the game shows. Ten answers make a term one log-odds better known. The
// model follows such a player with a lag: near the target a right answer moves its estimate by
// K·(1 − P), 0.4·0.3 = 0.12 once the step is at its floor. A player gaining 0.3 per answer outruns that,
// and the terms the chooser then stops asking (estimated above the target) keep estimates that no
// longer rank them.
constexpr double kGainPerAnswer = 0.1;

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

// Ranks from 1, equal values sharing the mean of their places.
std::vector<double> ranks(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> r(values.size());
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first;
        while (last + 1 < order.size() && values[order[last + 1]] == values[order[first]]) ++last;
        for (std::size_t i = first; i <= last; ++i) r[order[i]] = (first + last) / 2.0 + 1;
        first = last + 1;
    }
    return r;
}

// Spearman's rank correlation: Pearson's correlation of the ranks.
double spearman(const std::vector<double>& a, const std::vector<double>& b) {
    const std::vector<double> ra = ranks(a), rb = ranks(b);
    const double n = static_cast<double>(ra.size());
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) ma += ra[i] / n, mb += rb[i] / n;
    double cov = 0, va = 0, vb = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
        cov += (ra[i] - ma) * (rb[i] - mb);
        va += (ra[i] - ma) * (ra[i] - ma);
        vb += (rb[i] - mb) * (rb[i] - mb);
    }
    return cov / std::sqrt(va * vb);
}

TEST(SimulatedLearner, SpearmanOfKnownOrders) {
    EXPECT_DOUBLE_EQ(spearman({1, 2, 3, 4}, {10, 20, 30, 40}), 1.0);
    EXPECT_DOUBLE_EQ(spearman({1, 2, 3, 4}, {4, 3, 2, 1}), -1.0);
    // Ranks 1 2 3 4 against 2 1 4 3: Σd² = 4, so 1 − 6·4/(4·15) = 0.6.
    EXPECT_NEAR(spearman({1, 2, 3, 4}, {2, 1, 4, 3}), 0.6, 1e-12);
}

struct Outcome {
    double share_right = 0;  // after the warm-up
    double rank_correlation = 0;
    int practised = 0;
};

Outcome play(std::uint64_t seed) {
    std::mt19937_64 world(seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::normal_distribution<double> noise(0, 1.5);

    // The player's true log-odds of an open answer, spread over −3..+3; the map's prominence guesses
    // them loosely (the prior difficulty is their rank with noise, over −1..+1 as term_facts spreads it).
    std::vector<double> truth(kTerms), guessed(kTerms);
    std::vector<TermFact> facts;
    for (int i = 0; i < kTerms; ++i) {
        truth[i] = -3 + 6 * uniform(world);
        guessed[i] = truth[i] + noise(world);
        facts.push_back(TermFact{TermRef{LayerKey::Points, "t" + std::to_string(i)},
                                 Point{1000 * uniform(world), 1000 * uniform(world)}, 0, 0});
    }
    const std::vector<double> guess_rank = ranks(guessed);  // 1 = guessed least known
    for (int i = 0; i < kTerms; ++i) facts[i].difficulty = 1 - 2 * (guess_rank[i] - 1) / (kTerms - 1);

    LearnerModel model;
    QuestionChooser chooser(facts);
    Random random(seed);
    std::int64_t now = 1'750'000'000;
    int answered = 0, judged = 0, right_after_warm_up = 0;
    for (int round = 0; round < kRounds; ++round, now += kSecondsBetweenRounds) {
        for (int q = 0; q < kQuestionsPerRound; ++q, now += kSecondsPerQuestion) {
            const PracticeQuestion question = chooser.next(model, now, random);
            const int i = std::stoi(question.term.name.substr(1));
            const int options = static_cast<int>(question.options.size());
            const double g = options >= 2 ? 1.0 / options : 0.0;
            const bool right = uniform(world) < g + (1 - g) * sigmoid(truth[i]);
            model.answered(question.term, right, now, options, facts[i].difficulty);
            truth[i] += kGainPerAnswer;
            if (++answered > kWarmUp) {
                ++judged;
                right_after_warm_up += right;
            }
        }
    }

    Outcome out;
    out.share_right = static_cast<double>(right_after_warm_up) / judged;
    std::vector<double> known, estimated;
    for (int i = 0; i < kTerms; ++i) {
        if (!model.practised(facts[i].term)) continue;
        known.push_back(truth[i]);
        estimated.push_back(model.knowledge(facts[i].term, facts[i].difficulty));
    }
    out.practised = static_cast<int>(known.size());
    out.rank_correlation = spearman(known, estimated);
    return out;
}

TEST(SimulatedLearner, QuestionsStayNearTheTargetAndTheModelRanksTermsAsThePlayerKnowsThem) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Outcome o = play(seed);
        std::cout << "seed " << seed << ": share right " << o.share_right << ", rank correlation "
                  << o.rank_correlation << " over " << o.practised << " practised terms\n";
        RecordProperty("seed_" + std::to_string(seed),
                       "share_right=" + std::to_string(o.share_right) +
                           " rank_correlation=" + std::to_string(o.rank_correlation));
        EXPECT_GE(o.share_right, 0.6);
        EXPECT_LE(o.share_right, 0.8);
        EXPECT_GE(o.rank_correlation, 0.6);
    }
}

}  // namespace
