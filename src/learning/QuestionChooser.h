#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "learning/LearnerModel.h"
#include "learning/TermFacts.h"
#include "platform/Random.h"

// One practice question.
struct PracticeQuestion {
    enum class Kind { Find, Name };
    Kind kind = Kind::Find;
    TermRef term;
    // Empty for an open question; otherwise 2 to 6 terms, the asked one among them, in the order
    // they are shown (shuffled).
    std::vector<TermRef> options;
};

// Chooses the next question of a practice round: the term whose predicted chance is closest to
// kTarget, with a penalty for terms asked in the last few questions or minutes and a bonus for terms
// little practised; options for a term whose open chance is low (see option_count).
class QuestionChooser {
 public:
    static constexpr double kTarget = 0.7;

    // `facts` of the set (term_facts), kept by reference; the caller keeps them alive.
    explicit QuestionChooser(const std::vector<TermFact>& facts) : facts_(facts) {}

    // The next question at `now` (seconds since the epoch). `facts` must not be empty.
    PracticeQuestion next(const LearnerModel& model, std::int64_t now, Random& random);
    // Tells the chooser that `term` was asked at `now` (next() does so itself for what it returns).
    void asked(const TermRef& term, std::int64_t now);

    // The score of asking the term of facts_[i] now (larger is better), for tests and benchmarks.
    double score(std::size_t i, const LearnerModel& model, std::int64_t now) const;
    // How many options a question on a term with open chance `p_open` gets: 0 (open) when it is high
    // enough; otherwise the count that brings g + (1 − g)·p_open nearest the target, within 2..6.
    static int option_count(double p_open);

 private:
    const std::vector<TermFact>& facts_;
    struct Asked {
        TermRef term;
        std::int64_t when;
    };
    std::deque<Asked> recent_;  // the last few asked, newest last
};
