// The game killed (SIGKILL) while it saves the learning record and the review set, at random moments
// over a run of answers and screen changes. Afterwards: the record reads (no game would set it aside
// as broken) and holds exactly what an uninterrupted run had saved at that answer; a review set on disk
// is one the run wrote and one the record knows as ours, so the next game goes on keeping it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/LearningKeeper.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LearningRecord.h"
#include "mapdata/LearningSet.h"
#include "platform/Files.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int kill_runs() {
    const char* env = std::getenv("GG_KILL_RUNS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 120;
}

const std::vector<TermRef> kTerms = {{LayerKey::Points, "Praha"},
                                     {LayerKey::Lines, "Labe"},
                                     {LayerKey::Polygons, "Česko"},
                                     {LayerKey::BluePolygons, "Balaton"}};

MapData high_level() {
    MapData high;
    high.points.set("Praha", PointRecord{});
    high.lines.set("Labe", ShapeRecord{});
    high.polygons.set("Česko", ShapeRecord{});
    high.blue_polygons.set("Balaton", ShapeRecord{});
    return high;
}

// One answer per step, then the quiz screen left: the review set is written, rewritten and removed
// again and again as terms fall due and are let go.
struct Step {
    std::size_t term;
    bool right;
};
std::vector<Step> steps() {
    std::vector<Step> out;
    std::mt19937 rng(5);
    for (int i = 0; i < 40; ++i) out.push_back({rng() % kTerms.size(), rng() % 3 != 0});
    return out;
}

void play(const fs::path& root, const std::vector<Step>& run,
          const std::function<void(std::size_t)>& after_step) {
    const MapData high = high_level();
    LearningKeeper keeper(ResourceRoot{root}, [] { return std::int64_t{1'750'000'000}; });
    keeper.use_map(high);
    keeper.load();
    std::int64_t ticks = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        keeper.answered(kTerms[run[i].term], run[i].right, ticks += 100);
        keeper.screen_left(ticks += 100);
        after_step(i);
    }
}

std::optional<std::string> bytes_of(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    return read_file(file);
}

// What an uninterrupted run has saved: the record's terms after each number of answers, and every
// review set it wrote.
struct Reference {
    std::map<std::int64_t, LearningRecord> record_after;  // hashes cleared: they are checked apart
    std::set<std::string> review_sets;
};

class KillDuringRecordSaveTest : public ::testing::Test {
 protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gg_crash_record_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(root() / "maps" / "learning_sets");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path root() const { return dir / "scene"; }
    fs::path record_file() const { return root() / "maps" / "progress.json"; }
    fs::path set_file() const { return root() / "maps" / "learning_sets" / "Opakování chyb.json"; }
    void reset() {
        fs::remove_all(root() / "maps");
        fs::create_directories(root() / "maps" / "learning_sets");
    }

    // Faults in the files a killed run left.
    std::vector<std::string> faults(const Reference& ref) {
        std::vector<std::string> out;
        std::optional<LearningRecord> record;
        if (const auto text = bytes_of(record_file())) {
            try {
                record = LearningRecord::from_json(json::parse(*text, "progress.json"), "progress.json");
            } catch (const std::exception& e) {
                out.push_back(std::string("the record does not read: ") + e.what());
                return out;
            }
            LearningRecord terms_only = *record;
            terms_only.review_set_hashes.clear();
            const auto it = ref.record_after.find(record->answers);
            if (it == ref.record_after.end() || !(it->second == terms_only))
                out.push_back("the record is not one the run saved (answers " +
                              std::to_string(record->answers) + ")");
        }
        if (const auto set = bytes_of(set_file())) {
            if (!ref.review_sets.count(*set))
                out.push_back("the review set is not one the run wrote: " + *set);
            const auto& hashes = record ? record->review_set_hashes : std::vector<std::string>{};
            if (std::find(hashes.begin(), hashes.end(), review_set_hash(*set)) == hashes.end())
                out.push_back("the record does not know the review set on disk as ours");
        }
        return out;
    }

    fs::path dir;
};

TEST_F(KillDuringRecordSaveTest, KilledAtRandomMomentsTheRecordIsWholeAndTheReviewSetStaysOurs) {
    const std::vector<Step> run = steps();
    Reference ref;
    {
        const fs::path reference_root = dir / "reference";
        fs::create_directories(reference_root / "maps" / "learning_sets");
        LearningRecord replay;
        for (std::size_t i = 0; i < run.size(); ++i) {
            replay.note(kTerms[run[i].term], run[i].right, 1'750'000'000);
            ref.record_after[replay.answers] = replay;
        }
        play(reference_root, run, [&](std::size_t) {
            if (auto set = bytes_of(reference_root / "maps" / "learning_sets" / "Opakování chyb.json"))
                ref.review_sets.insert(*set);
        });
        ASSERT_GE(ref.review_sets.size(), 3u) << "the run must write several different sets";
    }

    // Each run in a child, killed `after` past its start (never, when negative); the time it took.
    auto run_once = [&](std::chrono::nanoseconds after, bool& killed) {
        std::fflush(nullptr);
        const auto start = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            play(root(), run, [](std::size_t) {});
            ::_exit(0);
        }
        if (after.count() >= 0) {
            std::this_thread::sleep_for(after);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!killed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        return Clock::now() - start;
    };

    std::vector<Clock::duration> durations;
    for (int i = 0; i < 3; ++i) {
        bool killed = false;
        durations.push_back(run_once(std::chrono::nanoseconds(-1), killed));
        EXPECT_TRUE(faults(ref).empty());
        reset();
    }
    std::sort(durations.begin(), durations.end());
    const auto spread = std::chrono::duration_cast<std::chrono::nanoseconds>(durations[1]) * 11 / 10;

    std::mt19937 random(20250611);
    std::uniform_int_distribution<long long> delay(0, spread.count());
    std::set<std::int64_t> answers_reached;
    int kills = 0, fault_runs = 0, temporaries = 0;
    for (int i = 0; i < kill_runs(); ++i) {
        const std::chrono::nanoseconds after(delay(random));
        bool killed = false;
        run_once(after, killed);
        kills += killed;
        std::vector<std::string> found = faults(ref);
        for (const auto& entry : fs::recursive_directory_iterator(root() / "maps"))
            if (is_write_temporary(entry.path().filename().string())) ++temporaries;
        // The next game starts from what was left: it must read the record, not set it aside, and
        // bring the review set in line with it.
        if (found.empty() && fs::exists(record_file())) {
            const MapData high = high_level();
            LearningKeeper next(ResourceRoot{root()}, [] { return std::int64_t{1'750'000'100}; });
            next.use_map(high);
            next.refresh();
            answers_reached.insert(next.record().answers);
            for (const auto& entry : fs::directory_iterator(root() / "maps"))
                if (entry.path().filename().string().find(".broken-") != std::string::npos)
                    found.push_back("the next game set the record aside");
            const auto set = bytes_of(set_file());
            const LearningSet wanted = next.record().review_set();
            const bool any = std::any_of(wanted.items.begin(), wanted.items.end(),
                                         [](const auto& e) { return !e.second.empty(); });
            if (set.has_value() != any || (set && *set != json::dump_compact(learning_set_to_json(wanted))))
                found.push_back("the next game did not bring the review set in line with the record");
        }
        if (!found.empty() && ++fault_runs <= 5)
            for (const std::string& f : found)
                ADD_FAILURE() << "kill after " << after.count() / 1000 << " us: " << f;
        reset();
    }
    std::cout << "[ kills    ] run takes " << durations[1].count() / 1000 << " us; " << kills << " kills of "
              << kill_runs() << " runs; " << answers_reached.size() << " different answer counts left; "
              << temporaries << " temporaries left\n";
    EXPECT_EQ(fault_runs, 0);
    // Kills that all came before the first save or after the last would prove nothing.
    EXPECT_GE(answers_reached.size(), 5u);
}

}  // namespace
