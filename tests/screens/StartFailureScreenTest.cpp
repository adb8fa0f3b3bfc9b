// The screen a failed start shows in the game's own window: the reason in Czech with the folder the
// game looked in, and "Zavřít", which acts on a fresh press only.
#include <gtest/gtest.h>

#include <cstring>

#include "ScreenTestSupport.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "screens/StartFailureScreen.h"

namespace {

class StartFailureScreenTest : public SdlTestSuite {
 protected:
    // The size bounds the layout checks below: close_rect has to end at or above row 720 and
    // wrapped lines at or before column 1280.
    Surface screen{1280, 720, Surface::Kind::Opaque};
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random{1};
    // Built from the members above it, so it has to stay declared after them: members are
    // initialised in declaration order.
    ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{"/hra"}};
};

TEST_F(StartFailureScreenTest, TheReasonNamesTheFolderAndSaysWhatIsWrongInCzech) {
    // strerror supplies the C library's own wording for ENOENT, so the test doesn't depend on one
    // spelling of it.
    const FileError missing("/hra/maps/High_quality/cities.json: cannot open: " +
                            std::string(std::strerror(ENOENT)));
    const std::string reason = start_failure_reason(missing, ctx.root);
    EXPECT_NE(reason.find("/hra/maps"), std::string::npos) << reason;
    EXPECT_NE(reason.find("Důvod: soubor nebo složka chybí."), std::string::npos) << reason;
    EXPECT_NE(reason.find(missing.what()), std::string::npos)
        << "the reader's own words for whoever fixes it";
}

TEST_F(StartFailureScreenTest, ShowsEveryLineAndClosesOnAFreshPress) {
    StartFailureScreen failure(ctx, "Mapová data nelze načíst", "první odstavec\ndruhý odstavec");
    input.left = true;  // a press under way when the screen came
    input.mouse_x = 5;
    input.mouse_y = 5;
    ASSERT_TRUE(failure.update());
    EXPECT_FALSE(canvas.blits_of_text("Mapová data nelze načíst").empty());
    const auto first = canvas.blits_of_text("první odstavec");
    const auto second = canvas.blits_of_text("druhý odstavec");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_GT(second[0].rect.y, first[0].rect.y) << "each paragraph on its own line";
    const Rect close = failure.close_rect;
    EXPECT_GT(close.y, second[0].rect.y) << "below the reason";
    EXPECT_LE(close.y + close.h, screen.height());

    // Held from before onto the button: nothing; released and pressed again: closed.
    input.mouse_x = close.x + close.w / 2;
    // The left button is still down here, so this drags the old press onto the button's middle.
    input.mouse_y = close.y + close.h / 2;
    EXPECT_TRUE(failure.update());
    // The frame with the button up is what makes the next press a fresh one; without it the last
    // update would still see the held press.
    input.left = false;
    EXPECT_TRUE(failure.update());
    input.left = true;
    EXPECT_FALSE(failure.update());
}

TEST_F(StartFailureScreenTest, ALongReasonIsWrappedToTheWindow) {
    std::string reason;
    // 60 words, 470 characters with their spaces and no newline, so a second line can only come
    // from wrapping.
    for (int i = 0; i < 60; ++i) reason += "slovo" + std::to_string(i) + " ";
    StartFailureScreen failure(ctx, "Titulek", reason);
    failure.update();
    int lines = 0;
    for (const auto& call : canvas.calls_of(RecordingCanvas::Kind::Blit)) {
        // rfind with position 0 is a prefix test; it passes over the title and the button's label.
        if (call.text.rfind("slovo", 0) != 0) continue;
        ++lines;
        EXPECT_LE(call.rect.x + call.rect.w, screen.width()) << call.text;
    }
    // Also catches a run in which no blit matched and the loop checked nothing.
    EXPECT_GT(lines, 1);
}

}  // namespace
