#include "learning/QuestionChooser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// An open question once the open chance reaches kOpenFrom, 0.05 short of the target: options could bring
// it at most that much nearer, and recalling a name unaided teaches more than picking it out of a few.
// Below it the count grows with the open chance (2 below 0.486, 6 from 0.633), so a term little known
// gets few options and the chance of each question stays near the target.
constexpr double kOpenFrom = 0.65;
constexpr int kFewestOptions = 2;
constexpr int kMostOptions = 6;

// Score = kTargetWeight·closeness − kPauseWeight/Δt − kRepeatPenalty·max(0, kRepeatGap − back)
//         + kFewAnswersWeight/√(1 + answers),
// back = 0 for the term asked last, 1 for the one before, ...
// Closeness is 0 at the target and −1 at a chance of 0 or 1 (each side scaled to its own width), so a
// term 0.1 off the target costs 1.4 below it and 3.3 above it: an easy question teaches less than one
// a little too hard.
constexpr double kTargetWeight = 10;
// Δt in seconds since the term was last answered or asked: −12 ten seconds later, −2 after a minute,
// −0.4 after five minutes. A term asked now (Δt 0) counts as one second.
constexpr double kPauseWeight = 120;
// A term among the last three asked is not asked again while another term is left: the penalty
// outweighs everything else a score holds. It is the larger the more recent the question, so a set of
// two or three terms is asked in turn.
constexpr std::size_t kRepeatGap = 3;
constexpr double kRepeatPenalty = 1000;
// +2 for a term never answered, +1 after three answers, +0.5 after fifteen: new terms get their turn
// before the well-practised ones of the same closeness.
constexpr double kFewAnswersWeight = 2;
// How many asked terms the chooser keeps for the pause penalty of questions not judged (yet).
constexpr std::size_t kRemembered = 16;

double closeness(double p) {
    constexpr double t = QuestionChooser::kTarget;
    return p < t ? -(t - p) / t : -(p - t) / (1 - t);
}

}  // namespace

int QuestionChooser::option_count(double p_open) {
    if (p_open >= kOpenFrom) return 0;
    // g + (1 − g)·p = p + (1 − p)/k: nearest the target for the k whose 1/k is nearest (T − p)/(1 − p).
    int best = kFewestOptions;
    double best_miss = std::numeric_limits<double>::infinity();
    for (int k = kFewestOptions; k <= kMostOptions; ++k) {
        const double miss = std::abs(p_open + (1 - p_open) / k - kTarget);
        if (miss < best_miss) {
            best = k;
            best_miss = miss;
        }
    }
    return best;
}

void QuestionChooser::asked(const TermRef& term, std::int64_t now) {
    recent_.push_back(Asked{term, now});
    while (recent_.size() > kRemembered) recent_.pop_front();
}

double QuestionChooser::score(std::size_t i, const LearnerModel& model, std::int64_t now) const {
    const TermFact& fact = facts_[i];
    const LearnerModel::TermState* state = model.find(fact.term);
    const int options = option_count(model.predict(state, now, 0, fact.difficulty));
    double score = kTargetWeight * closeness(model.predict(state, now, options, fact.difficulty));

    bool seen = state != nullptr;
    std::int64_t last = state ? state->last_seen : 0;
    for (std::size_t back = 0; back < recent_.size(); ++back) {
        const Asked& a = recent_[recent_.size() - 1 - back];
        if (a.term != fact.term) continue;
        if (back < kRepeatGap) score -= kRepeatPenalty * static_cast<double>(kRepeatGap - back);
        last = seen ? std::max(last, a.when) : a.when;
        seen = true;
        break;
    }
    if (seen) score -= kPauseWeight / static_cast<double>(std::max<std::int64_t>(now - last, 1));

    const double answers = state ? static_cast<double>(state->answers) : 0.0;
    return score + kFewAnswersWeight / std::sqrt(1 + answers);
}

PracticeQuestion QuestionChooser::next(const LearnerModel& model, std::int64_t now, Random& random) {
    std::vector<std::size_t> best;
    double best_score = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < facts_.size(); ++i) {
        const double s = score(i, model, now);
        if (s > best_score) {
            best_score = s;
            best.assign(1, i);
        } else if (s == best_score) {
            best.push_back(i);
        }
    }
    const TermFact& fact = facts_[best[random.choice_index(best.size())]];

    PracticeQuestion q;
    q.kind = random.choice_index(2) == 0 ? PracticeQuestion::Kind::Find : PracticeQuestion::Kind::Name;
    q.term = fact.term;
    const int options = option_count(model.predict(fact.term, now, 0, fact.difficulty));
    if (options >= kFewestOptions) {
        // The wrong options are the asked term's nearest neighbours in its layer: they are the ones it
        // is confused with, and the question stays about telling this place from those around it.
        std::vector<std::pair<double, std::size_t>> others;
        for (std::size_t i = 0; i < facts_.size(); ++i) {
            const TermFact& other = facts_[i];
            if (other.term.layer != fact.term.layer || other.term == fact.term) continue;
            const double dx = other.centre.x - fact.centre.x, dy = other.centre.y - fact.centre.y;
            others.emplace_back(dx * dx + dy * dy, i);
        }
        const std::size_t wrong = std::min(others.size(), static_cast<std::size_t>(options - 1));
        std::partial_sort(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(wrong), others.end());
        if (wrong > 0) {
            q.options.push_back(fact.term);
            for (std::size_t j = 0; j < wrong; ++j) q.options.push_back(facts_[others[j].second].term);
            for (std::size_t j = q.options.size() - 1; j > 0; --j)
                std::swap(q.options[j], q.options[random.choice_index(j + 1)]);
        }
    }
    asked(fact.term, now);
    return q;
}
