#pragma once

#include <string>
#include <string_view>

// The full Unicode lower-case mapping of UTF-8 text, independent of any language ("PRAHA" -> "praha",
// "İ" -> "i̇", which may change the length). Used for case-insensitive comparison and search. Bytes
// that are not valid UTF-8 become U+FFFD.
std::string to_lower(std::string_view utf8);
