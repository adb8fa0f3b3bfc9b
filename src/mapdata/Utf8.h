#pragma once

#include <cstddef>
#include <string_view>

// Strict UTF-8 as JSON requires: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
inline constexpr char32_t kInvalidUtf8 = 0xFFFFFFFF;

// Decodes the character starting at text[i] and moves i past it. On a malformed sequence returns
// kInvalidUtf8 and leaves i where it was.
char32_t decode_utf8(std::string_view text, std::size_t& i);

// Offset of the first byte that does not start a well-formed character; npos when all is well.
std::size_t find_invalid_utf8(std::string_view text);
