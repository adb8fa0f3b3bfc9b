/*
 * Turns arbitrary bytes into checks on the data readers and writers. Each target reads the input
 * under one source name and returns early when no reader takes it; otherwise it writes the
 * accepted value out, reads that text under a second source name and compares the two. Refusals
 * pass through `accepted`, which tells a well-formed refusal from a broken promise, while `reread`
 * treats a parse refusal of the program's own text as a broken promise. The targets share only
 * constants, so each call is independent of the calls before it.
 */
#include "FuzzTargets.h"

#include <cmath>
#include <optional>
#include <string>

#include "learning/LearnerModel.h"
#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LayerReader.h"
#include "mapdata/LearningRecord.h"
#include "mapdata/LearningSet.h"
#include "mapdata/TermCatalog.h"

namespace fuzz {

namespace {

// The name the input is read under; every refusal must start with it.
constexpr std::string_view kSource = "input.json";
// A separate name for text written here, so that a refusal of that text is checked against the
// name of the second reading and not the first.
constexpr std::string_view kRewritten = "rewritten.json";

// Throws instead of asserting, so it works in every build type. Callers rely on the throw: code
// after a check may dereference what the check has just established.
void check(bool holds, std::string_view promise) {
    if (!holds) throw BrokenPromise(std::string(promise));
}

// The colon and space are part of the test: "input.json: x" passes, "input.json x" does not.
void check_refusal(const DataError& e, std::string_view source) {
    const std::string message = e.what();
    check(message.starts_with(std::string(source) + ": "), "a refusal names its source: " + message);
}

// Runs a reader; a refusal is a fine answer as long as it says where it comes from.
template <class Read>
auto accepted(Read read, std::string_view source) -> std::optional<decltype(read())> {
    // Only DataError counts as a refusal. Other exceptions pass through to the caller, and so does
    // the BrokenPromise that check_refusal throws from inside the handler, so an unnamed refusal
    // never turns into an empty result.
    try {
        return read();
    } catch (const DataError& e) {
        check_refusal(e, source);
        return std::nullopt;
    }
}

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Exact comparison, with no tolerance: a coordinate must survive writing and reading to the same
// double. A NaN would differ even from itself, which is why layer_file checks for finite numbers
// before it compares tables.
bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

// The two overloads of same_record let the one same_table template serve both point and shape
// tables.
bool same_record(const PointRecord& a, const PointRecord& b) {
    return same(a.geometry, b.geometry) && a.rank == b.rank && a.capital == b.capital;
}

bool same_record(const ShapeRecord& a, const ShapeRecord& b) {
    // Sizes are compared before elements, here and for the points of each part, because the loops
    // index both sides with one counter.
    if (a.geometry.size() != b.geometry.size()) return false;
    for (std::size_t i = 0; i < a.geometry.size(); ++i) {
        const ShapePart& p = a.geometry[i];
        const ShapePart& q = b.geometry[i];
        if (p.bbox != q.bbox || p.points.size() != q.points.size()) return false;
        for (std::size_t j = 0; j < p.points.size(); ++j)
            if (!same(p.points[j], q.points[j])) return false;
    }
    return true;
}

template <class Record>
bool same_table(const LayerTable<Record>& a, const LayerTable<Record>& b) {
    if (a.size() != b.size()) return false;
    // Entries are compared by position, so order is part of the promise: a table holding A, B
    // differs from one holding B, A.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.entries()[i].first != b.entries()[i].first) return false;
        if (!same_record(a.entries()[i].second, b.entries()[i].second)) return false;
    }
    return true;
}

bool all_finite(const PointTable& table) {
    for (const auto& [name, record] : table)
        if (!finite(record.geometry) || !std::isfinite(record.rank)) return false;
    return true;
}

bool all_finite(const ShapeTable& table) {
    for (const auto& [name, record] : table) {
        for (const ShapePart& part : record.geometry) {
            for (double b : part.bbox)
                if (!std::isfinite(b)) return false;
            for (const Point& p : part.points)
                if (!finite(p)) return false;
        }
    }
    return true;
}

// Counts nested containers: a scalar is 0, an empty array 1, and [[1]] is 2, since the inner array
// returns 0 + 1 and the outer one adds another.
std::size_t depth(const json::Value& v) {
    std::size_t deepest = 0;
    if (v.is_array()) {
        for (const json::Value& e : v.as_array()) deepest = std::max(deepest, depth(e));
        return deepest + 1;
    }
    if (v.is_object()) {
        for (const auto& member : v.as_object()) deepest = std::max(deepest, depth(member.second));
        return deepest + 1;
    }
    return 0;
}

bool pure_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Unlike `accepted`, gives no empty result: the text comes from our own writers, so a refusal is a
// finding and not an answer.
json::Value reread(const std::string& text, std::string_view what) {
    try {
        return json::parse(text, kRewritten);
    } catch (const DataError& e) {
        throw BrokenPromise(std::string(what) + " does not read back: " + e.what());
    }
}

// The answers the targets add: at a fixed time (seconds since the epoch, late 2023), to a term of the
// input and to this one, which the input may or may not hold.
constexpr std::int64_t kAnswerTime = 1'700'000'000;
const TermRef kOtherTerm{LayerKey::Lines, "Vltava"};

// The first term a written record or model lists ("terms": {<layer key>: {<name>: ...}}), or
// kOtherTerm when it lists none.
TermRef first_term(const json::Value& written) {
    // Expects a document written by to_json: "terms" is used without a test for its presence.
    // Layers with an unknown key or no names are passed over, so the result is the first name in
    // written order.
    for (const auto& [key_name, names] : written.find("terms")->as_object()) {
        const auto key = layer_key_from_name(key_name);
        if (key && !names.as_object().empty()) return TermRef{*key, names.as_object().front().first};
    }
    return kOtherTerm;
}

// The record written in the one-line layout, as the keeper writes it, and read back.
LearningRecord rewritten_record(const LearningRecord& record, std::string_view what) {
    // Two stages can fail, each with its own message: the text may not parse, which reread
    // reports, or it may parse and still be refused as a record, which leaves `back` empty for the
    // check below.
    const json::Value written = reread(json::dump_compact(record.to_json()), what);
    auto back = accepted([&] { return LearningRecord::from_json(written, kRewritten); }, kRewritten);
    check(back.has_value(), std::string(what) + " reads back as a record");
    return *back;
}

LearnerModel rewritten_model(const LearnerModel& model, std::string_view what) {
    const json::Value written = reread(json::dump_compact(model.to_json()), what);
    auto back = accepted([&] { return LearnerModel::from_json(written, kRewritten); }, kRewritten);
    check(back.has_value(), std::string(what) + " reads back as a model");
    return *back;
}

}  // namespace

void layer_file(std::string_view data) {
    LayerReader reader;
    // Both readings are tried whatever the other gives, and each accepted one is checked on its
    // own below.
    auto points = accepted([&] { return reader.parse_points(data, kSource); }, kSource);
    auto shapes = accepted([&] { return reader.parse_shapes(data, kSource); }, kSource);
    if (!points && !shapes) return;
    if (points) check(all_finite(*points), "an accepted \"points\" file holds only finite numbers");
    if (shapes) check(all_finite(*shapes), "an accepted shape file holds only finite numbers");

    json::Value value;
    try {
        value = json::parse(data, kSource);
    } catch (const DataError& e) {
        throw BrokenPromise(std::string("the loader accepts a file the general reader refuses: ") + e.what());
    }
    const std::string rewritten = json::dump_indented(value);
    // The text is written from the general reader's value, not from the typed tables, so the
    // comparison below covers the path of parsing, rewriting and loading again.
    if (points) {
        auto again = accepted([&] { return reader.parse_points(rewritten, kRewritten); }, kRewritten);
        // An empty `again` fails the check before same_table could dereference it.
        check(again && same_table(*again, *points), "a rewritten \"points\" file loads to the same table");
    }
    if (shapes) {
        auto again = accepted([&] { return reader.parse_shapes(rewritten, kRewritten); }, kRewritten);
        check(again && same_table(*again, *shapes), "a rewritten shape file loads to the same table");
    }
}

void json_parse(std::string_view data) {
    auto value = accepted([&] { return json::parse(data, kSource); }, kSource);
    if (value) check(depth(*value) <= json::kMaxDepth, "an accepted value nests no deeper than the limit");
}

void json_round_trip(std::string_view data) {
    auto value = accepted([&] { return json::parse(data, kSource); }, kSource);
    if (!value) return;
    for (bool indented : {false, true}) {
        const std::string what = indented ? "the indented layout" : "the one-line layout";
        const std::string text = indented ? json::dump_indented(*value) : json::dump_compact(*value);
        check(pure_ascii(text), what + " is pure ASCII");
        const json::Value back = reread(text, what);
        check(back == *value, what + " reads back to the same value");
        const std::string again = indented ? json::dump_indented(back) : json::dump_compact(back);
        // Comparing the bytes as well as the values would show a difference that the values' own
        // equality overlooks.
        check(again == text, what + " writes the value read back to the same bytes");
    }
}

void quiz_set(std::string_view data) {
    auto value = accepted([&] { return json::parse(data, kSource); }, kSource);
    if (!value) return;

    // The value is parsed once and offered to both readers. Neither has to accept it, and a
    // refusal by the first does not keep the second from running.
    if (auto set = accepted([&] { return learning_set_from_json(*value, kSource); }, kSource)) {
        const std::string text = json::dump_compact(learning_set_to_json(*set));
        const json::Value written = reread(text, "a written quiz set");
        auto back = accepted([&] { return learning_set_from_json(written, kRewritten); }, kRewritten);
        check(back.has_value(), "a written quiz set is a quiz set");
        check(back->continent == set->continent, "a written quiz set keeps its region");
        for (LayerKey key : kAllLayerKeys)
            check(back->items.names(key) == set->items.names(key), "a written quiz set keeps its names");
    }

    if (auto catalog = accepted([&] { return TermCatalog::from_json(*value, kSource); }, kSource)) {
        const json::Value written = reread(json::dump_compact(catalog->to_json()), "a written catalogue");
        auto back = accepted([&] { return TermCatalog::from_json(written, kRewritten); }, kRewritten);
        check(back.has_value() && *back == *catalog, "a written catalogue reads back the same");
    }
}

void learning_record(std::string_view data) {
    auto value = accepted([&] { return json::parse(data, kSource); }, kSource);
    if (!value) return;
    auto record = accepted([&] { return LearningRecord::from_json(*value, kSource); }, kSource);
    if (!record) return;
    check(rewritten_record(*record, "a written record") == *record, "a written record reads back the same");

    // One more miss and one more right answer, to a term it holds (its counts may be at the top) and
    // to one it does not.
    LearningRecord more = *record;
    // A copy, not a reference into `more`, because the loop below changes that record. When the
    // record has no terms both entries are kOtherTerm, which then takes two misses and two right
    // answers.
    const TermRef known = more.terms().empty() ? kOtherTerm : more.terms().front().first;
    for (const TermRef& term : {known, kOtherTerm}) {
        more.note(term, false, kAnswerTime);
        more.note(term, true, kAnswerTime);
    }
    check(rewritten_record(more, "a record with more answers") == more,
          "a record with more answers reads back the same");

    // Replayed from the record as it was read, without the answers added above.
    const LearnerModel replayed = LearnerModel::from_record(*record);
    check(rewritten_model(replayed, "a replayed model") == replayed, "a replayed model reads back the same");
}

void learner_model(std::string_view data) {
    auto value = accepted([&] { return json::parse(data, kSource); }, kSource);
    if (!value) return;
    auto model = accepted([&] { return LearnerModel::from_json(*value, kSource); }, kSource);
    if (!model) return;
    check(rewritten_model(*model, "a written model") == *model, "a written model reads back the same");

    LearnerModel more = *model;
    // The term is picked from the model's written form, before the loop adds anything. As above, a
    // model without terms gets all four answers on kOtherTerm.
    for (const TermRef& term : {first_term(model->to_json()), kOtherTerm}) {
        more.answered(term, false, kAnswerTime, 4, 0.5);
        more.answered(term, true, kAnswerTime, 0, -0.5);
    }
    check(rewritten_model(more, "a model with more answers") == more,
          "a model with more answers reads back the same");
}

}  // namespace fuzz
