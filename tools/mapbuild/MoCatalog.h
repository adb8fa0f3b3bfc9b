#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

// A compiled gettext message catalogue (.mo): message id -> translation.
class MoCatalog {
 public:
    // Reads the binary format of either byte order. The header entry (empty id) is left out; for a
    // plural entry the singular id maps to the first form. Throws DataError naming `source_name` and
    // the byte offset of a table or string that lies outside the file.
    static MoCatalog parse(std::string_view bytes, std::string_view source_name);

    // nullptr when the id has no translation (or an empty one).
    const std::string* find(std::string_view id) const;
    std::size_t size() const { return entries_.size(); }

 private:
    std::unordered_map<std::string, std::string> entries_;
};
