#pragma once

#include <string>

#include "mapdata/JsonValue.h"

namespace json {

// The two layouts of the files we write, byte for byte what Python's json.dumps gives, so files
// rewritten by the game differ from the shipped ones only where the data changed. Output is pure
// ASCII: every other character as a lowercase \uXXXX escape (a surrogate pair beyond U+FFFF).
// Floats take the shortest form that reads back to the same double, laid out as Python's repr does
// (2.0, 0.1, 1e-05, 1e+16). Throws std::invalid_argument for a non-finite float (JSON has no way to
// write it) and for a text that is not valid UTF-8.

// json.dumps(value, indent=4): one member or element per line, 4 spaces per level, "," at line ends,
// "{}" and "[]" for empty containers, no line break at the end.
std::string dump_indented(const Value& value);

// json.dumps(value): one line, ", " between items and ": " after names.
std::string dump_compact(const Value& value);

// A double as Python's repr writes it.
std::string format_float(double value);

}  // namespace json
