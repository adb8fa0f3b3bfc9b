#include "screens/MenuLoopManager.h"

#include <algorithm>
#include <iostream>

#include "mapdata/LearningSet.h"
#include "platform/Canvas.h"
#include "platform/Files.h"
#include "platform/Surface.h"

namespace {

std::string without_json_suffixes(std::string name) {
    const std::string ext = ".json";
    for (auto pos = name.find(ext); pos != std::string::npos; pos = name.find(ext)) name.erase(pos, ext.size());
    return name;
}

}  // namespace

MenuLoopManager::MenuLoopManager(const ScreenContext& ctx_) : ctx(ctx_), new_b(ctx_) {
    const auto folder = ctx.root.path("maps/learning_sets");
    std::vector<std::string> entries;
    try {
        entries = list_directory(folder);
    } catch (const FileError& e) {
        // Without the folder there is nothing to list; the player can still make a set.
        std::cerr << e.what() << "\n";
    }
    for (const auto& entry : entries) {
        // What a save that was cut short left behind: it may hold a whole set, but it is no set of
        // its own.
        if (is_write_temporary(entry)) continue;
        // A file the menu cannot read as a quiz set is left out rather than ending the game: the
        // other sets are still playable.
        try {
            LearningSet set = read_learning_set(folder / entry);
            maps.emplace_back(ctx, without_json_suffixes(entry), std::move(set.continent), std::move(set.items),
                              button_height);
        } catch (const std::exception& e) {
            std::cerr << "quiz set skipped: " << e.what() << "\n";
        }
    }
}

MenuChoice MenuLoopManager::update(int scroll_value) {
    Surface& screen = ctx.screen;
    Canvas& canvas = ctx.canvas;
    const double H = screen.height();
    const double V = H - new_b.height;
    const double L = static_cast<double>(maps.size()) * button_height;

    double y_offset = 0;
    if (L > V && !maps.empty()) {
        const double S = V / L * V;
        const double max_scroll = V - S;
        // From the bar position before this frame's wheel input: the list follows one frame late.
        y_offset = max_scroll > 0 ? static_cast<double>(static_cast<long long>(scroll_pos / max_scroll * (L - V)))
                                  : 0;
        scroll_pos = std::min(std::max(scroll_pos + scroll_value, 0.0), V - S);
        canvas.fill_rect(screen, {items_width + 5, static_cast<int>(scroll_pos), 20, static_cast<int>(S)},
                         {200, 40, 40});
    } else {
        canvas.outline_rect(screen, {items_width + 5, 0, 20, static_cast<int>(H)}, kWhite, 2);
    }
    canvas.outline_rect(screen, {items_width, 0, 30, static_cast<int>(V)}, kBlack, 4);

    double y = -y_offset;
    for (auto& button : maps) {
        if (!button.draw(y, items_width, V)) {
            active = false;
            return {2, button.item_list};
        }
        y += button_height;
    }
    if (!new_b.draw(items_width)) {
        active = false;
        return {1, {}};
    }
    return {0, {}};
}
