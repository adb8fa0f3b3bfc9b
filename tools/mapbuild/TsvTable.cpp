/*
 * Splits the text of a table into rows of string fields, checking the encoding of the whole text
 * first and the shape of each row as it is read. The first bad row throws, so a returned table
 * holds only rows that passed.
 */
#include "TsvTable.h"

#include "mapdata/DataError.h"
#include "mapdata/Utf8.h"

TsvTable TsvTable::parse(std::string_view text, std::string source_name, std::size_t min_fields,
                         std::size_t max_fields) {
    TsvTable table;
    table.source = std::move(source_name);
    if (std::size_t bad = find_invalid_utf8(text); bad != std::string_view::npos)
        throw data_error_at(table.source, text, bad, "not valid UTF-8");
    std::size_t line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline runs to the end of the text.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before comments and empty lines are skipped, so messages give the line an editor
        // shows.
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        Row row;
        row.line = line_number;
        std::size_t start = 0;
        // n tabs give n + 1 fields; an empty one between two tabs is kept.
        while (true) {
            std::size_t tab = line.find('\t', start);
            row.fields.emplace_back(
                line.substr(start, tab == std::string_view::npos ? line.size() - start : tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        // A trailing tab is an editor's slip, not an extra empty column.
        while (row.fields.size() > min_fields && row.fields.back().empty()) row.fields.pop_back();
        // With a minimum of 2, a row of "a" and three tabs has shrunk from 4 fields to 2 by now.
        if (row.fields.size() < min_fields || row.fields.size() > max_fields)
            throw DataError(table.where(
                row, "expected " + std::to_string(min_fields) + " to " + std::to_string(max_fields) +
                         " tab-separated fields, found " + std::to_string(row.fields.size())));
        if (row.fields.front().empty()) throw DataError(table.where(row, "the first field is empty"));
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::string TsvTable::where(const Row& row, std::string_view what) const {
    return source + ": line " + std::to_string(row.line) + ": " + std::string(what);
}
