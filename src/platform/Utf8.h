#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Code-point counting and cutting of UTF-8 text, for text fields (Backspace, length limits).
//
// Text from outside may be malformed, so "one character" is: a lead byte with as many of the
// continuation bytes it announces as actually follow it, or else one stray byte on its own. On
// valid UTF-8 that is exactly one code point; on any input every byte belongs to one character.

// Number of characters.
std::size_t utf8_length(std::string_view text);

// Removes the last character, whatever its byte length; nothing happens to an empty text.
void utf8_pop_back(std::string& text);

// Keeps the first max_chars characters.
void utf8_truncate(std::string& text, std::size_t max_chars);
