#pragma once

#include <string>
#include <utility>
#include <vector>

// What a build wants its user to know: doubtful spots in the sources, and which names came from our
// own tables.
struct BuildReport {
    std::vector<std::string> warnings;
    // Per table file: the [source name, Czech name] rows that named at least one term.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> table_names;

    void warn(std::string line) { warnings.push_back(std::move(line)); }
};
