/*
 * Answers which Czech name replaces a source name, with optional regions to tell apart places that
 * share one. Rows stay in table order, and an index by source name refers to them by position. A
 * successful lookup marks its row, and both reports read those marks, so they are complete only
 * after the last lookup.
 */
#include "ExonymTable.h"

#include <sstream>

#include "mapdata/DataError.h"

ExonymTable::ExonymTable(const TsvTable& table) {
    for (const TsvTable::Row& r : table.rows) {
        Row row;
        row.source = r.fields.at(0);
        if (r.fields.size() < 2 || r.fields[1].empty())
            throw DataError(
                table.where(r, "expected: source name <tab> Czech name [<tab> west south east north]"));
        row.czech = r.fields[1];
        if (r.fields.size() >= 3) {
            std::istringstream in(r.fields[2]);
            Box b;
            if (!(in >> b.min_x >> b.min_y >> b.max_x >> b.max_y) || b.min_x > b.max_x || b.min_y > b.max_y)
                throw DataError(table.where(r, "the region must be four numbers: west south east north"));
            row.region = b;
        }
        // One row without a region is allowed per source name, as the fallback; rows with regions
        // may overlap.
        for (std::size_t i : by_source_[row.source]) {
            if (!rows_[i].region && !row.region)
                throw DataError(table.where(r, "\"" + row.source + "\" has a second row without a region"));
        }
        by_source_[row.source].push_back(rows_.size());
        rows_.push_back(std::move(row));
    }
}

std::optional<ExonymTable::Result> ExonymTable::lookup(std::string_view source_name, Point centre) {
    auto it = by_source_.find(std::string(source_name));
    if (it == by_source_.end()) return std::nullopt;
    Row* chosen = nullptr;
    for (std::size_t i : it->second) {
        Row& row = rows_[i];
        // The first region holding the centre wins and ends the search, even over a fallback
        // chosen earlier. With a plain row and one for 0 0 10 10, centre (5, 5) takes the second
        // and (20, 5) the plain one.
        if (row.region ? row.region->contains(centre) : chosen == nullptr) chosen = &row;
        if (row.region && row.region->contains(centre)) break;
    }
    if (!chosen) return std::nullopt;
    chosen->used = true;
    Result result;
    result.drop = chosen->czech == "-";
    if (!result.drop) result.name = chosen->czech;
    return result;
}

std::vector<std::pair<std::string, std::string>> ExonymTable::used() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Row& row : rows_)
        if (row.used && row.czech != "-" && row.czech != row.source) out.emplace_back(row.source, row.czech);
    return out;
}

std::vector<std::string> ExonymTable::unused() const {
    std::vector<std::string> out;
    // A row also counts as unused when names were looked up but its region never held the centre.
    for (const Row& row : rows_)
        if (!row.used) out.push_back(row.source);
    return out;
}
