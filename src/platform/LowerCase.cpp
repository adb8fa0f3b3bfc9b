#include "platform/LowerCase.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

constexpr UChar32 kReplacement = 0xFFFD;

void check(UErrorCode err, const char* step) {
    if (U_FAILURE(err))
        throw std::runtime_error(std::string("lower-casing text: ") + step + ": " + u_errorName(err));
}

// Runs an ICU function that reports the needed size on overflow, growing the buffer once.
template <class Char, class Fn>
std::vector<Char> with_buffer(std::size_t guess, Fn fn, const char* step) {
    std::vector<Char> buf(guess + 1);
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = fn(buf.data(), static_cast<int32_t>(buf.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        buf.assign(static_cast<std::size_t>(n) + 1, Char{});
        err = U_ZERO_ERROR;
        n = fn(buf.data(), static_cast<int32_t>(buf.size()), &err);
    }
    check(err, step);
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

}  // namespace

std::string to_lower(std::string_view utf8) {
    // Most names compared are plain ASCII, whose full mapping is the ASCII one; they skip the three
    // conversions.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(utf8);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    const auto length = static_cast<int32_t>(utf8.size());
    std::vector<UChar> utf16 = with_buffer<UChar>(
        utf8.size(),
        [&](UChar* dst, int32_t cap, UErrorCode* err) {
            int32_t n = 0;
            u_strFromUTF8WithSub(dst, cap, &n, utf8.data(), length, kReplacement, nullptr, err);
            return n;
        },
        "decoding UTF-8");
    const auto units = static_cast<int32_t>(utf16.size());
    // The root locale (""): no Turkish or Lithuanian special rules, whatever the user's locale.
    std::vector<UChar> lower = with_buffer<UChar>(
        utf16.size() + utf16.size() / 2,
        [&](UChar* dst, int32_t cap, UErrorCode* err) {
            return u_strToLower(dst, cap, utf16.data(), units, "", err);
        },
        "mapping to lower case");
    const auto lower_units = static_cast<int32_t>(lower.size());
    std::vector<char> out = with_buffer<char>(
        lower.size() * 3,
        [&](char* dst, int32_t cap, UErrorCode* err) {
            int32_t n = 0;
            u_strToUTF8(dst, cap, &n, lower.data(), lower_units, err);
            return n;
        },
        "encoding UTF-8");
    return std::string(out.begin(), out.end());
}
