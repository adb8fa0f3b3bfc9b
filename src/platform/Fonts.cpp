/*
 * Caches fonts in two steps, so a second size of a family skips the fontconfig lookup and only
 * opens the file again.
 */
#include "platform/Fonts.h"

Font& Fonts::get(std::string_view family, int point_size) {
    std::pair<std::string, int> key{std::string(family), point_size};
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    auto file = files_.find(family);
    if (file == files_.end()) file = files_.emplace(std::string(family), Font::find_file(family)).first;
    return fonts_.emplace(std::move(key), Font(file->second, point_size)).first->second;
}
