// Naming mode: the asked term highlighted, the player types its name and presses Return.
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/InputState.h"
#include "platform/LowerCase.h"
#include "screens/QuizLoopManager.h"

namespace {

constexpr Color kBoxAtRest{150, 150, 170};
constexpr double kHighlightPointRadius = 10;
constexpr double kHighlightLineWidth = 10;
constexpr double kHighlightOutlineWidth = 2;
// An empty or short answer still gets a box the player can see and aim at.
constexpr int kMinBoxWidth = 150;

}  // namespace

void QuizLoopManager::naming_block() {
    const InputState& in = ctx.input;
    const std::int64_t now = in.ticks;
    const double W = draw_surface.width();

    check_tested_place_and_draw();
    // The coarsest level that holds the term matches the base map drawn around it.
    if (tested_place) {
        if (const MapData* level = first_level_holding(*tested_place))
            draw_term(draw_surface, *level, *tested_place,
                      {kHighlightPointRadius, kHighlightLineWidth, highlight_color, kBlack,
                       kHighlightOutlineWidth});
    }

    // The box takes the size of the text as rendered in the last frame, so a verdict's colour shows
    // from the frame after the answer on, around the emptied text.
    const int w = text_surface.width();
    const int h = text_surface.height();
    const Rect box = w < kMinBoxWidth ? Rect{static_cast<int>(W / 2 - kMinBoxWidth / 2.0), 0, kMinBoxWidth, h}
                                      : Rect{static_cast<int>(W / 2 - w / 2.0), 0, w, h};
    ctx.canvas.fill_rect(draw_surface, box, background_color);
    text_surface = font.render_shaded(input_capture.get_text(), kBlack, background_color);
    ctx.canvas.blit(draw_surface, text_surface, static_cast<int>(W / 2 - text_surface.width() / 2.0), 0);

    // The Return key-down has already stopped the capture (it came through input before this
    // update), but its text is still there to be read; activate starts the next answer afresh.
    if (in.return_held && !clicked) {
        clicked = true;
        const std::string answer = input_capture.get_text();
        input_capture.activate();
        // With nothing asked (a set without names) there is nothing to judge.
        if (tested_place) {
            const bool right = to_lower(answer) == to_lower(tested_place->name);
            background_color = right ? kRightColor : kWrongColor;
            log_answer(*tested_place, right);
            tested_place.reset();
            highlight_until = now + kVerdictMs;
        }
    }
    if (highlight_until < now) background_color = kBoxAtRest;
    if (!in.return_held) clicked = false;
}
