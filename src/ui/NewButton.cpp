/*
 * Keeps the button on the window's bottom edge by recomputing its position on each draw, and picks
 * the fill and label colour by hover.
 */
#include "ui/NewButton.h"

#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "screens/ScreenContext.h"

NewButton::NewButton(const ScreenContext& ctx)
    : font(ctx.fonts.get("monospace", 20)),
      ctx_(ctx),
      label_black_(font.render(text, kBlack)),
      label_white_(font.render(text, kWhite)) {}

bool NewButton::draw(int w) {
    const int H = ctx_.screen.height();
    rect.y = H - height;
    rect.w = w;
    const InputState& in = ctx_.input;
    const Surface* label = &label_black_;
    if (rect.contains(in.mouse_x, in.mouse_y)) {
        label = &label_white_;
        ctx_.canvas.fill_rect(ctx_.screen, rect, {200, 40, 40});
        // Returns before the label and outline are drawn, so the pressed frame gets only the red
        // fill.
        if (in.left) return false;
    } else {
        ctx_.canvas.fill_rect(ctx_.screen, rect, kWhite);
    }
    // Centred on (w / 2, H - 25).
    int x = static_cast<int>(w / 2.0 - label->width() / 2.0);
    // With H 600 and a label 20 high this gives 600 - 20 - 25 + 10 = 565.
    int y = static_cast<int>(H - label->height() - height / 2.0 + label->height() / 2.0);
    ctx_.canvas.blit(ctx_.screen, *label, x, y);
    ctx_.canvas.outline_rect(ctx_.screen, rect, kBlack, 2);
    return true;
}
