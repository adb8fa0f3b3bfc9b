#pragma once

// Helpers shared by the two readers built on simdjson: the general one (JsonReader) and the typed
// layer-file one (LayerReader). Not meant for use outside mapdata/.

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace json {

// The text without the white space JSON allows around tokens.
std::string_view trim_json_space(std::string_view text);

// A number token read the way Python's json module reads it: a '.', 'e' or 'E' makes it a float,
// otherwise it is an integer, which may exceed int64.
struct NumberToken {
    enum class Kind { Invalid, Int, BigInt, Float, OutOfRange };
    Kind kind = Kind::Invalid;
    std::int64_t int_value = 0;
    double float_value = 0;
};
NumberToken read_number_token(std::string_view token);

// simdjson's error in plain words, without position.
std::string simdjson_error_words(simdjson::error_code error);

// A fault found before any value could be read (simdjson's first pass: UTF-8, raw control characters
// in texts, unclosed texts, empty input), located by a scan of the text when the scan can tell.
struct FirstPassFault {
    std::size_t offset = std::string_view::npos;  // npos: position unknown
    std::string words;
};
FirstPassFault locate_first_pass_fault(simdjson::error_code error, std::string_view text);

// Where brackets and braces fail to pair up (simdjson says only that they do, before reading
// anything): a closer that does not match its opener, or the end of the text with containers still
// open. `words` names the opener concerned with its line and column.
FirstPassFault locate_unbalanced(std::string_view text);

// Whether only white space follows `offset`: an error there means the text stops early.
bool only_space_after(std::string_view text, std::size_t offset);

// Said where a value should start and none does.
inline constexpr std::string_view kNoValue =
    "expected a JSON value (a number, a text in quotation marks, true, false, null, an array or an object)";

// Said when the text stops before the value is complete.
inline constexpr std::string_view kEndsEarly =
    "the text ends before the JSON value is complete (is the file cut short?)";

// A UTF-8 byte-order mark, which some editors put at the start of a file. We skip it: it says
// nothing JSON cares about, and refusing such a file would only puzzle whoever edited it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace json
