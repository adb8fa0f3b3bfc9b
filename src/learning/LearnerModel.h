#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "mapdata/JsonValue.h"
#include "mapdata/MapData.h"

class LearningRecord;

// What the game believes the player knows: an estimate per term and one for the player as a whole,
// updated after every judged answer in the Elo style of adaptive fact trainers.
//
// Skills are log-odds. For a term with local skill s (or, before its first answer, θ − d: the
// player's prior skill θ less the term's prior difficulty d), a question with k options (k = 0 or
// 1: an open question) is answered right with
//
//     P = g + (1 − g)·σ(s + b(Δt)),   g = 1/k for k ≥ 2, else 0,   σ(x) = 1 / (1 + e^−x),
//
// where b(Δt) is the short-term bonus of a term answered Δt seconds ago (what was just seen is
// easier to recall; it fades within minutes). After the answer (r = 1 right, 0 missed):
//
//   first answer of the term:  θ ← θ + K(n_θ)·(r − P),  n_θ ← n_θ + 1,  s ← (θ_before − d) + K(0)·(r − P)
//   every later answer:        s ← s + K(n)·(r − P),     n the term's answers before this one
//
// with the step K(n) = a / (1 + b·n), shrinking with the answers but never below a floor, so that
// a term forgotten later can still fall. The exact constants and b(Δt) are in LearnerModel.cpp.
class LearnerModel {
 public:
    // One term's estimate.
    struct TermState {
        double skill = 0;            // local skill s, log-odds
        std::int64_t answers = 0;    // judged answers
        std::int64_t last_seen = 0;  // seconds since the Unix epoch of the latest answer
        bool operator==(const TermState&) const = default;
    };

    // Chance of a right answer to `term` at `now` (seconds since the epoch) with `options` options
    // (0: open question). `prior_difficulty` is the term's d, used only while it has no answer.
    double predict(const TermRef& term, std::int64_t now, int options, double prior_difficulty) const;
    // The chance of a right open answer after a pause: σ(s), no guessing, no short-term bonus. This is
    // what the knowledge map shows and what "learnt" (at least kLearnt) is judged by.
    double knowledge(const TermRef& term, double prior_difficulty) const;
    // Whether the term has at least one judged answer.
    bool practised(const TermRef& term) const { return find(term) != nullptr; }
    // The same for a term already looked up (find): nullptr for a term not yet answered. The question
    // chooser looks each term up once for all it asks of it.
    double predict(const TermState* state, std::int64_t now, int options, double prior_difficulty) const;
    double knowledge(const TermState* state, double prior_difficulty) const;

    // One judged answer.
    void answered(const TermRef& term, bool right, std::int64_t now, int options, double prior_difficulty);

    const TermState* find(const TermRef& term) const;
    double prior_skill() const { return prior_skill_; }
    std::int64_t first_answers() const { return first_answers_; }
    std::size_t size() const { return terms_.size(); }

    // Keeps only the terms `keep` says yes to (the map's own terms).
    template <class Keep>
    bool keep_only(Keep keep) {
        return std::erase_if(terms_, [&](const auto& entry) {
                   return !keep(TermRef{entry.first.first, entry.first.second});
               }) > 0;
    }

    // The model as the member "model" of progress.json:
    //   {"prior": [θ, n_θ], "terms": {<layer key>: {<name>: [s, answers, last_seen], ...}, ...}}
    json::Value to_json() const;
    // Throws DataError naming `source` and the fault when the value is not such a model.
    static LearnerModel from_json(const json::Value& value, std::string_view source);
    // A model for a record written before the model was kept: its terms replayed, each term's latest
    // results ('recent') in the order the terms were last seen, with the prior difficulty 0. The
    // answers older than the latest eight are known only as counts and are not replayed.
    static LearnerModel from_record(const LearningRecord& record);

    static constexpr double kLearnt = 0.9;

    bool operator==(const LearnerModel&) const = default;

 private:
    double prior_skill_ = 0;          // θ
    std::int64_t first_answers_ = 0;  // n_θ: terms answered at least once, the number θ learnt from
    std::map<std::pair<LayerKey, std::string>, TermState> terms_;
};
