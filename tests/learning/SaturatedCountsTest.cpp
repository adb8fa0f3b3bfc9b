// Counts at the very top of their range: a progress.json edited by hand (or kept for ever) may hold
// INT64_MAX answers. The record must go on taking answers without wrapping round (the tests build with
// UBSan, which stops the run at a signed overflow), keep its counts as the reader accepts them, and
// write a file that reads back the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "../screens/ScreenTestSupport.h"
#include "LearningTestSupport.h"
#include "app/LearningKeeper.h"
#include "learning/LearnerModel.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LearningRecord.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();

const TermRef kPraha{LayerKey::Points, "Praha"};
const TermRef kLabe{LayerKey::Lines, "Labe"};

// A record of one term, Praha, as a hand-edited file could hold it.
LearningRecord record_of(std::int64_t answers, std::int64_t term_answers, std::int64_t right,
                         std::int64_t last_miss) {
    const std::string text = R"({"version": 1, "answers": )" + std::to_string(answers) +
                             R"(, "terms": {"points": {"Praha": [)" + std::to_string(term_answers) + ", " +
                             std::to_string(right) + R"(, "+-", 1700000000, )" + std::to_string(last_miss) +
                             "]}}}";
    return LearningRecord::from_json(json::parse(text, "progress.json"), "progress.json");
}

// The record as the keeper writes it, with the model, read back the way the keeper reads it.
LearningRecord written_and_read(const LearningRecord& record, const LearnerModel& model) {
    const json::Value value = json::parse(LearningKeeper::record_text(record, &model), "progress.json");
    return LearningRecord::from_json(value, "progress.json");
}

std::int64_t plus(std::int64_t n, std::int64_t k) { return n > kTop - k ? kTop : n + k; }

TEST(SaturatedCounts, ARecordAtTheTopTakesAMissAndARightAnswerAndReadsBackTheSame) {
    struct Case {
        std::string what;
        std::int64_t answers, term_answers, right, last_miss;
    };
    const Case cases[] = {
        {"every count at the top", kTop, kTop, kTop, kTop},
        {"the record at the top, the term far below", kTop, 2, 1, 7},
        {"the term at the top, the record one below", kTop - 1, kTop, kTop - 1, 0},
        // More answers for a term than for the whole record: kept as written.
        {"the term at the top, the record small", 5, kTop, 3, 5},
        {"the record one below the top, right answers at the top", kTop - 1, kTop, kTop, kTop - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LearningRecord record = record_of(c.answers, c.term_answers, c.right, c.last_miss);
        LearnerModel model = LearnerModel::from_record(record);

        for (const TermRef& term : {kPraha, kLabe}) {
            record.note(term, false, 1'700'000'100);
            model.answered(term, false, 1'700'000'100, 0, 0.0);
            record.note(term, true, 1'700'000'200);
            model.answered(term, true, 1'700'000'200, 0, 0.0);
        }

        EXPECT_EQ(record.answers, plus(c.answers, 4));
        const TermProgress* praha = record.find(kPraha);
        ASSERT_NE(praha, nullptr);
        EXPECT_EQ(praha->answers, plus(c.term_answers, 2));
        EXPECT_EQ(praha->right, plus(c.right, 1));
        EXPECT_EQ(praha->recent, "+--+");
        EXPECT_EQ(praha->last_seen, 1'700'000'200);
        // The miss was the record's first new answer; a record already at the top gives it that number.
        EXPECT_EQ(praha->last_miss, plus(c.answers, 1));
        const TermProgress* labe = record.find(kLabe);
        ASSERT_NE(labe, nullptr);
        EXPECT_EQ(labe->answers, 2);
        EXPECT_EQ(labe->right, 1);
        EXPECT_EQ(labe->last_miss, plus(c.answers, 3));

        // Neither term is let go: one right answer since its miss.
        EXPECT_EQ(record.review_terms().size(), 2u);
        EXPECT_EQ(written_and_read(record, model), record);
    }
}

// Saved and read by the keeper itself, as the next start reads it.
TEST(SaturatedCounts, TheKeeperSavesARecordAtTheTopAndReadsItBack) {
    const fs::path dir = fresh_test_dir("gg_saturated_");
    fs::create_directories(dir / "maps" / "learning_sets");
    learning_test::TestClock clock;
    const LearningRecord start = record_of(kTop, kTop, kTop - 1, kTop);
    write_file_atomic(dir / "maps" / "progress.json", LearningKeeper::record_text(start));

    LearningRecord expected;
    {
        LearningKeeper keeper(ResourceRoot{dir}, clock.fn());
        keeper.load();
        ASSERT_EQ(keeper.record(), start) << "the record was read as written";
        keeper.answered(kPraha, false, 0);
        keeper.answered(kPraha, true, 1);
        keeper.at_exit();
        expected = keeper.record();
        EXPECT_EQ(expected.answers, kTop);
        EXPECT_EQ(expected.find(kPraha)->right, kTop);
    }
    LearningKeeper again(ResourceRoot{dir}, clock.fn());
    again.load();
    EXPECT_EQ(again.record(), expected);
    EXPECT_TRUE(fs::is_regular_file(dir / "maps" / "progress.json")) << "not set aside as broken";
    fs::remove_all(dir);
}

}  // namespace
