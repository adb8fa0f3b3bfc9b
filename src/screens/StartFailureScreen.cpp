/*
 * Draws a start failure as a title, wrapped paragraphs and a close button, laid out anew each
 * frame from the window's current size. The caller keeps calling update until it returns false;
 * start_failure_reason builds text whose newlines become the paragraph breaks.
 */
#include "screens/StartFailureScreen.h"

#include "mapdata/SavePreparation.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Surface.h"
#include "ui/ButtonLook.h"
#include "ui/TextWrap.h"

namespace {
constexpr int kMargin = 60;
constexpr std::string_view kClose = "Zavřít";
}  // namespace

// The context is kept by reference, so it must outlive this screen.
StartFailureScreen::StartFailureScreen(const ScreenContext& ctx, std::string title, std::string reason)
    : ctx_(ctx), title_(std::move(title)), reason_(std::move(reason)) {}

bool StartFailureScreen::update() {
    Canvas& canvas = ctx_.canvas;
    Surface& screen = ctx_.screen;
    const Font& big = ctx_.fonts.get("Arial", 30);
    const Font& text = ctx_.fonts.get("monospace", 20);
    // The floor keeps the wrap width positive in a tiny window: 150 pixels wide would otherwise
    // give 30.
    const int width = std::max(100, screen.width() - 2 * kMargin);
    int y = kMargin;
    canvas.blit(screen, big.render(title_, kBlack), kMargin, y);
    y += big.height() + 30;
    // Paragraphs are kept apart by a blank line; each is wrapped to the window.
    std::size_t at = 0;
    while (at <= reason_.size()) {
        const std::size_t end = std::min(reason_.find('\n', at), reason_.size());
        for (const std::string& line : wrap(text, std::string_view(reason_).substr(at, end - at), width)) {
            canvas.blit(screen, text.render(line, kBlack), kMargin, y);
            y += text.height();
        }
        y += text.height() / 2;
        at = end + 1;
    }
    const Surface label = big.render(kClose, kBlack);
    // After a long reason the button stays 60 pixels above the window's bottom, drawn over the
    // text.
    close_rect = {kMargin, std::min(y + 30, screen.height() - 60), label.width() + 20, 45};
    const InputState& in = ctx_.input;
    const bool acts =
        draw_text_button(canvas, screen, close_rect, label, close_rect.x + 10, close_rect.y + 5, in, !armed_);
    // Set after the button is handled, so a press counts only once an earlier frame saw the button
    // up.
    if (!in.left) armed_ = true;
    return !acts;
}

std::string start_failure_reason(const std::exception& error, const ResourceRoot& root) {
    return "Hra hledá mapová data ve složce " + root.path("maps").string() +
           " (složka „maps“ ve složce, ze které byla spuštěna).\n" +
           "Důvod: " + file_error_words(error, false) + ".\n" + "Podrobnosti: " + error.what();
}
