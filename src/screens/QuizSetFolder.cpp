#include "screens/QuizSetFolder.h"

#include <iostream>

#include "platform/Files.h"

namespace {

std::string without_json_suffixes(std::string name) {
    const std::string ext = ".json";
    for (auto pos = name.find(ext); pos != std::string::npos; pos = name.find(ext))
        name.erase(pos, ext.size());
    return name;
}

}  // namespace

std::vector<NamedQuizSet> read_quiz_set_folder(const ResourceRoot& root) {
    const auto folder = root.path("maps/learning_sets");
    std::vector<std::string> entries;
    try {
        entries = list_directory(folder);
    } catch (const FileError& e) {
        // Without the folder there is nothing to list; the player can still make a set.
        std::cerr << e.what() << "\n";
    }
    std::vector<NamedQuizSet> sets;
    for (const auto& entry : entries) {
        // What a save that was cut short left behind: it may hold a whole set, but it is no set of
        // its own.
        if (is_write_temporary(entry)) continue;
        // A file that cannot be read as a quiz set is left out rather than ending the game: the
        // other sets are still playable.
        try {
            sets.push_back({without_json_suffixes(entry), read_learning_set(folder / entry)});
        } catch (const std::exception& e) {
            std::cerr << "quiz set skipped: " << e.what() << "\n";
        }
    }
    return sets;
}
