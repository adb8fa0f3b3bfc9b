/*
 * Parses a JSON text and hands the entries of one named top-level list to a callback, in file
 * order.
 */
#include "IsoCodes.h"

#include "mapdata/DataError.h"

void for_each_iso_entry(std::string_view json, std::string_view source_name, const char* list,
                        const std::function<void(simdjson::dom::element)>& entry) {
    // Owns the memory behind every element, so `entry` must copy whatever it wants to keep after
    // the call.
    simdjson::dom::parser parser;
    simdjson::padded_string padded(json);
    simdjson::dom::element root;
    if (auto error = parser.parse(padded).get(root))
        throw DataError(std::string(source_name) + ": not JSON: " + simdjson::error_message(error));
    simdjson::dom::array entries;
    if (root[list].get_array().get(entries))
        throw DataError(std::string(source_name) + ": no \"" + list + "\" list");
    for (simdjson::dom::element e : entries) entry(e);
}
