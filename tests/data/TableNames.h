#pragma once

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "platform/Files.h"

// The Czech names a table of ours in data/ gives (its second column), "-" rows left out: the terms the
// map builder made from that table's rows.
inline std::set<std::string> czech_names_of_table(const std::string& file) {
    std::set<std::string> names;
    const std::filesystem::path path = std::filesystem::path(GG_SOURCE_DIR) / "data" / file;
    if (!std::filesystem::is_regular_file(path)) return names;
    std::istringstream rows(read_file(path));
    for (std::string line; std::getline(rows, line);) {
        if (line.empty() || line.starts_with('#')) continue;
        std::istringstream fields(line);
        std::string source, czech;
        std::getline(fields, source, '\t');
        std::getline(fields, czech, '\t');
        if (!czech.empty() && czech != "-") names.insert(czech);
    }
    return names;
}
