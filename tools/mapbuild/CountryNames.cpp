/*
 * Builds lookup tables from the ISO entries, their translations and our own rows, then resolves
 * outline units against them. A rule is consulted before the ISO name of the same code, and a
 * merge repeats that lookup with its target. The outline's own name gets a chance only when the
 * code settles nothing. Units that no step settles are collected for the caller.
 */
#include "CountryNames.h"

#include <simdjson.h>

#include "IsoCodes.h"
#include "mapdata/DataError.h"

CountryNames::CountryNames(std::string_view iso_json, std::string_view iso_json_name, const MoCatalog& iso_cs,
                           const TsvTable& table) {
    auto fail = [&](const std::string& what) { throw DataError(std::string(iso_json_name) + ": " + what); };
    for_each_iso_entry(iso_json, iso_json_name, "3166-1", [&](simdjson::dom::element e) {
        std::string_view numeric, alpha2, name, common;
        if (e["numeric"].get(numeric) || e["alpha_2"].get(alpha2) || e["name"].get(name))
            fail("an entry lacks numeric, alpha_2 or name");
        // The common name is the short one ("Bolívie" rather than "Mnohonárodní stát Bolívie").
        std::string chosen(name);
        // simdjson's get returns an error code, so a missing common_name leaves the full name in
        // place.
        if (!e["common_name"].get(common)) chosen = std::string(common);
        const std::string* czech = iso_cs.find(chosen);
        // Falls back to the full name's translation; with neither, the chosen name stays
        // untranslated.
        if (!czech) czech = iso_cs.find(name);
        iso_names_[std::string(numeric)] = czech ? *czech : chosen;
        alpha2_to_numeric_[std::string(alpha2)] = std::string(numeric);
    });

    for (const TsvTable::Row& row : table.rows) {
        if (row.fields.size() != 2)
            throw DataError(table.where(row, "expected: code or name <tab> Czech name"));
        const std::string& key = row.fields[0];
        const std::string& value = row.fields[1];
        Rule rule;
        if (value == "-") {
            rule.kind = Rule::Kind::Drop;
        } else if (value.starts_with("=")) {
            rule.kind = Rule::Kind::Merge;
            // "=203" is stored as a merge into "203".
            rule.value = value.substr(1);
        } else {
            rule.value = value;
            table_names_.emplace_back(key, value);
        }
        if (!rules_.emplace(key, rule).second)
            throw DataError(table.where(row, "\"" + key + "\" is listed twice"));
    }
}

std::optional<std::string> CountryNames::name_for_code(const std::string& code, int depth) const {
    // A lookup from depth 0 can follow four merges; a fifth reaches depth 5 and yields nothing
    // instead of recursing forever.
    if (depth > 4) return std::nullopt;  // a merge chain that loops
    if (auto it = rules_.find(code); it != rules_.end()) {
        switch (it->second.kind) {
            case Rule::Kind::Drop:
                return std::nullopt;
            case Rule::Kind::Merge:
                return name_for_code(it->second.value, depth + 1);
            case Rule::Kind::Name:
                return it->second.value;
        }
    }
    if (auto it = iso_names_.find(code); it != iso_names_.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> CountryNames::name_for(const TopoFeature& unit) {
    if (unit.id) {
        if (auto name = name_for_code(*unit.id, 0)) return name;
        // A rule for the code that gave no name, such as a drop or a merge into an unknown code,
        // is final: the unit is neither retried by outline name nor listed as unnamed.
        if (rules_.contains(*unit.id)) return std::nullopt;
    }
    if (auto it = rules_.find(unit.name); it != rules_.end()) {
        if (it->second.kind == Rule::Kind::Drop) return std::nullopt;
        // Starts at 1 because this merge is already one step of the chain.
        if (it->second.kind == Rule::Kind::Merge) return name_for_code(it->second.value, 1);
        return it->second.value;
    }
    unnamed_.push_back(unit.name + (unit.id ? " (" + *unit.id + ")" : ""));
    return std::nullopt;
}

std::optional<std::string> CountryNames::name_for_alpha2(std::string_view alpha2) const {
    auto it = alpha2_to_numeric_.find(std::string(alpha2));
    if (it == alpha2_to_numeric_.end()) return std::nullopt;
    return name_for_code(it->second, 0);
}
