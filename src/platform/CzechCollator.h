#pragma once

#include <memory>
#include <string_view>

// Orders texts as a Czech dictionary does: "ch" after "h", "č" after "c", case and accents deciding
// only between otherwise equal words. Falls back to byte order where the collation data is missing.
class CzechCollator {
 public:
    CzechCollator();
    ~CzechCollator();
    CzechCollator(const CzechCollator&) = delete;
    CzechCollator& operator=(const CzechCollator&) = delete;

    // Whether `a` comes before `b`. UTF-8; invalid bytes compare as U+FFFD.
    bool less(std::string_view a, std::string_view b) const;

 private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
