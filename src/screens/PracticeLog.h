#pragma once

#include <cstdint>

#include "learning/LearnerModel.h"
#include "screens/AnswerLog.h"

// What the practice screen needs of the learning record: the learner model to choose and colour by,
// the wall clock the model's times are in, and a place for its answers, which (unlike the quiz's) carry
// the number of options shown and the term's prior difficulty in its set.
class PracticeLog : public AnswerLog {
 public:
    virtual const LearnerModel& model() const = 0;
    // Seconds since the Unix epoch.
    virtual std::int64_t now() const = 0;
    // One judged practice answer; `options` 0 for an open question.
    virtual void practised(const TermRef& term, bool right, std::int64_t ticks, int options,
                           double prior_difficulty) = 0;
};
