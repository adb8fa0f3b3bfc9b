#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mapdata/JsonValue.h"
#include "mapdata/LearningSet.h"
#include "mapdata/MapData.h"

// How the player fared with one term, over every game played.
struct TermProgress {
    std::int64_t answers = 0;  // judged answers
    std::int64_t right = 0;    // of them right
    // The latest results, oldest first: '+' right, '-' missed; at most LearningRecord::kRecent.
    std::string recent;
    std::int64_t last_seen = 0;  // seconds since the Unix epoch of the latest answer
    // The record's answer number (LearningRecord::answers) of the latest miss; 0 when never missed.
    // A number rather than a time, so that two misses within one second still have an order.
    std::int64_t last_miss = 0;

    bool operator==(const TermProgress&) const = default;
};

// What the player answered, kept per term rather than as a log, so its size is bound by the number of
// terms and not by the time played: a term costs its name and five short numbers, about 60 bytes on
// disk, so every term of the shipped map (some 10 000) answered a hundred times each stays near
// 600 kB.
//
// The file ("maps/progress.json") is one object in the one-line layout:
//   {"version": 1, "fields": ["answers", "right", "recent", "last_seen", "last_miss"],
//    "answers": <answers judged so far>, "review_set": [<hashes of review-set files we wrote>],
//    "terms": {<layer key>: {<name>: [answers, right, recent, last_seen, last_miss], ...}, ...}}
// "fields" names the places of a term's array for whoever reads the file by hand. The keeper adds the
// learner model as a last member "model" (LearnerModel::to_json), which this reader leaves alone: its
// skill, count and time add about 50 bytes a term, so the file of every shipped term answered stays
// near 1.1 MB.
class LearningRecord {
 public:
    static constexpr std::size_t kRecent = 8;
    static constexpr std::size_t kReviewLimit = 40;
    static constexpr std::string_view kReviewRegion = "Moje chyby";
    // The largest record file read, in bytes: over ten times the file of every shipped term answered.
    static constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

    // One judged answer at `when` (seconds since the Unix epoch). The counters stop at INT64_MAX
    // rather than wrap (a record can be edited to hold any count), and the latest miss then takes
    // that number too.
    void note(const TermRef& term, bool right, std::int64_t when);
    // nullptr when the term was never answered.
    const TermProgress* find(const TermRef& term) const;
    std::size_t size() const { return terms_.size(); }
    bool empty() const { return terms_.empty(); }
    // In the order first answered, or as the file lists them when read.
    const std::vector<std::pair<TermRef, TermProgress>>& terms() const { return terms_; }

    // Drops the terms `high` does not hold (removed from the map, or a map built anew); true when any
    // went.
    bool keep_only_terms_of(const MapData& high);

    // The terms to review: one of their last two answers is a miss (a term is let go after two right
    // answers in a row since its latest miss), the most recently missed first, at most `limit`.
    std::vector<TermRef> review_terms(std::size_t limit = kReviewLimit) const;
    // The quiz set of those terms, region "Moje chyby", each layer's names in the same order.
    LearningSet review_set() const;

    json::Value to_json() const;
    // Throws DataError naming `source` and the fault when the value is not such a record.
    static LearningRecord from_json(const json::Value& value, std::string_view source);

    // Answers judged so far, over every game; each answer's number.
    std::int64_t answers = 0;
    // Hashes (review_set_hash) of the review-set files the game wrote and has not replaced since: a
    // file with another hash was saved by the player under that name and is the player's. Two while a
    // rewrite is under way, so that a crash between the writes of the two files leaves the file ours,
    // whichever of its two contents it holds.
    std::vector<std::string> review_set_hashes;

    // The same answers, hashes and terms with the same progress, in whatever order the terms stand
    // (the file groups them by layer).
    bool operator==(const LearningRecord& other) const;

 private:
    std::vector<std::pair<TermRef, TermProgress>> terms_;
    std::map<std::pair<LayerKey, std::string>, std::size_t, std::less<>> index_;
};

// 64-bit FNV-1a of the bytes, as 16 lowercase hexadecimal digits: enough to tell our own file from
// one the player wrote, not a defence against anyone forging it.
std::string review_set_hash(std::string_view bytes);
