// The learning record on its own: what one term keeps of its answers, which terms are due for review
// and in which order, the file's layout and what the reader refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LearningTestSupport.h"
#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LearningRecord.h"

namespace {

using namespace learning_test;

const TermRef kPraha{LayerKey::Points, "Praha"};

// Answers given as "+" (right) and "-" (missed), one per character, a second apart.
void answer(LearningRecord& record, const TermRef& term, const std::string& results, std::int64_t& when) {
    for (char c : results) record.note(term, c == '+', when++);
}

TEST(LearningRecord, OneTermKeepsItsCountsItsLastEightResultsAndWhetherItIsDue) {
    struct Case {
        std::string results;
        std::string recent;  // what the term keeps of them
        bool due;
    };
    const Case cases[] = {
        {"-", "-", true},
        {"+", "+", false},
        {"-+", "-+", true},     // one right answer since the miss is not enough
        {"-++", "-++", false},  // two in a row let it go
        {"+-", "+-", true},
        {"-+-+", "-+-+", true},  // right answers with a miss between are not in a row
        {"--++", "--++", false},
        {"++++++++-", "+++++++-", true},  // the oldest result leaves once eight are kept
        {"-++++++++", "++++++++", false},
        {"----------++", "------++", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.results);
        LearningRecord record;
        std::int64_t when = 1000;
        answer(record, kPraha, c.results, when);
        const TermProgress* p = record.find(kPraha);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->answers, static_cast<std::int64_t>(c.results.size()));
        EXPECT_EQ(p->right, std::count(c.results.begin(), c.results.end(), '+'));
        EXPECT_EQ(p->recent, c.recent);
        EXPECT_EQ(p->last_seen, when - 1);
        // The answer number of the last miss: its place in the sequence, counting from 1.
        const auto last_minus = c.results.rfind('-');
        EXPECT_EQ(p->last_miss,
                  last_minus == std::string::npos ? 0 : static_cast<std::int64_t>(last_minus) + 1);
        EXPECT_EQ(record.review_terms().size(), c.due ? 1u : 0u);
    }
}

TEST(LearningRecord, TermsAreKeptApartByLayerAndName) {
    LearningRecord record;
    std::int64_t when = 0;
    const TermRef labe_river{LayerKey::Lines, "Labe"};
    const TermRef labe_area{LayerKey::Polygons, "Labe"};
    answer(record, labe_river, "-", when);
    answer(record, labe_area, "++", when);
    EXPECT_EQ(record.size(), 2u);
    EXPECT_EQ(record.find(labe_river)->recent, "-");
    EXPECT_EQ(record.find(labe_area)->recent, "++");
    EXPECT_EQ(record.find(TermRef{LayerKey::Points, "Labe"}), nullptr);
    EXPECT_EQ(record.review_terms(), (std::vector<TermRef>{labe_river}));
}

TEST(LearningRecord, ReviewPutsTheMostRecentlyMissedFirstAndStopsAtForty) {
    LearningRecord record;
    std::int64_t when = 0;
    std::vector<TermRef> terms;
    for (int i = 0; i < 45; ++i)
        terms.push_back({i % 2 ? LayerKey::Points : LayerKey::Lines, "T" + std::to_string(i)});
    for (const TermRef& t : terms) answer(record, t, "-", when);
    // The first term missed again becomes the most recent; the second is let go; the third is answered
    // right once, which keeps it due but does not move it.
    answer(record, terms[0], "-", when);
    answer(record, terms[1], "++", when);
    answer(record, terms[2], "+", when);

    const std::vector<TermRef> review = record.review_terms();
    ASSERT_EQ(review.size(), 40u);
    EXPECT_EQ(review[0], terms[0]);
    for (std::size_t i = 1; i < review.size(); ++i) EXPECT_EQ(review[i], terms[45 - i]) << i;
    EXPECT_EQ(std::count(review.begin(), review.end(), terms[1]), 0);

    // The set lists the same order within each layer.
    const LearningSet set = record.review_set();
    EXPECT_EQ(set.continent, "Moje chyby");
    ItemSet::Names lines_in_order;
    for (const TermRef& t : review)
        if (t.layer == LayerKey::Lines) lines_in_order.push_back(t.name);
    EXPECT_EQ(set.items.names(LayerKey::Lines), lines_in_order);
    EXPECT_EQ(set.items.names(LayerKey::Points).size() + lines_in_order.size(), 40u);
}

TEST(LearningRecord, TermsTheMapNoLongerHoldsAreDroppedAndTheRestKeepTheirOrder) {
    LearningRecord record;
    std::int64_t when = 0;
    const TermRef gone{LayerKey::Points, "Zaniklé město"};
    const TermRef brno{LayerKey::Points, "Brno"};
    answer(record, kPraha, "-", when);
    answer(record, gone, "-", when);
    answer(record, brno, "+-", when);
    const MapData high = level_of({kPraha, brno, {LayerKey::Lines, "Zaniklé město"}});

    EXPECT_TRUE(record.keep_only_terms_of(high));
    EXPECT_FALSE(record.keep_only_terms_of(high));
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record.terms()[0].first, kPraha);
    EXPECT_EQ(record.terms()[1].first, brno);
    EXPECT_EQ(record.find(gone), nullptr);
    // Lookups still find the kept terms after the drop, and new answers go to them.
    answer(record, brno, "+", when);
    EXPECT_EQ(record.find(brno)->recent, "+-+");
    EXPECT_EQ(record.review_terms(), (std::vector<TermRef>{brno, kPraha}));
}

TEST(LearningRecord, FileLayoutIsOneLineOfAsciiAndReadsBackTheSame) {
    LearningRecord record;
    std::int64_t when = 1'750'000'000;
    answer(record, TermRef{LayerKey::Lines, "Vltava"}, "-+", when);
    answer(record, TermRef{LayerKey::Polygons, "Česko"}, "+", when);
    record.review_set_hashes = {"00ff00ff00ff00ff"};
    const std::string text = json::dump_compact(record.to_json());
    // Layers in the quiz sets' order, terms in the order first answered.
    EXPECT_EQ(
        text,
        R"({"version": 1, "fields": ["answers", "right", "recent", "last_seen", "last_miss"], )"
        R"("answers": 3, "review_set": ["00ff00ff00ff00ff"], "terms": {"polygons": )"
        R"({"\u010cesko": [1, 1, "+", 1750000002, 0]}, "lines": {"Vltava": [2, 1, "-+", 1750000001, 1]}}})");
    EXPECT_EQ(LearningRecord::from_json(json::parse(text, "test"), "test"), record);
}

TEST(LearningRecord, ReaderRefusesWhatIsNotARecordAndNamesTheFault) {
    const std::string term = R"("terms": {"points": {"Praha": )";
    struct Case {
        std::string text;
        std::string fault;  // words the message must hold
    };
    const Case cases[] = {
        {R"([])", "one object"},
        {R"({"answers": 1, "terms": {}})", "\"version\""},
        {R"({"version": 2, "answers": 1, "terms": {}})", "\"version\""},
        {R"({"version": 1, "terms": {}})", "\"answers\""},
        {R"({"version": 1, "answers": -1, "terms": {}})", "\"answers\""},
        {R"({"version": 1, "answers": 1})", "\"terms\""},
        {R"({"version": 1, "answers": 1, "review_set": "abc", "terms": {}})", "\"review_set\""},
        {R"({"version": 1, "answers": 1, "terms": {"towns": {}}})", "layer key"},
        {R"({"version": 1, "answers": 1, "terms": {"points": []}})", "\"points\""},
        {R"({"version": 1, "answers": 1, )" + term + R"([1, 1, "+", 5]}}})", "Praha"},
        {R"({"version": 1, "answers": 1, )" + term + R"([0, 0, "+", 5, 0]}}})", "answers"},
        {R"({"version": 1, "answers": 1, )" + term + R"([1, 2, "+", 5, 0]}}})", "more right"},
        {R"({"version": 1, "answers": 1, )" + term + R"([1, 1, "x", 5, 0]}}})", "latest results"},
        {R"({"version": 1, "answers": 1, )" + term + R"([1, 1, "", 5, 0]}}})", "latest results"},
        {R"({"version": 1, "answers": 9, )" + term + R"([9, 9, "+++++++++", 5, 0]}}})", "latest results"},
        {R"({"version": 1, "answers": 2, )" + term + R"([1, 1, "++", 5, 0]}}})", "latest results"},
        {R"({"version": 1, "answers": 1, )" + term + R"([1, 1, "+", 1.5, 0]}}})", "time last seen"},
        {R"({"version": 1, "answers": 1, )" + term + R"([1, 0, "-", 5, 2]}}})", "beyond"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            LearningRecord::from_json(json::parse(c.text, "progress.json"), "progress.json");
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("progress.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.fault), std::string::npos) << what;
        }
    }
}

TEST(LearningRecord, EveryTermOfAMapAnsweredAHundredTimesStaysUnderAMegabyte) {
    // More terms than the shipped map has (about 9 700), with names as long as its average and longer,
    // each with two letters that the file escapes; the answer numbers grow to seven digits.
    LearningRecord record;
    const LayerKey layers[] = {LayerKey::Points, LayerKey::Polygons, LayerKey::BluePolygons, LayerKey::Lines};
    std::int64_t when = 1'750'000'000;
    for (int round = 0; round < 100; ++round)
        for (int i = 0; i < 10'000; ++i)
            record.note(TermRef{layers[i % 4], "Místo č. " + std::to_string(i)}, (i + round) % 3 != 0, when);
    EXPECT_EQ(record.answers, 1'000'000);
    const std::string text = json::dump_compact(record.to_json());
    EXPECT_LT(text.size(), 1'000'000u);
}

}  // namespace
