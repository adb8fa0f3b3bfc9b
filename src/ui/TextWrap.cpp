/*
 * Greedy line breaking: each space-separated word joins the current line while the measured width
 * allows, otherwise it starts a new line and is laid out character by character. Empty text gives
 * no lines.
 */
#include "ui/TextWrap.h"

#include <algorithm>

#include "platform/Font.h"

std::vector<std::string> wrap(const Font& font, std::string_view text, double width) {
    std::vector<std::string> lines;
    std::string line;
    auto fits = [&](const std::string& candidate) { return font.size(candidate).width <= width; };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word(text.substr(at, end - at));
        // Without a further space, end is text.size(), so at passes the end and the loop stops.
        at = end + 1;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
        for (const char* c = word.data(); c < word.data() + word.size();) {
            std::size_t n = 1;
            while (c + n < word.data() + word.size() && (static_cast<unsigned char>(c[n]) & 0xC0) == 0x80)
                ++n;
            const std::string piece(c, n);
            // An empty line takes its first piece unmeasured, so even a width below one character
            // makes progress.
            if (!line.empty() && !fits(line + piece)) {
                lines.push_back(std::move(line));
                line.clear();
            }
            line += piece;
            c += n;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}
