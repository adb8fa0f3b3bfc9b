#include "app/LearningKeeper.h"

#include <algorithm>
#include <ctime>
#include <iostream>

#include "learning/TermFacts.h"
#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// "20250131-235959" in local time, as the map folder kept aside by a rebuild is named.
std::string local_stamp(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

bool has_names(const LearningSet& set) {
    return std::any_of(set.items.begin(), set.items.end(), [](const auto& e) { return !e.second.empty(); });
}

}  // namespace

LearningKeeper::LearningKeeper(ResourceRoot root, WallClock clock)
    : root_(std::move(root)), clock_(std::move(clock)) {}

std::string LearningKeeper::record_text(const LearningRecord& record, const LearnerModel* model) {
    json::Value value = record.to_json();
    if (model) value.set("model", model->to_json());
    return json::dump_compact(value);
}

void LearningKeeper::load() {
    if (loaded_) return;
    loaded_ = true;
    read_record();
}

void LearningKeeper::read_record() {
    const fs::path path = record_path();
    std::error_code error;
    if (!fs::exists(path, error) && !error) return;  // no record yet: an empty one
    try {
        const json::Value value = json::load_file(path, LearningRecord::kMaxFileBytes);
        record_ = LearningRecord::from_json(value, path.string());
        const json::Value* model = value.find("model");
        model_ = model ? LearnerModel::from_json(*model, path.string() + ": \"model\"")
                       : LearnerModel::from_record(record_);
    } catch (const std::exception& e) {
        // Unreadable or not a record: the game goes on without it, and the file is kept for whoever
        // wants to look at it.
        set_aside_broken(e.what());
    }
}

void LearningKeeper::set_aside_broken(const std::string& fault) {
    record_ = LearningRecord{};
    model_ = LearnerModel{};
    const fs::path path = record_path();
    const std::string base = path.filename().string() + ".broken-" + local_stamp(clock_());
    fs::path aside = path.parent_path() / base;
    std::error_code error;
    for (int n = 2; fs::exists(aside, error) && n < 1000; ++n)
        aside = path.parent_path() / (base + "-" + std::to_string(n));
    fs::rename(path, aside, error);
    std::string line = fault;
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (error)
        std::cerr << "learning record not read and not set aside (" << error.message() << "): " << line
                  << "\n";
    else
        std::cerr << "learning record set aside as " << aside.filename().string()
                  << ", starting anew: " << line << "\n";
}

void LearningKeeper::refresh() {
    load();
    settle();
}

void LearningKeeper::use_set(const ItemSet& items) {
    set_difficulty_.clear();
    if (!high_) return;
    for (const TermFact& fact : term_facts(items, *high_))
        set_difficulty_.emplace(std::pair{fact.term.layer, fact.term.name}, fact.difficulty);
}

void LearningKeeper::answered(const TermRef& term, bool right, std::int64_t ticks) {
    auto it = set_difficulty_.find(std::pair{term.layer, term.name});
    note(term, right, ticks, 0, it == set_difficulty_.end() ? 0.0 : it->second);
}

void LearningKeeper::practised(const TermRef& term, bool right, std::int64_t ticks, int options,
                               double prior_difficulty) {
    note(term, right, ticks, options, prior_difficulty);
}

void LearningKeeper::note(const TermRef& term, bool right, std::int64_t ticks, int options,
                          double prior_difficulty) {
    load();
    const std::int64_t when = clock_();
    record_.note(term, right, when);
    model_.answered(term, right, when, options, prior_difficulty);
    record_dirty_ = true;
    if (!unsaved_since_) unsaved_since_ = ticks;
}

bool LearningKeeper::keep_only_map_terms() {
    const bool record_changed = record_.keep_only_terms_of(*high_);
    const bool model_changed =
        model_.keep_only([&](const TermRef& term) { return high_->contains(term.layer, term.name); });
    return record_changed || model_changed;
}

void LearningKeeper::frame_done(std::int64_t ticks) {
    if (!unsaved_since_ || ticks - *unsaved_since_ < kSaveDelayMs) return;
    // Tried again only after another delay when it fails, so a read-only folder costs one attempt
    // every few seconds, not one every frame.
    if (!save_record()) unsaved_since_ = ticks;
}

void LearningKeeper::screen_left(std::int64_t) { settle(); }

void LearningKeeper::at_exit() {
    if (loaded_) settle();
}

bool LearningKeeper::save_record() {
    if (high_ && keep_only_map_terms()) record_dirty_ = true;
    try {
        write_file_atomic(record_path(), record_text(record_, &model_));
    } catch (const std::exception& e) {
        report(std::string("learning record not saved: ") + e.what());
        return false;
    }
    record_dirty_ = false;
    unsaved_since_.reset();
    failure_reported_ = false;
    return true;
}

void LearningKeeper::settle() {
    load();
    // Without the map nothing can be told about which terms still exist: the record is saved as it
    // stands and the review set waits.
    if (!high_) {
        if (record_dirty_) save_record();
        return;
    }
    if (keep_only_map_terms()) record_dirty_ = true;

    const fs::path path = review_set_path();
    std::optional<std::string> existing;
    std::error_code error;
    if (fs::exists(path, error)) {
        try {
            existing = read_file(path);
        } catch (const std::exception& e) {
            // What cannot be read cannot be told to be ours: it is left alone.
            report(std::string("review set not rewritten: ") + e.what());
            if (record_dirty_) save_record();
            return;
        }
    }
    auto& hashes = record_.review_set_hashes;
    const bool ours =
        existing && std::find(hashes.begin(), hashes.end(), review_set_hash(*existing)) != hashes.end();
    auto set_hashes = [&](std::vector<std::string> now) {
        if (hashes != now) {
            hashes = std::move(now);
            record_dirty_ = true;
        }
    };

    const LearningSet set = record_.review_set();
    enum class Act { None, Write, Remove } act = Act::None;
    std::string bytes;
    std::string hash;
    if (!has_names(set)) {
        // A set must hold a name: with nothing to review our file goes, the player's stays.
        if (ours)
            act = Act::Remove;
        else
            set_hashes({});
    } else {
        bytes = json::dump_compact(learning_set_to_json(set));
        hash = review_set_hash(bytes);
        if (existing && *existing == bytes)
            set_hashes({hash});  // already so, whoever wrote it
        else if (existing && !ours)
            set_hashes({});  // the player's
        else
            act = Act::Write;
    }
    if (act == Act::Write) {
        // The record learns the new hash before the file changes, keeping the old one until it has:
        // killed in between, the file is ours whichever content it holds.
        std::vector<std::string> both;
        if (ours) both.push_back(review_set_hash(*existing));
        both.push_back(hash);
        set_hashes(std::move(both));
    }
    if (record_dirty_ && !save_record()) return;  // the file waits until the record knows it

    try {
        if (act == Act::Write) {
            write_learning_set(path, set);
            set_hashes({hash});
        } else if (act == Act::Remove) {
            fs::remove(path);
            set_hashes({});
        }
    } catch (const std::exception& e) {
        report(std::string("review set not rewritten: ") + e.what());
    }
    // The hash kept of the replaced file goes with the next save; until then it does no harm.
}

void LearningKeeper::report(const std::string& failure) {
    if (failure_reported_) return;
    failure_reported_ = true;
    std::cerr << failure << "\n";
}
