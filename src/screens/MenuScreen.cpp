/*
 * Adds a practice button to the quiz-set menu. Each update() runs the base menu first and goes on
 * to the button only when the base reports no choice. Both label colours are rendered once in the
 * constructor, and a frame just picks one of them.
 */
#include "screens/MenuScreen.h"

#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"

namespace {
constexpr std::string_view kLabel = "Procvičování";
constexpr Color kHover{200, 40, 40};
}  // namespace

MenuScreen::MenuScreen(const ScreenContext& ctx_)
    : MenuLoopManager(ctx_),
      label_black_(ctx_.fonts.get("monospace", 20).render(kLabel, kBlack)),
      label_white_(ctx_.fonts.get("monospace", 20).render(kLabel, kWhite)) {}

MenuChoice MenuScreen::update(int scroll_value) {
    MenuChoice choice = MenuLoopManager::update(scroll_value);
    // A choice made in the base menu ends the frame here, so one press cannot act twice; the
    // practice button is neither drawn nor armed in that frame.
    if (choice.code != MenuChoice::kNothing) return choice;

    // The menu widgets' own look: white at rest, red with a white label under the pointer, a 2-pixel
    // black outline.
    const InputState& in = ctx.input;
    Canvas& canvas = ctx.canvas;
    const bool hovered = practice_rect.contains(in.mouse_x, in.mouse_y);
    canvas.fill_rect(ctx.screen, practice_rect, hovered ? kHover : kWhite);
    const Surface& label = hovered ? label_white_ : label_black_;
    canvas.blit(ctx.screen, label, practice_rect.x + (practice_rect.w - label.width()) / 2,
                practice_rect.y + (practice_rect.h - label.height()) / 2);
    canvas.outline_rect(ctx.screen, practice_rect, kBlack, 2);
    if (!in.left) armed_ = true;
    if (hovered && in.left && armed_) {
        active = false;
        return {MenuChoice::kPractice, {}};
    }
    return choice;
}
