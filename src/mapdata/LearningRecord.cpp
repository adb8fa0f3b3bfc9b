/*
 * Keeps the player's results per term, turns them into a review list and carries them to and from
 * JSON. Entries stand in a vector in the order they were first added, and a map from layer and
 * name gives each one's position there, so whatever adds, removes or moves entries must keep both
 * in step. Each answer raises a record-wide counter, and a miss stores that counter's value, which
 * later ranks the terms to review. Reading checks the same bounds that noting answers keeps, so a
 * loaded record can take further answers at once.
 */
#include "mapdata/LearningRecord.h"

#include <algorithm>
#include <array>
#include <limits>

#include "mapdata/DataError.h"

namespace {

// Written by to_json and the only version from_json accepts, so raising it makes every record
// saved before unreadable unless from_json learns to take the older number too.
constexpr std::int64_t kVersion = 1;
// The order must match both the array to_json builds and the positions a[0] to a[4] in from_json,
// which takes its required array length from here. The names in a file's own "fields" are not
// consulted on reading.
constexpr std::array<std::string_view, 5> kFields = {"answers", "right", "recent", "last_seen", "last_miss"};
// The layers in the order quiz-set files list them, which the record follows too.
constexpr std::array<LayerKey, 5> kWrittenOrder = {LayerKey::Polygons, LayerKey::BluePolygons,
                                                   LayerKey::Points, LayerKey::Lines, LayerKey::NewPolygons};

// Counts are only ever raised by one; at the top they stay, so that a hand-edited file at INT64_MAX
// still takes answers.
void count_one(std::int64_t& n) {
    if (n < std::numeric_limits<std::int64_t>::max()) ++n;
}

// Looks at the last two results only: "-++" is no longer due, while "+-+" still is, its miss being
// second from the end. The length tests come first because n is unsigned, and n - 1 or n - 2 on a
// shorter text would wrap round to a huge index.
bool due_for_review(const TermProgress& term) {
    const std::string& r = term.recent;
    const std::size_t n = r.size();
    return (n >= 1 && r[n - 1] == '-') || (n >= 2 && r[n - 2] == '-');
}

}  // namespace

// The record's counter goes up before anything else, so a miss gets the number of this very
// answer: with 41 answers so far, a miss now is stored as 42. The first answer is number 1, which
// leaves 0 free to mean never missed.
void LearningRecord::note(const TermRef& term, bool right, std::int64_t when) {
    count_one(answers);
    auto key = std::pair{term.layer, term.name};
    auto it = index_.find(key);
    if (it == index_.end()) {
        // The vector's size before the append is the position the new entry is about to take, so
        // the index must be written with it before terms_ grows.
        it = index_.emplace(std::move(key), terms_.size()).first;
        terms_.emplace_back(term, TermProgress{});
    }
    TermProgress& p = terms_[it->second].second;
    count_one(p.answers);
    if (right) count_one(p.right);
    p.recent.push_back(right ? '+' : '-');
    // Drops from the front, where the oldest results are: a ninth result pushes out the first of
    // the eight kept.
    if (p.recent.size() > kRecent) p.recent.erase(0, p.recent.size() - kRecent);
    p.last_seen = when;
    if (!right) p.last_miss = answers;
}

// Names are unique within a record, so with equal sizes it is enough that each of our terms is
// found on the other side with equal progress; the other side then has no room for an extra one.
bool LearningRecord::operator==(const LearningRecord& other) const {
    if (answers != other.answers || review_set_hashes != other.review_set_hashes || size() != other.size())
        return false;
    return std::all_of(terms_.begin(), terms_.end(), [&](const auto& entry) {
        const TermProgress* theirs = other.find(entry.first);
        return theirs && *theirs == entry.second;
    });
}

// The pointer leads into terms_, so it holds only until the next call that adds or drops terms.
const TermProgress* LearningRecord::find(const TermRef& term) const {
    auto it = index_.find(std::pair{term.layer, term.name});
    return it == index_.end() ? nullptr : &terms_[it->second].second;
}

bool LearningRecord::keep_only_terms_of(const MapData& high) {
    const std::size_t before = terms_.size();
    std::erase_if(terms_,
                  [&](const auto& entry) { return !high.contains(entry.first.layer, entry.first.name); });
    if (terms_.size() == before) return false;
    // Removing an entry moves all later ones forward, which makes their stored positions wrong, so
    // the index is built anew from the vector. The answer counter stays as it is, so the remaining
    // miss numbers still lie within it.
    index_.clear();
    for (std::size_t i = 0; i < terms_.size(); ++i)
        index_.emplace(std::pair{terms_[i].first.layer, terms_[i].first.name}, i);
    return true;
}

std::vector<TermRef> LearningRecord::review_terms(std::size_t limit) const {
    // Pointers rather than copies, so that sorting moves no names; terms_ does not change while
    // they are in use.
    std::vector<const std::pair<TermRef, TermProgress>*> due;
    for (const auto& entry : terms_)
        if (due_for_review(entry.second)) due.push_back(&entry);
    // Answer numbers are unique, so the order is total and the set the same on every machine; only
    // counts stopped at the top (or a file edited by hand) give two terms one number, which then keep
    // the order they were first answered in.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto* a, const auto* b) { return a->second.last_miss > b->second.last_miss; });
    // Cut only after sorting, so that with 55 terms due and a limit of 40 the 15 with the oldest
    // misses are left out.
    if (due.size() > limit) due.resize(limit);
    std::vector<TermRef> out;
    out.reserve(due.size());
    for (const auto* entry : due) out.push_back(entry->first);
    return out;
}

LearningSet LearningRecord::review_set() const {
    LearningSet set;
    set.continent = std::string(kReviewRegion);
    // Gives each layer an empty list first, because the next line dereferences what find returns
    // for a term's layer at once.
    for (LayerKey key : kWrittenOrder) set.items.set(key, {});
    for (const TermRef& term : review_terms()) set.items.find(term.layer)->push_back(term.name);
    return set;
}

json::Value LearningRecord::to_json() const {
    json::Object layers;
    // Goes through all terms once per layer, so within a layer the names keep the order of terms_.
    // A layer without answered terms is left out of the file.
    for (LayerKey key : kWrittenOrder) {
        json::Object names;
        for (const auto& [term, p] : terms_) {
            if (term.layer != key) continue;
            names.emplace_back(
                term.name,
                json::Value(json::Array{json::Value(p.answers), json::Value(p.right), json::Value(p.recent),
                                        json::Value(p.last_seen), json::Value(p.last_miss)}));
        }
        if (!names.empty())
            layers.emplace_back(std::string(layer_key_name(key)), json::Value(std::move(names)));
    }
    json::Array fields;
    for (std::string_view f : kFields) fields.emplace_back(std::string(f));
    json::Array hashes(review_set_hashes.begin(), review_set_hashes.end());
    return json::Value(json::Object{{"version", json::Value(kVersion)},
                                    {"fields", json::Value(std::move(fields))},
                                    {"answers", json::Value(answers)},
                                    {"review_set", json::Value(std::move(hashes))},
                                    {"terms", json::Value(std::move(layers))}});
}

LearningRecord LearningRecord::from_json(const json::Value& value, std::string_view source) {
    // Throws on every call, so the code after a failed check is never reached and may rely on what
    // was checked.
    auto fail = [&](const std::string& fault) -> void {
        throw DataError(std::string(source) + ": " + fault);
    };
    // Takes a pointer so that a missing member, which find reports as null, fails with the same
    // message as one of the wrong kind or below the least value.
    auto whole = [&](const json::Value* v, const std::string& what, std::int64_t least) {
        if (!v || !v->is_int() || v->as_int() < least)
            fail(what + " must be a whole number of at least " + std::to_string(least));
        return v->as_int();
    };
    if (!value.is_object()) fail("the learning record must be one object");
    const json::Value* version = value.find("version");
    if (!version || !version->is_int() || version->as_int() != kVersion)
        fail("\"version\" must be " + std::to_string(kVersion));

    LearningRecord record;
    // Must be read before the terms, since each term's latest miss is checked against it below.
    record.answers = whole(value.find("answers"), "\"answers\"", 0);
    // May be absent, which leaves the list of hashes empty; when present it must be an array of
    // texts.
    if (const json::Value* hashes = value.find("review_set")) {
        if (!hashes->is_array()) fail("\"review_set\" must be an array of texts");
        for (const json::Value& h : hashes->as_array()) {
            if (!h.is_string()) fail("\"review_set\" must be an array of texts");
            record.review_set_hashes.push_back(h.as_string());
        }
    }
    const json::Value* terms = value.find("terms");
    if (!terms || !terms->is_object()) fail("\"terms\" must be an object of layer keys");
    for (const auto& [key_name, names] : terms->as_object()) {
        const auto key = layer_key_from_name(key_name);
        if (!key) fail("\"terms\": \"" + key_name + "\" is not a layer key");
        if (!names.is_object()) fail("\"terms\": \"" + key_name + "\" must map term names to their progress");
        for (const auto& [name, entry] : names.as_object()) {
            const std::string where = "\"terms\": \"" + key_name + "\": \"" + name + "\"";
            if (!entry.is_array() || entry.as_array().size() != kFields.size())
                fail(where + " must be an array of " + std::to_string(kFields.size()) + " values");
            const json::Array& a = entry.as_array();
            TermProgress p;
            // At least 1, because a term enters the record only with its first answer.
            p.answers = whole(&a[0], where + ": answers", 1);
            p.right = whole(&a[1], where + ": right answers", 0);
            if (p.right > p.answers) fail(where + ": more right answers than answers");
            if (!a[2].is_string()) fail(where + ": the latest results must be a text");
            p.recent = a[2].as_string();
            // The text can't be longer than the answer count, since each answer adds one sign: 3
            // answers with "++-+" are refused, while 20 answers with 8 signs are fine.
            if (p.recent.empty() || p.recent.size() > kRecent ||
                p.recent.find_first_not_of("+-") != std::string::npos ||
                static_cast<std::int64_t>(p.recent.size()) > p.answers)
                fail(where + ": the latest results must be 1 to " + std::to_string(kRecent) +
                     " of '+' and '-', no more than the answers");
            p.last_seen = whole(&a[3], where + ": the time last seen", 0);
            p.last_miss = whole(&a[4], where + ": the latest miss", 0);
            if (p.last_miss > record.answers) fail(where + ": the latest miss lies beyond \"answers\"");
            // A name given twice in a layer counts as written last, in the first one's place (the
            // reader has already merged such members).
            auto [it, added] = record.index_.emplace(std::pair{*key, name}, record.terms_.size());
            if (added)
                record.terms_.emplace_back(TermRef{*key, name}, std::move(p));
            else
                record.terms_[it->second].second = std::move(p);
        }
    }
    return record;
}

// Works on unsigned char so that bytes above 127 enter as 128 to 255 and are not sign-extended,
// which would change the hash where char is signed. The product wraps modulo 2^64, as the hash
// requires. Hashes are stored in the record file, so a change here would make them stop matching
// the files they were taken from.
std::string review_set_hash(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills the digits from the right, four bits at a time, so a small value keeps its leading
    // zeros and the text always has 16 digits.
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 0xF];
    return out;
}
