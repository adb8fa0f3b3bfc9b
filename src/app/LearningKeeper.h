#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "learning/LearnerModel.h"
#include "mapdata/ItemSet.h"
#include "mapdata/LearningRecord.h"
#include "mapdata/MapData.h"
#include "platform/ResourcePath.h"
#include "screens/PracticeLog.h"

// Keeps the learning record ("maps/progress.json") and the review set built from it
// ("maps/learning_sets/Opakování chyb.json"), which the menu lists like any other quiz set.
//
// When files are written: the record at most once per kSaveDelayMs while the quiz is played (never
// more than one write in a frame), and the record and the review set when the quiz screen is left and
// at exit. Every write replaces its file at once. A write that fails is said on stderr and tried again
// at the next occasion; it never stops the game, and neither does a broken record, which is moved
// aside as "progress.json.broken-<date>-<time>" so that the player's next answers start a new one.
//
// Terms the map no longer holds (a map built anew) leave the record and the review set at the next
// write. A review set the player saved under the same name is the player's: a file whose hash is not
// one of those the record keeps of the files it wrote is never written over or removed.
//
// The learner model (what the practice screen chooses and colours by) is kept in the same file, as
// its member "model", and learns from every judged answer, the quiz's too. A record written before
// the model was kept gets a model replayed from its answers.
class LearningKeeper : public PracticeLog {
 public:
    // Seconds since the Unix epoch.
    using WallClock = std::function<std::int64_t()>;

    static constexpr std::string_view kRecordFile = "maps/progress.json";
    static constexpr std::string_view kReviewSetFile = "maps/learning_sets/Opakování chyb.json";
    static constexpr std::int64_t kSaveDelayMs = 5000;

    LearningKeeper(ResourceRoot root, WallClock clock);

    // The High level, against which terms are kept or dropped. Until it is given nothing is dropped
    // and no review set is written.
    void use_map(const MapData& high) { high_ = &high; }

    // Reads the record when it has not been read yet.
    void load();
    // Brings the review set in line with the record and the map (at start-up: a record of an older
    // map may name terms that are gone). Writes only what changes.
    void refresh();

    // The quiz set being played, whose terms' prior difficulties (set-relative, term_facts) the model
    // takes for their first answers; a term outside it counts as of middle difficulty (0).
    void use_set(const ItemSet& items);

    void answered(const TermRef& term, bool right, std::int64_t ticks) override;
    void practised(const TermRef& term, bool right, std::int64_t ticks, int options,
                   double prior_difficulty) override;
    const LearnerModel& model() const override { return model_; }
    std::int64_t now() const override { return clock_(); }
    // Saves the record once answers have waited kSaveDelayMs unsaved.
    void frame_done(std::int64_t ticks) override;
    // Saves the record and rewrites the review set.
    void screen_left(std::int64_t ticks) override;
    // As screen_left, when anything changed since the last write.
    void at_exit();

    const LearningRecord& record() const { return record_; }
    std::filesystem::path record_path() const { return root_.path(kRecordFile); }
    std::filesystem::path review_set_path() const { return root_.path(kReviewSetFile); }

    // The record as one line of JSON, as the file holds it (with the model when one is given).
    static std::string record_text(const LearningRecord& record, const LearnerModel* model = nullptr);

 private:
    void read_record();
    void set_aside_broken(const std::string& fault);
    // True when the record is on disk as it stands in memory.
    bool save_record();
    // Drops the terms gone from the map, saves the record when it changed and brings the review set
    // in line with it.
    void settle();
    void report(const std::string& failure);

    ResourceRoot root_;
    WallClock clock_;
    const MapData* high_ = nullptr;
    void note(const TermRef& term, bool right, std::int64_t ticks, int options, double prior_difficulty);
    bool keep_only_map_terms();

    LearningRecord record_;
    LearnerModel model_;
    std::map<std::pair<LayerKey, std::string>, double, std::less<>> set_difficulty_;
    bool loaded_ = false;
    bool record_dirty_ = false;                  // the record in memory differs from the file
    std::optional<std::int64_t> unsaved_since_;  // ticks of the oldest answer not yet saved
    bool failure_reported_ = false;              // one line per run of failing writes, not one per attempt
};
