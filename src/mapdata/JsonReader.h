#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "mapdata/JsonValue.h"
#include "platform/Files.h"

namespace json {

// Deepest nesting of arrays and objects we accept. Our files nest five levels; the limit keeps a
// broken or hostile file from exhausting the stack of the recursive reader.
inline constexpr std::size_t kMaxDepth = 1024;

// Reads one JSON text into a Value, keeping member order and the integer / float distinction as
// written. A member name given twice in one object (at any depth) is read as Python's json module
// reads it: one member, in the first one's place, with the later value. `source_name` (usually the
// file path) goes into error messages.
// Throws DataError naming the source, the line, column and byte, and the fault. Rejected where
// Python's json module would be lenient: NaN and Infinity, numbers beyond the double range (1e400),
// lone surrogate escapes, nesting deeper than kMaxDepth. A leading UTF-8 byte-order mark is skipped.
Value parse(std::string_view text, std::string_view source_name);

// Reads and parses a whole file; errors name the file. A file that is not a regular one, or holds more
// than `max_bytes` bytes, is refused unread (read_file). Throws FileError or DataError.
Value load_file(const std::filesystem::path& file, std::size_t max_bytes = kMaxReadBytes);

}  // namespace json
