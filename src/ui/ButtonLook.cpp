/*
 * Paints a button and decides in the same call whether it acts, so a button that is not drawn
 * cannot act.
 */
#include "ui/ButtonLook.h"

#include "platform/Canvas.h"
#include "platform/InputState.h"
#include "platform/Rect.h"

bool draw_text_button(Canvas& canvas, Surface& target, const Rect& rect, const Surface& label, int label_x,
                      int label_y, const InputState& input, bool latched) {
    canvas.fill_rect(target, rect, kButtonFill);
    canvas.blit(target, label, label_x, label_y);
    const bool hovered = rect.contains(input.mouse_x, input.mouse_y);
    // Stays true in every frame the button is held, unless the caller passes `latched`.
    const bool acts = hovered && input.left && !latched;
    canvas.outline_rect(target, rect, button_outline(hovered, acts), kButtonOutline);
    return acts;
}
