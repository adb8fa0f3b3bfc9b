#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Box.h"
#include "TsvTable.h"

// Our table of Czech names for features whose sources name them otherwise (rivers, lakes, cities).
// A row is [source name, Czech name] or [source name, Czech name, "west south east north"]; with a
// box, the row applies only to features whose centre lies in it, so one source name can become
// different Czech names in different places. The Czech name "-" leaves such features out.
class ExonymTable {
 public:
    // Throws DataError naming the file and line of a malformed row.
    explicit ExonymTable(const TsvTable& table);
    ExonymTable() = default;

    struct Result {
        bool drop = false;
        std::string name;  // the Czech name when the table has one
    };
    // Rows with a box containing `centre` win over a row without a box; nothing when no row applies.
    std::optional<Result> lookup(std::string_view source_name, Point centre);

    // Every [source name, Czech name] pair that lookup has returned so far, in table order; rows that
    // keep the source name (to stop a worse name from elsewhere) are not translations and left out.
    std::vector<std::pair<std::string, std::string>> used() const;
    // Rows that lookup never returned: a sign of a typo or of a source that changed.
    std::vector<std::string> unused() const;

 private:
    struct Row {
        std::string source;
        std::string czech;
        std::optional<Box> region;
        bool used = false;
    };
    std::vector<Row> rows_;
    std::unordered_map<std::string, std::vector<std::size_t>> by_source_;
};
