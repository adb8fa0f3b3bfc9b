#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Font.h"

// The fonts of a run, opened once per (family, size) on first use. References it hands out stay
// valid as long as the cache lives.
class Fonts {
 public:
    // Throws std::runtime_error when the family matches no font or its file cannot be opened.
    Font& get(std::string_view family, int point_size);

 private:
    std::map<std::string, std::filesystem::path, std::less<>> files_;  // family -> font file
    std::map<std::pair<std::string, int>, Font> fonts_;
};
