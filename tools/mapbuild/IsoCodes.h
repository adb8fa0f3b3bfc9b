#pragma once

#include <simdjson.h>

#include <functional>
#include <string>
#include <string_view>

// Calls `entry` for each entry of the list `list` ("3166-1", "3166-2") in one of Debian's iso-codes
// JSON files. Throws DataError naming `source_name` for a file that is not JSON or lacks the list.
void for_each_iso_entry(std::string_view json, std::string_view source_name, const char* list,
                        const std::function<void(simdjson::dom::element)>& entry);
