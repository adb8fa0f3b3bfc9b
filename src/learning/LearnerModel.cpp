#include "learning/LearnerModel.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

#include "mapdata/DataError.h"
#include "mapdata/LearningRecord.h"

namespace {

// The step K(n) = kStep / (1 + kStepDecay·n), at least kStepFloor (log-odds per unit of r − P).
// The first answer may move a term by up to 0.8 log-odds: the prior from the map's prominence is a rough
// guess, and one answer of this player says more than it. The step halves over the first 20 answers and
// then stays at the floor. The floor is large on purpose: a player learns a term by practising it (and
// forgets one left alone for months), and a step that shrank on towards 0 would leave the estimate ever
// further behind, so the questions would drift away from the target chance. Against the simulated
// player of SimulatedLearnerTest (who gains 0.1 log-odds per answer), first steps of 0.6 to 1.0 and
// floors of 0.2 to 0.6 all keep the share of right answers near the target; steps of 1.5 rank the
// terms visibly worse, and 0.8 with a floor of 0.4 ranked them well on every seed tried.
constexpr double kStep = 0.8;
constexpr double kStepDecay = 0.05;
constexpr double kStepFloor = 0.4;

// The short-term bonus b(Δt) = kRecallBonus · kRecallHalf / (kRecallHalf + Δt), Δt in seconds: what
// was answered a moment ago is nearly always recalled. +2 log-odds takes a term of even chance to 88 %
// right after its answer; half of it is left after 30 s (a few questions later), a tenth (0.2) after
// five minutes, so the bonus keeps the same term from being asked again at once without bending the
// estimate of a term asked in the previous round.
constexpr double kRecallBonus = 2.0;
constexpr double kRecallHalf = 30.0;

// Skills stay within ±kSkillLimit, so every model written reads back. Beyond ±37 σ is 0 or 1 in a
// double and the skill says nothing more; only misses without end on questions with options (each costs
// at least K·g) could get that far, and the updates stop there. A file beyond it is damaged.
constexpr double kSkillLimit = 50.0;

// A day apart: the replayed answers of an old record lie far enough apart that none of them gets a
// short-term bonus from the one before.
constexpr std::int64_t kReplaySpacing = 24 * 60 * 60;

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

double step(std::int64_t n) {
    return std::max(kStepFloor, kStep / (1.0 + kStepDecay * static_cast<double>(n)));
}

double recall_bonus(std::int64_t since) {
    const double dt = since > 0 ? static_cast<double>(since) : 0.0;
    return kRecallBonus * kRecallHalf / (kRecallHalf + dt);
}

double guessing(int options) { return options >= 2 ? 1.0 / options : 0.0; }

std::int64_t saturating_increment(std::int64_t n) {
    return n == std::numeric_limits<std::int64_t>::max() ? n : n + 1;
}

double within_limit(double skill) { return std::clamp(skill, -kSkillLimit, kSkillLimit); }

}  // namespace

const LearnerModel::TermState* LearnerModel::find(const TermRef& term) const {
    auto it = terms_.find(std::pair{term.layer, term.name});
    return it == terms_.end() ? nullptr : &it->second;
}

double LearnerModel::predict(const TermRef& term, std::int64_t now, int options,
                             double prior_difficulty) const {
    return predict(find(term), now, options, prior_difficulty);
}

double LearnerModel::predict(const TermState* state, std::int64_t now, int options,
                             double prior_difficulty) const {
    const double g = guessing(options);
    const double s =
        state ? state->skill + recall_bonus(now - state->last_seen) : prior_skill_ - prior_difficulty;
    return g + (1.0 - g) * sigmoid(s);
}

double LearnerModel::knowledge(const TermRef& term, double prior_difficulty) const {
    return knowledge(find(term), prior_difficulty);
}

double LearnerModel::knowledge(const TermState* state, double prior_difficulty) const {
    return sigmoid(state ? state->skill : prior_skill_ - prior_difficulty);
}

void LearnerModel::answered(const TermRef& term, bool right, std::int64_t now, int options,
                            double prior_difficulty) {
    assert(std::isfinite(prior_difficulty));
    const double r = right ? 1.0 : 0.0;
    auto key = std::pair{term.layer, term.name};
    auto it = terms_.find(key);
    if (it == terms_.end()) {
        const double miss = r - predict(nullptr, now, options, prior_difficulty);
        const double before = prior_skill_;
        prior_skill_ = within_limit(prior_skill_ + step(first_answers_) * miss);
        first_answers_ = saturating_increment(first_answers_);
        terms_.emplace(std::move(key),
                       TermState{within_limit(before - prior_difficulty + step(0) * miss), 1, now});
        return;
    }
    TermState& state = it->second;
    const double miss = r - predict(&state, now, options, prior_difficulty);
    state.skill = within_limit(state.skill + step(state.answers) * miss);
    state.answers = saturating_increment(state.answers);
    state.last_seen = now;
}

json::Value LearnerModel::to_json() const {
    json::Object layers;
    for (LayerKey key : kAllLayerKeys) {
        json::Object names;
        // The map orders by layer, then name: this layer's terms are one run of it.
        for (auto it = terms_.lower_bound(std::pair{key, std::string()});
             it != terms_.end() && it->first.first == key; ++it) {
            const TermState& t = it->second;
            names.emplace_back(it->first.second,
                               json::Value(json::Array{json::Value(t.skill), json::Value(t.answers),
                                                       json::Value(t.last_seen)}));
        }
        if (!names.empty())
            layers.emplace_back(std::string(layer_key_name(key)), json::Value(std::move(names)));
    }
    return json::Value(json::Object{
        {"prior", json::Value(json::Array{json::Value(prior_skill_), json::Value(first_answers_)})},
        {"terms", json::Value(std::move(layers))}});
}

LearnerModel LearnerModel::from_json(const json::Value& value, std::string_view source) {
    auto fail = [&](const std::string& fault) { throw DataError(std::string(source) + ": " + fault); };
    // Integers are taken too: a skill of 0 written by hand means 0.0.
    auto skill = [&](const json::Value& v, const std::string& what) {
        if (!v.is_number()) fail(what + " must be a number");
        const double x = v.as_double();
        if (!std::isfinite(x) || std::abs(x) > kSkillLimit)
            fail(what + " must lie between " + std::to_string(static_cast<int>(-kSkillLimit)) + " and " +
                 std::to_string(static_cast<int>(kSkillLimit)));
        return x;
    };
    auto whole = [&](const json::Value& v, const std::string& what, std::int64_t least) {
        if (!v.is_int() || v.as_int() < least)
            fail(what + " must be a whole number of at least " + std::to_string(least));
        return v.as_int();
    };

    if (!value.is_object()) fail("the learner model must be one object");
    LearnerModel model;
    const json::Value* prior = value.find("prior");
    if (!prior || !prior->is_array() || prior->as_array().size() != 2)
        fail("\"prior\" must be an array of the prior skill and the number of terms it learnt from");
    model.prior_skill_ = skill(prior->as_array()[0], "\"prior\": the prior skill");
    model.first_answers_ = whole(prior->as_array()[1], "\"prior\": the number of terms", 0);

    const json::Value* terms = value.find("terms");
    if (!terms || !terms->is_object()) fail("\"terms\" must be an object of layer keys");
    for (const auto& [key_name, names] : terms->as_object()) {
        const auto key = layer_key_from_name(key_name);
        if (!key) fail("\"terms\": \"" + key_name + "\" is not a layer key");
        if (!names.is_object())
            fail("\"terms\": \"" + key_name + "\" must map term names to their estimates");
        for (const auto& [name, entry] : names.as_object()) {
            const std::string where = "\"terms\": \"" + key_name + "\": \"" + name + "\"";
            if (!entry.is_array() || entry.as_array().size() != 3)
                fail(where + " must be an array of the skill, the answers and the time last seen");
            const json::Array& a = entry.as_array();
            TermState state;
            state.skill = skill(a[0], where + ": the skill");
            // A term is kept only once answered.
            state.answers = whole(a[1], where + ": the answers", 1);
            state.last_seen = whole(a[2], where + ": the time last seen", 0);
            model.terms_.insert_or_assign(std::pair{*key, name}, state);
        }
    }
    return model;
}

LearnerModel LearnerModel::from_record(const LearningRecord& record) {
    std::vector<const std::pair<TermRef, TermProgress>*> order;
    order.reserve(record.terms().size());
    for (const auto& entry : record.terms()) order.push_back(&entry);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->second.last_seen < b->second.last_seen; });

    LearnerModel model;
    for (const auto* entry : order) {
        const auto& [term, progress] = *entry;
        const std::int64_t count = static_cast<std::int64_t>(progress.recent.size());
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t when = progress.last_seen - (count - 1 - i) * kReplaySpacing;
            model.answered(term, progress.recent[static_cast<std::size_t>(i)] == '+', when, 0, 0.0);
        }
        auto it = model.terms_.find(std::pair{term.layer, term.name});
        if (it == model.terms_.end()) continue;
        it->second.answers = std::max(progress.answers, it->second.answers);
        it->second.last_seen = progress.last_seen;
    }
    return model;
}
