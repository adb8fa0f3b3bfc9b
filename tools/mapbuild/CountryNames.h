#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "MoCatalog.h"
#include "TopoJson.h"
#include "TsvTable.h"

// Czech names for the units of the country outlines. A unit with an ISO 3166-1 code is named from
// iso-codes (the Czech translation of its common name, else of its name) unless our table says
// otherwise; a unit without a code is named by the table alone. The table may also merge a unit into
// a country ("=<code>") or leave it out ("-").
class CountryNames {
 public:
    // `iso_json`: iso-codes' iso_3166-1.json; `iso_cs`: its Czech catalogue; `table`: rows of
    // [code or outline name, Czech name | "=<code>" | "-"]. Throws DataError on a malformed source.
    CountryNames(std::string_view iso_json, std::string_view iso_json_name, const MoCatalog& iso_cs,
                 const TsvTable& table);

    // The term a unit of the outlines belongs to; nothing when it is left out. Units the table does
    // not know and iso-codes cannot name are left out and listed in `unnamed`.
    std::optional<std::string> name_for(const TopoFeature& unit);
    // The country of an ISO 3166-1 alpha-2 code, as name_for would call it; nothing when unknown.
    std::optional<std::string> name_for_alpha2(std::string_view alpha2) const;

    // Rows of the table that replaced or supplied a name: [key, Czech name].
    const std::vector<std::pair<std::string, std::string>>& table_names() const { return table_names_; }
    const std::vector<std::string>& unnamed() const { return unnamed_; }

 private:
    struct Rule {
        enum class Kind { Name, Merge, Drop } kind = Kind::Name;
        std::string value;  // the name, or the code merged into
    };
    std::optional<std::string> name_for_code(const std::string& code, int depth) const;

    std::unordered_map<std::string, std::string> iso_names_;  // numeric code -> Czech name
    std::unordered_map<std::string, std::string> alpha2_to_numeric_;
    std::unordered_map<std::string, Rule> rules_;  // code or outline name -> rule
    std::vector<std::pair<std::string, std::string>> table_names_;
    std::vector<std::string> unnamed_;
};
