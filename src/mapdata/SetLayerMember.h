#pragma once

#include <string>
#include <string_view>

#include "mapdata/JsonValue.h"

// The text of a layer file with the member `name` set to `record`, in the indented layout of
// json::dump_indented: the member keeps its place when the name is there (and any later members of
// that name go, as the loader would let the last one win), and goes at the end otherwise. The result
// is the same text as parsing the whole file, setting the member and writing the whole table again.
//
// A term-creator save rewrites files of some 30 MB. When `text` already has the writer's layout (as
// every file the game or the map builder wrote has), only the one member is written anew and the rest
// is copied as it stands, which takes tens of milliseconds where the whole round trip takes half a
// second. Any other text goes the whole way. Throws DataError (naming `source_name`) when the text is not
// JSON or not an object, and std::invalid_argument when `name` or `record` cannot be written.
std::string set_layer_member(std::string_view text, std::string_view source_name, const std::string& name,
                             const json::Value& record);

// Whether `text` is a JSON object laid out as json::dump_indented lays out one: pure ASCII, one
// member or element per line, four spaces of indentation per level, a container opened at the end of
// a line and closed at the start of one, ": " after names, "," after every item but the last, escapes
// in the writer's own forms, no line break at the end. Numbers are checked for their syntax, not for
// being in the writer's shortest form: a file only the game or the map builder wrote never holds
// another.
bool has_indented_layout(std::string_view text);
