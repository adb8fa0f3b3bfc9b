/*
 * Draws the scrollable column of quiz-set buttons and the new-quiz button, and reports which one
 * was chosen. The constructor makes one button per set read from the folder. Each update works out
 * the list's shift from scroll_pos, then draws the buttons; the first draw to return false clears
 * active and ends the frame.
 */
#include "screens/MenuLoopManager.h"

#include <algorithm>

#include "platform/Canvas.h"
#include "platform/Surface.h"
#include "screens/QuizSetFolder.h"

MenuLoopManager::MenuLoopManager(const ScreenContext& ctx_) : ctx(ctx_), new_b(ctx_) {
    for (NamedQuizSet& entry : read_quiz_set_folder(ctx.root))
        maps.emplace_back(ctx, std::move(entry.name), std::move(entry.set.continent), std::move(entry.set.items),
                          button_height);
}

MenuChoice MenuLoopManager::update(int scroll_value) {
    Surface& screen = ctx.screen;
    Canvas& canvas = ctx.canvas;
    const double H = screen.height();
    const double V = H - new_b.height;
    const double L = static_cast<double>(maps.size()) * button_height;

    double y_offset = 0;
    if (L > V && !maps.empty()) {
        // Bar length and travel scale with the visible share: V = 900 and L = 1800 give S = 450
        // and max_scroll = 450, so scroll_pos 225 shifts the list by 450.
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
            return {MenuChoice::kQuizSet, button.item_list};
        }
        y += button_height;
    }
    // Reached only when no set button returned a choice.
    if (!new_b.draw(items_width)) {
        active = false;
        return {MenuChoice::kNewQuiz, {}};
    }
    return {MenuChoice::kNothing, {}};
}
