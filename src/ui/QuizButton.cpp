/*
 * Turns a set into a list row: the constructor counts its names and renders both texts, and each
 * draw moves the rectangle, tests the pointer and paints.
 */
#include "ui/QuizButton.h"

#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "screens/ScreenContext.h"

namespace {
constexpr Color kHover{200, 40, 40};

int count_names(const ItemSet& items) {
    std::size_t n = 0;
    for (const auto& [key, names] : items) n += names.size();
    return static_cast<int>(n);
}
}  // namespace

// Members initialise in declaration order, so the count and both texts read members already
// filled, not the moved-from parameters.
QuizButton::QuizButton(const ScreenContext& ctx, std::string name_, std::string continent_, ItemSet item_l,
                       int height)
    : name(std::move(name_)),
      item_list(std::move(item_l)),
      item_length(count_names(item_list)),
      continent(std::move(continent_)),
      font(ctx.fonts.get("monospace", 20)),
      rect{0, 0, 10, height},
      ctx_(ctx),
      name_surface_(font.render(name, kBlack)),
      info_surface_(font.render(continent + "  počet: " + std::to_string(item_length), kBlack)) {}

bool QuizButton::draw(double y, int w, double press_bottom) {
    rect.y = static_cast<int>(y);
    rect.w = w;
    const InputState& in = ctx_.input;
    // From `press_bottom` down the row loses its hover colour as well as its press.
    if (rect.contains(in.mouse_x, in.mouse_y) && in.mouse_y < press_bottom) {
        ctx_.canvas.fill_rect(ctx_.screen, rect, kHover);
        if (in.left) return false;
    } else {
        ctx_.canvas.fill_rect(ctx_.screen, rect, kWhite);
    }
    ctx_.canvas.blit(ctx_.screen, name_surface_, 10, static_cast<int>(y + text_padding / 2.0));
    // With y 100, padding 7 and a name 20 high, the name starts at 103 and this line at 127.
    ctx_.canvas.blit(ctx_.screen, info_surface_, 10, static_cast<int>(y + name_surface_.height() + text_padding));
    ctx_.canvas.outline_rect(ctx_.screen, rect, kBlack, 2);
    return true;
}
