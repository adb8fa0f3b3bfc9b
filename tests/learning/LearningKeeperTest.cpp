// The keeper of the learning record and the review set: when it writes, what it makes of a broken
// record, whose review-set file it may touch, and the review set checked byte for byte against
// python3 working from the saved record.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../screens/ScreenTestSupport.h"
#include "LearningTestSupport.h"
#include "app/LearningKeeper.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LearningRecord.h"
#include "mapdata/LearningSet.h"

namespace {

using namespace learning_test;

const TermRef kPraha{LayerKey::Points, "Praha"};
const TermRef kBrno{LayerKey::Points, "Brno"};
const TermRef kLabe{LayerKey::Lines, "Labe"};
const TermRef kCesko{LayerKey::Polygons, "Česko"};

// A scratch resource root with the two folders the game keeps its files in.
struct Root {
    // `tag` keeps apart the roots one test makes.
    explicit Root(const std::string& tag = "") : dir(fresh_test_dir("gg_learning_" + tag)) {
        fs::create_directories(dir / "maps" / "learning_sets");
    }
    ~Root() {
        std::error_code ec;
        fs::permissions(dir / "maps", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    fs::path maps() const { return dir / "maps"; }
    fs::path dir;
};

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The names of the files in a folder, sorted.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class LearningKeeperTest : public ::testing::Test {
 protected:
    LearningKeeperTest()
        : high(level_of({kPraha, kBrno, kLabe, kCesko})), keeper(ResourceRoot{root.dir}, clock.fn()) {
        keeper.use_map(high);
    }
    std::optional<std::string> saved_record() const { return file_bytes(keeper.record_path()); }
    std::optional<std::string> review_file() const { return file_bytes(keeper.review_set_path()); }
    LearningRecord record_on_disk() const {
        return LearningRecord::from_json(json::load_file(keeper.record_path()), "progress.json");
    }

    Root root;
    TestClock clock;
    MapData high;
    LearningKeeper keeper;
};

TEST_F(LearningKeeperTest, WhilePlayingTheRecordIsSavedOnlyOnceAnswersHaveWaitedFiveSeconds) {
    keeper.load();
    keeper.frame_done(100);
    EXPECT_FALSE(saved_record()) << "nothing answered, nothing written";

    keeper.answered(kPraha, false, 1000);
    keeper.frame_done(1000);
    keeper.answered(kBrno, true, 3000);
    keeper.frame_done(5999);
    EXPECT_FALSE(saved_record()) << "the first answer has waited less than five seconds";
    keeper.frame_done(6000);
    ASSERT_TRUE(saved_record());
    EXPECT_EQ(record_on_disk(), keeper.record());

    // Answers after a save wait their own five seconds; frames without answers write nothing.
    const std::string first = *saved_record();
    keeper.answered(kLabe, false, 6500);
    for (std::int64_t t = 6500; t < 11'500; t += 16) keeper.frame_done(t);
    EXPECT_EQ(*saved_record(), first);
    keeper.frame_done(11'500);
    EXPECT_EQ(record_on_disk().answers, 3);
    // Nothing is due before the screen is left: the review set is not written while playing.
    EXPECT_FALSE(review_file());
}

TEST_F(LearningKeeperTest, LeavingTheScreenSavesTheRecordAndWritesTheReviewSet) {
    keeper.load();
    keeper.answered(kPraha, false, 100);
    keeper.answered(kCesko, false, 200);
    keeper.answered(kBrno, true, 300);
    keeper.screen_left(400);
    EXPECT_EQ(record_on_disk(), keeper.record());
    const LearningSet set = read_learning_set(keeper.review_set_path());
    EXPECT_EQ(set.continent, "Moje chyby");
    EXPECT_EQ(set.items.names(LayerKey::Polygons), (ItemSet::Names{"Česko"}));
    EXPECT_EQ(set.items.names(LayerKey::Points), (ItemSet::Names{"Praha"}));

    // Two right answers in a row for both: the set would be empty, so the file goes.
    for (const TermRef& t : {kPraha, kCesko, kPraha, kCesko}) keeper.answered(t, true, 500);
    keeper.screen_left(600);
    EXPECT_FALSE(review_file());
    // The hash of the removed file is of no more use; it leaves the file with the next save.
    EXPECT_TRUE(keeper.record().review_set_hashes.empty());
    keeper.at_exit();
    EXPECT_EQ(record_on_disk(), keeper.record());
}

TEST_F(LearningKeeperTest, TermsGoneFromTheMapLeaveTheRecordAndTheReviewSetAtTheNextWrite) {
    const TermRef gone{LayerKey::Lines, "Vltava"};
    keeper.load();
    keeper.answered(gone, false, 100);
    keeper.answered(kLabe, false, 200);
    keeper.screen_left(300);
    EXPECT_EQ(record_on_disk().find(gone), nullptr);
    EXPECT_EQ(read_learning_set(keeper.review_set_path()).items.names(LayerKey::Lines),
              (ItemSet::Names{"Labe"}));

    // A record of an older map, read by a game whose map lacks one of its terms: the first menu's
    // refresh drops it from both files.
    {
        LearningKeeper older(ResourceRoot{root.dir}, clock.fn());
        const MapData wider = level_of({kPraha, kBrno, kLabe, kCesko, gone});
        older.use_map(wider);
        older.answered(gone, false, 100);
        older.screen_left(200);
        ASSERT_EQ(read_learning_set(keeper.review_set_path()).items.names(LayerKey::Lines),
                  (ItemSet::Names{"Vltava", "Labe"}));
    }
    LearningKeeper fresh(ResourceRoot{root.dir}, clock.fn());
    fresh.use_map(high);
    fresh.refresh();
    EXPECT_EQ(record_on_disk().find(gone), nullptr);
    EXPECT_EQ(read_learning_set(keeper.review_set_path()).items.names(LayerKey::Lines),
              (ItemSet::Names{"Labe"}));
}

TEST_F(LearningKeeperTest, ABrokenRecordIsSetAsideWithOneLineAndTheGameGoesOnWithAnEmptyOne) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"not JSON", "{\"version\": 1, \"answers\": 3, \"terms\": {\"points\": {\"Pra"},
        {"empty file", ""},
        {"another kind of file", R"({"Continent": "Evropa", "items": {}})"},
        {"a term with a bad count",
         R"({"version": 1, "answers": 1, "terms": {"points": {"Praha": [1, 5, "+", 1, 0]}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Root here(c.what);
        write_text(here.maps() / "progress.json", c.text);
        clock.now = 1'750'000'000 + 3600 * 5;
        LearningKeeper k(ResourceRoot{here.dir}, clock.fn());
        k.use_map(high);
        ::testing::internal::CaptureStderr();
        k.refresh();
        const std::string err = ::testing::internal::GetCapturedStderr();

        EXPECT_TRUE(k.record().empty());
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        const auto files = listing(here.maps());
        ASSERT_EQ(files.size(), 2u) << err;  // learning_sets/ and the file set aside
        EXPECT_EQ(files[1].rfind("progress.json.broken-", 0), 0u) << files[1];
        EXPECT_NE(err.find(files[1]), std::string::npos) << "the line names where the file went: " << err;
        EXPECT_EQ(read_file(here.maps() / files[1]), c.text) << "set aside as it was";

        // The next answers start a new record beside the old one.
        k.answered(kPraha, false, 100);
        k.screen_left(200);
        EXPECT_EQ(LearningRecord::from_json(json::load_file(here.maps() / "progress.json"), "").size(), 1u);
        EXPECT_TRUE(fs::exists(here.maps() / files[1]));
    }
}

TEST_F(LearningKeeperTest, TwoBrokenRecordsInOneSecondAreBothKept) {
    for (int i = 0; i < 2; ++i) {
        write_text(root.maps() / "progress.json", "broken " + std::to_string(i));
        LearningKeeper k(ResourceRoot{root.dir}, clock.fn());
        ::testing::internal::CaptureStderr();
        k.load();
        ::testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> contents;
    for (const std::string& name : listing(root.maps()))
        if (name.rfind("progress.json.broken-", 0) == 0) contents.push_back(read_file(root.maps() / name));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"broken 0", "broken 1"}));
}

TEST_F(LearningKeeperTest, TheReviewSetFileIsTouchedOnlyWhenItIsOurs) {
    const std::string players_set = R"({"Continent": "Moje", "items": {"polygons": [], "blue_polygons": [], )"
                                    R"("points": ["Brno"], "lines": [], "new_polygons": []}})";
    struct Case {
        const char* what;
        std::string results;        // Praha's answers this time, after one earlier miss saved in a set
        bool player_saved_between;  // the player saved a set of that name after our write
        bool file_expected;
        bool ours_expected;  // the file then holds what the keeper would write
    };
    const Case cases[] = {
        {"ours, still due: rewritten", "-", false, true, true},
        {"ours, nothing due: removed", "++", false, false, false},
        {"the player's, something due: kept", "-", true, true, false},
        {"the player's, nothing due: kept", "++", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Root here(c.what);
        LearningKeeper k(ResourceRoot{here.dir}, clock.fn());
        k.use_map(high);
        k.answered(kLabe, false, 10);
        k.screen_left(20);
        ASSERT_TRUE(file_bytes(k.review_set_path()));
        if (c.player_saved_between) write_text(k.review_set_path(), players_set);

        k.answered(kLabe, true, 30);
        k.answered(kLabe, true, 30);
        for (char r : c.results) k.answered(kPraha, r == '+', 40);
        k.screen_left(50);
        const auto file = file_bytes(k.review_set_path());
        ASSERT_EQ(file.has_value(), c.file_expected);
        if (c.player_saved_between) {
            EXPECT_EQ(*file, players_set);
        }
        if (c.ours_expected) {
            EXPECT_EQ(*file, json::dump_compact(learning_set_to_json(k.record().review_set())));
        }
        // A later game, with the player's file still there, leaves it alone too.
        if (c.player_saved_between) {
            LearningKeeper later(ResourceRoot{here.dir}, clock.fn());
            later.use_map(high);
            later.answered(kCesko, false, 10);
            later.screen_left(20);
            EXPECT_EQ(*file_bytes(k.review_set_path()), players_set);
        }
    }
}

TEST_F(LearningKeeperTest, AFileHoldingWhatWeWouldWriteIsTakenAsOursAndNotWrittenAgain) {
    // The record was lost (a new machine, a removed file) but the set is exactly what the answers give.
    LearningRecord expected;
    expected.note(kLabe, false, 1);
    write_text(keeper.review_set_path(), json::dump_compact(learning_set_to_json(expected.review_set())));
    const auto identity = file_identity(keeper.review_set_path());
    keeper.answered(kLabe, false, 10);
    keeper.screen_left(20);
    EXPECT_EQ(file_identity(keeper.review_set_path()), identity) << "not rewritten";
    EXPECT_EQ(record_on_disk().review_set_hashes,
              (std::vector<std::string>{review_set_hash(*review_file())}));
    // So it is ours from now on: once nothing is due it goes.
    keeper.answered(kLabe, true, 30);
    keeper.answered(kLabe, true, 30);
    keeper.screen_left(40);
    EXPECT_FALSE(review_file());
}

TEST_F(LearningKeeperTest, ARewriteInterruptedBetweenTheTwoFilesLeavesTheSetOurs) {
    // The record on disk already knows the new hash beside the old one; the set file still holds the
    // old content (the game died before replacing it).
    keeper.answered(kLabe, false, 10);
    keeper.screen_left(20);
    const std::string old_set = *review_file();
    LearningRecord on_disk = record_on_disk();
    on_disk.review_set_hashes.push_back("0123456789abcdef");
    write_text(keeper.record_path(), LearningKeeper::record_text(on_disk));

    LearningKeeper next(ResourceRoot{root.dir}, clock.fn());
    next.use_map(high);
    next.answered(kPraha, false, 10);
    next.screen_left(20);
    const LearningSet set = read_learning_set(keeper.review_set_path());
    EXPECT_EQ(set.items.names(LayerKey::Points), (ItemSet::Names{"Praha"})) << "rewritten: it was ours";
    // The record on disk knows the file it now holds.
    const auto hashes = record_on_disk().review_set_hashes;
    EXPECT_NE(std::find(hashes.begin(), hashes.end(), review_set_hash(*review_file())), hashes.end());
}

TEST_F(LearningKeeperTest, FailingWritesAreSaidOnceAndTheAnswersAreSavedOnceWritingWorksAgain) {
    keeper.load();
    // A folder in the record's place: no write can replace it, whoever runs the test.
    fs::create_directories(keeper.record_path() / "blocker");
    ::testing::internal::CaptureStderr();
    keeper.answered(kPraha, false, 0);
    for (std::int64_t t = 0; t <= 20'000; t += 16) keeper.frame_done(t);
    keeper.screen_left(20'000);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("progress.json"), std::string::npos) << err;
    // The set waits for the record that vouches for it.
    EXPECT_FALSE(review_file());
    std::vector<std::string> left;
    for (const std::string& name : listing(root.maps()))
        if (is_write_temporary(name)) left.push_back(name);
    EXPECT_TRUE(left.empty()) << left.front();

    fs::remove_all(keeper.record_path());
    keeper.answered(kBrno, true, 20'100);
    keeper.screen_left(20'200);
    EXPECT_EQ(record_on_disk().answers, 2);
    EXPECT_EQ(read_learning_set(keeper.review_set_path()).items.names(LayerKey::Points),
              (ItemSet::Names{"Praha"}));
}

// Random play over a map with terms in every layer, some of them gone from the map at the write:
// the set the keeper writes must be, byte for byte, what python3 works out from the saved record; and
// the saved record must hold every answer given to a term that exists, counted apart here.
TEST_F(LearningKeeperTest, ReviewSetIsWhatPythonWorksOutFromTheSavedRecord) {
    std::vector<TermRef> terms;
    const LayerKey layers[] = {LayerKey::Points, LayerKey::Polygons, LayerKey::BluePolygons, LayerKey::Lines,
                               LayerKey::NewPolygons};
    const char* names[] = {"Praha", "Ústí nad Labem", "Labe", "Šumava", "Žďár", "Balaton", "Oblast"};
    for (LayerKey key : layers)
        for (int i = 0; i < 14; ++i)
            terms.push_back({key, std::string(names[i % 7]) + " " + std::to_string(i)});
    std::vector<TermRef> kept;
    for (std::size_t i = 0; i < terms.size(); ++i)
        if (i % 9 != 4) kept.push_back(terms[i]);
    const MapData map = level_of(kept);

    struct Round {
        int answers;
        double miss_rate;
        std::uint32_t seed;
    };
    // Nothing due, a few due, more than forty due.
    const Round rounds[] = {{30, 0.0, 1}, {12, 0.3, 2}, {300, 0.25, 3}, {900, 0.7, 4}, {2000, 0.08, 5}};
    std::size_t most_due = 0;
    for (const Round& r : rounds) {
        SCOPED_TRACE("seed " + std::to_string(r.seed));
        Root here("seed" + std::to_string(r.seed));
        LearningKeeper k(ResourceRoot{here.dir}, clock.fn());
        k.use_map(map);
        std::mt19937 rng(r.seed);
        std::map<std::pair<LayerKey, std::string>, std::pair<int, int>> tally;  // answers, right
        for (int i = 0; i < r.answers; ++i) {
            const TermRef& t = terms[rng() % terms.size()];
            const bool right = std::uniform_real_distribution<double>(0, 1)(rng) >= r.miss_rate;
            k.answered(t, right, i);
            auto& counts = tally[{t.layer, t.name}];
            ++counts.first;
            counts.second += right;
        }
        k.screen_left(r.answers);

        const LearningRecord saved = LearningRecord::from_json(json::load_file(k.record_path()), "");
        std::size_t expected_terms = 0;
        for (const auto& [key, counts] : tally) {
            const TermRef t{key.first, key.second};
            const TermProgress* p = saved.find(t);
            if (!map.contains(t.layer, t.name)) {
                EXPECT_EQ(p, nullptr) << t.name;
                continue;
            }
            ++expected_terms;
            ASSERT_NE(p, nullptr) << t.name;
            EXPECT_EQ(p->answers, counts.first) << t.name;
            EXPECT_EQ(p->right, counts.second) << t.name;
        }
        EXPECT_EQ(saved.size(), expected_terms);
        most_due = std::max(most_due, saved.review_terms(terms.size()).size());
        EXPECT_EQ(file_bytes(k.review_set_path()), python_review_set(k.record_path(), map, here.dir));
    }
    EXPECT_GT(most_due, LearningRecord::kReviewLimit)
        << "a round must have more terms due than the set takes";
}

}  // namespace
