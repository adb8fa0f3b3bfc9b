#pragma once

#include <string>
#include <string_view>
#include <vector>

class Font;

// The text in lines at most `width` pixels wide in `font`, broken between words; a word wider than
// a line is broken between its characters (UTF-8 sequences stay whole).
std::vector<std::string> wrap(const Font& font, std::string_view text, double width);
