/*
 * Supplies the JSON rules that the reader applies beside simdjson: it classifies number tokens,
 * puts error codes into words and finds where a fault lies. read_number_token checks a token
 * against the grammar before std::from_chars converts it, and decimal_magnitude tells overflow
 * from underflow when that conversion fails. The reader calls the two locate_ functions after an
 * error; they scan the text from its start and track whether they are inside a quoted text, where
 * brackets are mere content.
 */
#include "mapdata/JsonSyntax.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "mapdata/DataError.h"
#include "mapdata/Utf8.h"

namespace json {

namespace {

// JSON's four white-space characters only; std::isspace would also accept a vertical tab or form
// feed.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Matches -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? and says whether a fraction or exponent
// was present.
bool match_number(std::string_view t, bool& is_float) {
    std::size_t i = 0;
    is_float = false;
    if (i < t.size() && t[i] == '-') ++i;
    if (i >= t.size()) return false;
    // No further digit is taken after a leading 0, so 01 stops at i = 1 and fails the length check
    // at the end.
    if (t[i] == '0') {
        ++i;
    } else if (is_digit(t[i])) {
        while (i < t.size() && is_digit(t[i])) ++i;
    } else {
        return false;
    }
    if (i < t.size() && t[i] == '.') {
        is_float = true;
        ++i;
        if (i >= t.size() || !is_digit(t[i])) return false;
        while (i < t.size() && is_digit(t[i])) ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        is_float = true;
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (i >= t.size() || !is_digit(t[i])) return false;
        while (i < t.size() && is_digit(t[i])) ++i;
    }
    return i == t.size();
}

// Decimal magnitude of a well-formed float token: positive when its value is at least 1, so an
// out-of-range result is an overflow; otherwise an underflow.
long long decimal_magnitude(std::string_view t) {
    std::size_t i = t.starts_with('-') ? 1 : 0;
    // Counts integer digits from the first nonzero one, or zeros after the point as negative, then
    // adds the exponent: 1e400 gives 1 + 400 = 401, and 0.001e-400 gives -2 - 400 = -402.
    long long magnitude = 0;
    bool seen_nonzero = false;
    for (; i < t.size() && is_digit(t[i]); ++i) {
        if (t[i] != '0') seen_nonzero = true;
        if (seen_nonzero) ++magnitude;
    }
    if (i < t.size() && t[i] == '.') {
        // Once a nonzero digit has been seen, the fraction no longer changes the magnitude: 12.05
        // stays at 2.
        for (++i; i < t.size() && is_digit(t[i]) && !seen_nonzero; ++i) {
            if (t[i] != '0')
                seen_nonzero = true;
            else
                --magnitude;
        }
        while (i < t.size() && is_digit(t[i])) ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negative = false;
        // The test also steps past the sign, whether it is plus or minus.
        if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
        long long exponent = 0;
        for (; i < t.size(); ++i) {
            // Clamped: an exponent of a million digits must not overflow the sum.
            exponent = std::min<long long>(exponent * 10 + (t[i] - '0'), 1'000'000'000);
        }
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

}  // namespace

// The result views the same buffer, so the reader can still work out the token's offset from its
// pointer.
std::string_view trim_json_space(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// An offset at or past the end counts as followed by space only.
bool only_space_after(std::string_view text, std::size_t offset) {
    for (std::size_t i = offset; i < text.size(); ++i)
        if (!is_space(text[i])) return false;
    return true;
}

NumberToken read_number_token(std::string_view token) {
    NumberToken out;
    bool is_float = false;
    // The grammar comes first because std::from_chars accepts forms that JSON forbids, such as 01
    // or inf, and may stop before the end of the token.
    if (!match_number(token, is_float)) return out;
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (!is_float) {
        // With the grammar matched, the error left is a value out of range: 9223372036854775808,
        // one past the int64 maximum, becomes a BigInt.
        auto [end, ec] = std::from_chars(first, last, out.int_value);
        out.kind = ec == std::errc() ? NumberToken::Kind::Int : NumberToken::Kind::BigInt;
        return out;
    }
    auto [end, ec] = std::from_chars(first, last, out.float_value);
    if (ec == std::errc()) {
        out.kind = NumberToken::Kind::Float;
    } else if (decimal_magnitude(token) > 0) {
        // Python would read this as infinity, which JSON cannot hold and the writer could not give back.
        out.kind = NumberToken::Kind::OutOfRange;
    } else {
        // Too small for a double: it reads as zero of its sign, as everywhere else.
        out.kind = NumberToken::Kind::Float;
        // std::from_chars leaves its output untouched when the value is out of range, so the zero
        // has to be set here. For -1e-400 the magnitude is 1 - 400 = -399, which gives -0.0.
        out.float_value = token.starts_with('-') ? -0.0 : 0.0;
    }
    return out;
}

// The words follow a source name and often a position, so they start in lower case and have no
// full stop. Codes without a case fall back to simdjson's own message.
std::string simdjson_error_words(simdjson::error_code error) {
    using namespace simdjson;
    switch (error) {
        case TAPE_ERROR:
            return "the structure is broken here: a comma, colon, quotation mark, brace or bracket is "
                   "missing or out of place";
        case INCOMPLETE_ARRAY_OR_OBJECT:
            return "an array or object is not closed";
        case DEPTH_ERROR:
            return "arrays and objects are nested too deeply";
        case STRING_ERROR:
            return "a text holds an invalid escape (a \\u escape must name a character; a lone surrogate "
                   "half does not)";
        case UNESCAPED_CHARS:
            return "a text holds a raw control character (such as a tab or a line break); write it as an "
                   "escape like \\t or \\n";
        case UNCLOSED_STRING:
            return "a text opened with a quotation mark is never closed";
        case UTF8_ERROR:
            return "the text is not valid UTF-8";
        case EMPTY:
            return "there is no JSON value: the text is empty or only white space";
        case NUMBER_ERROR:
            return "not a valid number";
        case T_ATOM_ERROR:
        case F_ATOM_ERROR:
            return "not a valid literal (expected true or false)";
        case N_ATOM_ERROR:
            return "not a valid literal (expected null)";
        case TRAILING_CONTENT:
            return "unexpected text after the end of the JSON value";
        case CAPACITY:
            return "the text is too large to parse";
        case MEMALLOC:
            return "out of memory while parsing";
        default:
            return std::string("cannot parse: ") + error_message(error);
    }
}

FirstPassFault locate_first_pass_fault(simdjson::error_code error, std::string_view text) {
    FirstPassFault fault{std::string_view::npos, simdjson_error_words(error)};
    // Other codes, such as EMPTY or CAPACITY, have no single spot to look for and return with the
    // offset still npos.
    if (error != simdjson::UTF8_ERROR && error != simdjson::UNESCAPED_CHARS &&
        error != simdjson::UNCLOSED_STRING)
        return fault;
    // The scan looks for all three faults whatever the code was, and the first one in the text
    // wins, so the words are set again to match what was found.
    bool in_text = false;
    std::size_t text_start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // decode_utf8 advances its argument; a copy keeps i on the character's first byte,
            // which is the place to report.
            std::size_t next = i;
            if (decode_utf8(text, next) == kInvalidUtf8) {
                fault.offset = i;
                fault.words = simdjson_error_words(simdjson::UTF8_ERROR);
                return fault;
            }
            i = next;
            continue;
        }
        if (in_text) {
            if (c == '\\') {
                // The escaped character is looked at by the second pass; skip it unless it starts a
                // multi-byte character, which must still be checked as UTF-8.
                ++i;
                // An escaped quotation mark must not end the text, so it is stepped over here. The
                // bounds check covers a backslash as the last byte.
                if (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
                continue;
            }
            if (c == '"') {
                in_text = false;
            } else if (c < 0x20) {
                fault.offset = i;
                fault.words = simdjson_error_words(simdjson::UNESCAPED_CHARS);
                return fault;
            }
        } else if (c == '"') {
            in_text = true;
            text_start = i;
        }
        ++i;
    }
    // Reported at the opening quotation mark, since the missing one has no place of its own: {"a:
    // 1} gives offset 1.
    if (in_text) {
        fault.offset = text_start;
        fault.words = simdjson_error_words(simdjson::UNCLOSED_STRING);
    }
    return fault;
}

FirstPassFault locate_unbalanced(std::string_view text) {
    auto container = [&](std::size_t opener) {
        return std::string(text[opener] == '{' ? "the object" : "the array") + " opened at " +
               describe_position(text, opener);
    };
    // Offsets of the openers still waiting for their closer, innermost last. In [1, {"a": 2] the
    // stack is 0, 4 when the ] at offset 11 arrives, so the fault is at 11 and names the object
    // opened at 4.
    std::vector<std::size_t> open;
    bool in_text = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A bracket inside a text opens or closes nothing, and a backslash takes the next
        // character along so that an escaped quotation mark does not end the text.
        if (in_text) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_text = false;
            continue;
        }
        if (c == '"') {
            in_text = true;
        } else if (c == '[' || c == '{') {
            open.push_back(i);
        } else if (c == ']' || c == '}') {
            // This check must precede open.back(), which is undefined on an empty vector.
            if (open.empty()) return {i, std::string("a closing '") + c + "' with nothing open to close"};
            char expected = text[open.back()] == '[' ? ']' : '}';
            if (c != expected)
                return {i, std::string("a closing '") + c + "' where " + container(open.back()) + " needs '" +
                               expected + "'"};
            open.pop_back();
        }
    }
    // The innermost open container is named, as it is the one that has to close next.
    if (!open.empty())
        return {text.size(),
                "the text ends while " + container(open.back()) + " is still open (is the file cut short?)"};
    // The brackets pair up, so npos tells the caller that there is no position to give.
    return {std::string_view::npos, simdjson_error_words(simdjson::INCOMPLETE_ARRAY_OR_OBJECT)};
}

}  // namespace json
