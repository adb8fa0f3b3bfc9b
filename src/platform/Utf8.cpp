#include "platform/Utf8.h"

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Bytes a character starting with this byte announces: 1 for ASCII and for bytes that cannot start
// a sequence (stray continuation bytes, 0xF8..0xFF).
std::size_t announced_length(unsigned char b) {
    if (b >= 0xC0 && b < 0xE0) return 2;
    if (b >= 0xE0 && b < 0xF0) return 3;
    if (b >= 0xF0 && b < 0xF8) return 4;
    return 1;
}

// Byte index of the character after the one starting at i.
std::size_t next_char(std::string_view s, std::size_t i) {
    const std::size_t want = announced_length(static_cast<unsigned char>(s[i]));
    std::size_t j = i + 1;
    while (j < s.size() && j - i < want && is_continuation(static_cast<unsigned char>(s[j]))) ++j;
    return j;
}

}  // namespace

std::size_t utf8_length(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i = next_char(text, i)) ++n;
    return n;
}

void utf8_pop_back(std::string& text) {
    if (text.empty()) return;
    const std::size_t end = text.size();
    // The last character starts at the nearest lead byte within reach, if its announced length
    // takes in every continuation byte up to the end; otherwise the last byte is a stray one.
    std::size_t start = end - 1;
    for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
        const auto b = static_cast<unsigned char>(text[end - back]);
        if (is_continuation(b)) continue;
        if (b >= 0xC0 && announced_length(b) >= back) start = end - back;
        break;
    }
    text.erase(start);
}

void utf8_truncate(std::string& text, std::size_t max_chars) {
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < max_chars; ++n) i = next_char(text, i);
    text.erase(i);
}
