/*
 * Decodes UTF-8 one character at a time and scans whole texts with the same decoder, so both apply
 * the same rules.
 */
#include "mapdata/Utf8.h"

// Needs i < text.size(), since the first byte is read unchecked.
char32_t decode_utf8(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length;
    char32_t cp;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return kInvalidUtf8;
    }
    // Checked before any continuation byte is read, so a character cut off at the end is reported
    // as malformed.
    if (i + length > text.size()) return kInvalidUtf8;
    for (int k = 1; k < length; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return kInvalidUtf8;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum catches overlong forms: E0 9F BF decodes to 0x7FF, below the 0x800 a three-byte
    // form must reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalidUtf8;
    i += length;
    return cp;
}

std::size_t find_invalid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        if (decode_utf8(text, i) == kInvalidUtf8) return i;
    }
    return std::string_view::npos;
}
