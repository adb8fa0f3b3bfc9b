#include "mapdata/SetLayerMember.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"

namespace {

constexpr std::string_view kIndent = "    ";
constexpr std::string_view kItemBreak = ",\n";

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The characters the writer escapes as \uXXXX: control characters without a short escape, DEL and
// beyond ASCII (as UTF-16 units, surrogates in pairs).
bool written_as_u_escape(std::uint32_t unit) {
    if (unit < 0x20) return unit != '\b' && unit != '\f' && unit != '\n' && unit != '\r' && unit != '\t';
    return unit >= 0x7f;
}

std::uint32_t hex_value(std::string_view four) {
    std::uint32_t v = 0;
    for (char c : four) v = v * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    return v;
}

// Reads a string token starting at text[i] == '"' whose escapes are all in the writer's forms; returns
// the offset just past its closing quote, or nullopt.
std::optional<std::size_t> written_string(std::string_view text, std::size_t i) {
    ++i;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') return i + 1;
        if (c != '\\') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) return std::nullopt;
        const char e = text[i + 1];
        if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
            i += 2;
            continue;
        }
        if (e != 'u' || i + 6 > text.size()) return std::nullopt;
        const std::string_view digits = text.substr(i + 2, 4);
        for (char d : digits)
            if (!hex_digit(d)) return std::nullopt;
        const std::uint32_t unit = hex_value(digits);
        if (!written_as_u_escape(unit) || (unit >= 0xDC00 && unit < 0xE000)) return std::nullopt;
        i += 6;
        if (unit >= 0xD800 && unit < 0xDC00) {
            // A high surrogate is written only with its low one.
            if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
            const std::string_view low = text.substr(i + 2, 4);
            for (char d : low)
                if (!hex_digit(d)) return std::nullopt;
            const std::uint32_t low_unit = hex_value(low);
            if (low_unit < 0xDC00 || low_unit >= 0xE000) return std::nullopt;
            i += 6;
        }
    }
    return std::nullopt;
}

// A literal, or a number exactly as the writer writes the value the reader reads from it: "90.4066"
// but not "90.40660", "14.0" but not "1.4E1", "0" but not "-0". Anything else would survive a splice
// where a whole rewrite changes it.
bool written_scalar(std::string_view v) {
    if (v == "true" || v == "false" || v == "null") return true;
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
        return i - from;
    };
    const bool negative = i < v.size() && v[i] == '-';
    if (negative) ++i;
    const std::size_t int_begin = i;
    if (i < v.size() && v[i] == '0')
        ++i;
    else if (digits() == 0)
        return false;
    const std::size_t int_end = i;
    if (i == v.size()) return !(negative && v.substr(int_begin) == "0");  // an integer; "-0" reads as 0
    std::size_t frac_begin = i, frac_end = i;
    if (v[i] == '.') {
        frac_begin = ++i;
        if (digits() == 0) return false;
        frac_end = i;
    }
    const bool exponent = i < v.size() && (v[i] == 'e' || v[i] == 'E');
    if (exponent) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != v.size()) return false;
    // Plain fixed notation with at most 15 significant digits: no other string of as few digits
    // reads as the same double, so the writer's shortest form is this one exactly when it has no
    // trailing zeros (but the one of "N.0") and its size is one the writer writes without exponent.
    if (!exponent && frac_end > frac_begin) {
        const std::string_view int_part = v.substr(int_begin, int_end - int_begin);
        const std::string_view frac = v.substr(frac_begin, frac_end - frac_begin);
        if (frac.size() > 1 && frac.back() == '0') return false;
        std::size_t significant;
        if (int_part != "0") {
            significant = int_part.size() + (frac == "0" ? 0 : frac.size());
            if (int_part.size() > 16) return false;  // written with an exponent
        } else {
            const std::size_t zeros = frac.find_first_not_of('0');
            if (zeros == std::string_view::npos) return true;  // 0.0 and -0.0
            if (zeros > 3) return false;                       // 0.00001 is written 1e-05
            significant = frac.size() - zeros;
        }
        if (significant <= 15) return true;
    }
    // Exponents and long digit strings: compare with what the writer makes of the value.
    double value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(value)) return false;
    return json::format_float(value) == v;
}

// Indentation is compared eight bytes at a time: coordinates sit six levels deep, and a layer file
// holds a million such lines.
bool all_spaces(std::string_view s) {
    constexpr std::uint64_t kEightSpaces = 0x2020202020202020ull;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word != kEightSpaces) return false;
    }
    for (; i < s.size(); ++i)
        if (s[i] != ' ') return false;
    return true;
}

// One open container while the lines are read.
struct Open {
    bool object;
    std::size_t items = 0;
    bool last_comma = false;    // whether the last item so far ended with ","
    std::size_t keys_from = 0;  // where its names begin in State::keys (objects below the table)
};

// The member's lines as the writer puts them inside a table: dump the one-member table and drop its
// braces.
std::string member_text(const std::string& name, const json::Value& record) {
    const std::string table = json::dump_indented(json::Value(json::Object{{name, record}}));
    return table.substr(2, table.size() - 4);
}

std::string whole_way(std::string_view text, std::string_view source_name, const std::string& name,
                      const json::Value& record) {
    json::Value table = json::parse(text, source_name);
    if (!table.is_object())
        throw DataError(std::string(source_name) +
                        ": a layer file must be one object mapping term names to records");
    // The reader has merged any repeated names, so the table holds `name` once at most.
    table.set(name, record);
    return json::dump_indented(table);
}

}  // namespace

// A name given twice in one object is read as one member, which a splice would not make of it: the
// scan looks for repeats, comparing names as written (the writer's escapes are unique).
struct IndentedLayoutScan::State {
    std::vector<Open> open{{true}};
    std::unordered_set<std::string_view> table_keys;  // the table's own names
    std::vector<std::string_view> keys;               // the names of the open objects below it

    // False when the innermost object already has `key`.
    bool new_key(std::string_view key) {
        if (open.size() == 1) return table_keys.insert(key).second;
        for (std::size_t k = open.back().keys_from; k < keys.size(); ++k)
            if (keys[k] == key) return false;
        keys.push_back(key);
        return true;
    }
};

IndentedLayoutScan::IndentedLayoutScan() : state_(std::make_unique<State>()) {}
IndentedLayoutScan::~IndentedLayoutScan() = default;
IndentedLayoutScan::IndentedLayoutScan(IndentedLayoutScan&&) noexcept = default;
IndentedLayoutScan& IndentedLayoutScan::operator=(IndentedLayoutScan&&) noexcept = default;

// Read line by line: each line is indented four spaces per open container and holds an item (in an
// object, a name and ": " first) that is a whole value or opens a container at its end, or a closer;
// items but the last of each container end with ",". This is JSON's own grammar in the writer's
// layout, so a text that passes is JSON too.
bool IndentedLayoutScan::step(std::string_view text, std::size_t budget) {
    if (verdict_ != Verdict::Reading) return true;
    auto refuse = [&] {
        verdict_ = Verdict::Other;
        members_.clear();
        state_ = std::make_unique<State>();
        return true;
    };
    if (pos_ == 0) {
        if (text == "{}") {
            verdict_ = Verdict::Indented;
            return true;
        }
        if (!text.starts_with("{\n") || !text.ends_with("\n}")) return refuse();
        pos_ = 2;  // past "{\n"
    }
    std::vector<Open>& open = state_->open;
    // A new item in the innermost container: the one before it must have ended with ",".
    auto begin_item = [&]() {
        Open& o = open.back();
        if (o.items > 0 && !o.last_comma) return false;
        ++o.items;
        return true;
    };
    const std::size_t stop = budget >= text.size() - pos_ ? text.size() : pos_ + budget;
    while (pos_ < stop) {
        const std::size_t nl = text.find('\n', pos_);
        const std::size_t line_end = nl == std::string_view::npos ? text.size() : nl;
        const std::string_view line = text.substr(pos_, line_end - pos_);
        // Pure ASCII, and no control character (the line breaks are not in `line`): one pass without
        // a branch per byte.
        std::uint8_t bad = 0;
        for (char c : line) bad |= static_cast<std::uint8_t>(static_cast<std::uint8_t>(c - 0x20) >= 0x5f);
        if (bad) return refuse();
        // A closer sits one level out, anything else at the level of the innermost container.
        const std::size_t item_indent = kIndent.size() * open.size();
        const std::size_t closer_indent = item_indent - kIndent.size();
        const bool closer =
            line.size() > closer_indent && (line[closer_indent] == '}' || line[closer_indent] == ']');
        const std::size_t spaces = closer ? closer_indent : item_indent;
        if (line.size() <= spaces || line[spaces] == ' ' || !all_spaces(line.substr(0, spaces)))
            return refuse();
        std::string_view content = line.substr(spaces);
        const bool comma = content.back() == ',';
        if (comma) content.remove_suffix(1);
        if (content.empty()) return refuse();

        if (closer) {
            const Open closed = open.back();
            if (content.size() != 1 || closed.object != (content == "}") || closed.items == 0 ||
                closed.last_comma)
                return refuse();
            state_->keys.resize(closed.keys_from);
            open.pop_back();
            if (open.empty()) {
                // The table's own end, which must be the text's.
                if (line_end != text.size() || comma) return refuse();
                verdict_ = Verdict::Indented;
                state_ = std::make_unique<State>();
                return true;
            }
            open.back().last_comma = comma;
            if (open.size() == 1) members_.back().end = comma ? line_end - 1 : line_end;
        } else {
            if (!begin_item()) return refuse();
            std::size_t key_length = 0;
            if (open.back().object) {
                if (content[0] != '"') return refuse();
                const auto key_end = written_string(content, 0);
                if (!key_end || content.substr(*key_end, 2) != ": ") return refuse();
                key_length = *key_end;
                if (!state_->new_key(content.substr(0, key_length))) return refuse();
                content.remove_prefix(*key_end + 2);
            }
            bool opens = false;
            if (content == "{" || content == "[") {
                if (comma) return refuse();
                opens = true;
            } else if (content[0] == '"') {
                const auto end = written_string(content, 0);
                if (!end || *end != content.size()) return refuse();
            } else if (content != "{}" && content != "[]" && !written_scalar(content)) {
                return refuse();
            }
            if (open.size() == 1)
                members_.push_back({pos_, comma ? line_end - 1 : line_end, pos_ + spaces, key_length});
            open.back().last_comma = comma;
            if (opens) open.push_back({content == "{", 0, false, state_->keys.size()});
        }
        pos_ = line_end + 1;
    }
    // The text ran out with containers still open.
    if (pos_ >= text.size()) return refuse();
    return false;
}

bool has_indented_layout(std::string_view text) {
    IndentedLayoutScan scan;
    scan.step(text, text.size());
    return scan.indented();
}

std::vector<std::string_view> splice_layer_member(std::string_view text,
                                                  const std::vector<LayerMember>& members,
                                                  const std::string& name, const json::Value& record,
                                                  std::string& replacement) {
    static constexpr std::string_view kOpen = "{\n", kClose = "\n}";
    // The writer's escapes are unique, so a name is in the text exactly when its written form is.
    const std::string key = json::dump_compact(json::Value(name));
    replacement = member_text(name, record);
    std::vector<std::string_view> pieces{kOpen};
    bool placed = false, any = false;
    // Runs of untouched members are copied whole: the text between two neighbours is exactly ",\n".
    std::size_t run_begin = 0, run_end = 0;
    auto flush = [&] {
        if (run_begin == run_end) return;
        if (any) pieces.push_back(kItemBreak);
        pieces.push_back(text.substr(run_begin, run_end - run_begin));
        any = true;
        run_begin = run_end = 0;
    };
    for (const LayerMember& m : members) {
        if (text.substr(m.key_begin, m.key_length) != key) {
            if (run_begin == run_end) run_begin = m.begin;
            run_end = m.end;
            continue;
        }
        flush();
        if (placed) continue;
        if (any) pieces.push_back(kItemBreak);
        pieces.push_back(replacement);
        placed = any = true;
    }
    flush();
    if (!placed) {
        if (any) pieces.push_back(kItemBreak);
        pieces.push_back(replacement);
    }
    pieces.push_back(kClose);
    return pieces;
}

std::string set_layer_member(std::string_view text, std::string_view source_name, const std::string& name,
                             const json::Value& record, const IndentedLayoutScan* scanned) {
    IndentedLayoutScan own;
    if (!scanned || !scanned->done()) {
        own.step(text, text.size());
        scanned = &own;
    }
    if (!scanned->indented()) return whole_way(text, source_name, name, record);
    std::string replacement;
    const std::vector<std::string_view> pieces =
        splice_layer_member(text, scanned->members(), name, record, replacement);
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string out;
    out.reserve(size);
    for (std::string_view piece : pieces) out += piece;
    return out;
}
