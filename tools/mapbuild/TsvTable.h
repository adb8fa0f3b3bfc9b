#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One of our hand-written tables in data/: UTF-8 text, one row a line, fields separated by tabs.
// Empty lines and lines starting with '#' are comments.
struct TsvTable {
    struct Row {
        std::size_t line = 0;  // 1-based, for messages
        std::vector<std::string> fields;
    };
    std::string source;  // the file name, for messages
    std::vector<Row> rows;

    // Throws DataError naming the file and line of a row whose field count is outside
    // [min_fields, max_fields], that has an empty first field, or that is not valid UTF-8.
    static TsvTable parse(std::string_view text, std::string source_name, std::size_t min_fields,
                          std::size_t max_fields);

    // "<source>: line <n>: <what>", for faults found while interpreting a row.
    std::string where(const Row& row, std::string_view what) const;
};
