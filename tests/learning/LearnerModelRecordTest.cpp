// The learner model as the learning record keeps it: saved beside the answers in progress.json, read
// back the same, replayed from a record written before it was kept, and taught by the quiz's answers
// with the prior difficulty of the set being played.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../screens/ScreenTestSupport.h"
#include "LearningTestSupport.h"
#include "app/LearningKeeper.h"
#include "learning/TermFacts.h"
#include "mapdata/JsonReader.h"

namespace {

using namespace learning_test;

const TermRef kPraha{LayerKey::Points, "Praha"};
const TermRef kBrno{LayerKey::Points, "Brno"};
const TermRef kKolin{LayerKey::Points, "Kolín"};

// Gives a test its own directory tree, with no progress.json until a test writes one or a keeper
// saves. Declare it before the keeper: locals die in reverse order, so the directory is then
// removed only after the keeper is gone.
struct Scratch {
    Scratch() : dir(fresh_test_dir("gg_model_record_")) {
        fs::create_directories(dir / "maps" / "learning_sets");
    }
    ~Scratch() { fs::remove_all(dir); }
    fs::path progress() const { return dir / "maps" / "progress.json"; }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // keeper loads it.
    void write(const std::string& text) const { std::ofstream(progress(), std::ios::binary) << text; }
    fs::path dir;
};

MapData cities() {
    MapData high;
    high.points.set("Praha", PointRecord{{14.4, 50.1}, 10, true});
    high.points.set("Brno", PointRecord{{16.6, 49.2}, 8, false});
    high.points.set("Kolín", PointRecord{{15.2, 50.0}, 3, false});
    return high;
}

TEST(LearnerModelRecord, AnOlderRecordIsReplayedIntoTheModel) {
    Scratch scratch;
    // As the game wrote it before the model was kept: Praha always right, Brno always missed.
    scratch.write(R"({"version": 1, "answers": 8, "review_set": [], "terms": {"points": {)"
                  R"("Praha": [4, 4, "++++", 1750000000, 0], "Brno": [4, 0, "----", 1750000100, 8]}}})");
    TestClock clock;
    LearningKeeper keeper(ResourceRoot{scratch.dir}, clock.fn());
    keeper.load();
    const LearnerModel& model = keeper.model();
    ASSERT_TRUE(model.practised(kPraha));
    ASSERT_TRUE(model.practised(kBrno));
    EXPECT_FALSE(model.practised(kKolin));
    EXPECT_EQ(model.find(kPraha)->answers, 4);
    EXPECT_EQ(model.find(kBrno)->last_seen, 1750000100);
    // Praha was last seen first, so it is replayed first and its first right answer alone gives
    // skill 0.4, knowledge about 0.60. Brno then starts from the prior of 0.4, and its first miss
    // takes it to 0.4 − 0.8·0.599 = −0.08, already below one half.
    EXPECT_GT(model.knowledge(kPraha, 0), 0.5);
    EXPECT_LT(model.knowledge(kBrno, 0), 0.5);
    EXPECT_EQ(model, LearnerModel::from_record(keeper.record())) << "the replay of the record's answers";
    EXPECT_TRUE(fs::exists(scratch.progress())) << "nothing set aside";
}

TEST(LearnerModelRecord, TheModelIsSavedBesideTheAnswersAndReadBackTheSame) {
    Scratch scratch;
    TestClock clock;
    const MapData high = cities();
    LearnerModel saved;
    {
        // The inner block ends this keeper before the file is read, so the second keeper can know
        // only what reached the disk.
        LearningKeeper keeper(ResourceRoot{scratch.dir}, clock.fn());
        keeper.use_map(high);
        keeper.practised(kPraha, true, 0, 3, -1);
        // The pause enters the model: Praha's next answer comes 20 s after its first, when the
        // short-term bonus is 2·30 / (30 + 20) = 1.2.
        clock.now += 20;
        keeper.practised(kBrno, false, 100, 0, 0.5);
        keeper.answered(kPraha, true, 200);
        keeper.screen_left(300);
        saved = keeper.model();
    }
    const json::Value file = json::load_file(scratch.progress());
    ASSERT_NE(file.find("model"), nullptr);
    // Two terms, though three answers were given, since Praha was answered twice. The record's
    // reader must also accept the extra "model" key.
    EXPECT_EQ(LearningRecord::from_json(file, "").size(), 2u) << "the answers as before";
    EXPECT_EQ(file.find("version")->as_int(), 1) << "an older game still reads the file";

    LearningKeeper next(ResourceRoot{scratch.dir}, clock.fn());
    next.load();
    EXPECT_EQ(next.model(), saved);
    EXPECT_EQ(next.model().find(kPraha)->answers, 2) << "the quiz's answer counts too";
}

TEST(LearnerModelRecord, ABrokenModelSetsTheFileAsideLikeABrokenRecord) {
    Scratch scratch;
    // The terms are well formed here; only the prior skill, a string instead of a number, is at
    // fault.
    scratch.write(R"({"version": 1, "answers": 1, "review_set": [], "terms": {"points": {)"
                  R"("Praha": [1, 1, "+", 1750000000, 0]}}, "model": {"prior": ["x", 1], "terms": {}}})");
    TestClock clock;
    LearningKeeper keeper(ResourceRoot{scratch.dir}, clock.fn());
    ::testing::internal::CaptureStderr();
    keeper.load();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("model"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(scratch.progress())) << "set aside";
    EXPECT_EQ(keeper.model().size(), 0u);
    // The readable answers are dropped along with the model: the file is taken whole or not at
    // all.
    EXPECT_TRUE(keeper.record().empty());
}

TEST(LearnerModelRecord, QuizAnswersTakeThePriorDifficultyOfTheSetBeingPlayed) {
    Scratch scratch;
    TestClock clock;
    const MapData high = cities();
    const ItemSet set{{LayerKey::Points, {"Praha", "Brno", "Kolín"}}};
    LearningKeeper keeper(ResourceRoot{scratch.dir}, clock.fn());
    keeper.use_map(high);
    keeper.use_set(set);
    keeper.answered(kPraha, false, 0);
    keeper.answered(kKolin, false, 0);

    // The same answers given to a model with the difficulties the set's facts give.
    LearnerModel expected;
    const auto facts = term_facts(set, high);
    auto difficulty = [&](const TermRef& t) {
        for (const TermFact& f : facts)
            if (f.term == t) return f.difficulty;
        return 0.0;
    };
    // If the two difficulties were equal, the comparison below could not tell whether each term
    // got its own.
    ASSERT_LT(difficulty(kPraha), difficulty(kKolin)) << "a capital is the easiest of the set";
    // Same order as the keeper's answers, because each first answer moves the prior from which the
    // next new term starts.
    expected.answered(kPraha, false, clock.now, 0, difficulty(kPraha));
    expected.answered(kKolin, false, clock.now, 0, difficulty(kKolin));
    EXPECT_EQ(keeper.model(), expected);

    // A term outside the set counts as of middle difficulty.
    keeper.use_set(ItemSet{{LayerKey::Points, {"Praha"}}});
    // Brno has no answer yet, which matters: the prior difficulty counts only for a term's first
    // answer, so Praha or Kolín would show nothing here.
    keeper.answered(kBrno, true, 0);
    expected.answered(kBrno, true, clock.now, 0, 0);
    EXPECT_EQ(keeper.model(), expected);
}

}  // namespace
