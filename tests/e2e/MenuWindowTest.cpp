// The built game in a real window: it starts on the menu, and Escape there ends it with status 0.
#include <gtest/gtest.h>

#include "E2eSupport.h"
#include "platform/Surface.h"

namespace {

TEST(RealWindow, StartsOnTheMenuAndEscapeEndsTheRun) {
    VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb could not start";
    ScratchGameDir dir;
    GameProcess game(display, dir.path());
    ASSERT_TRUE(game.wait_for_window()) << game.log();
    // Let a few frames run, with the pointer away from every widget.
    display.run("xdotool mousemove 1500 500 sleep 0.5");
    auto shot = std::filesystem::path(GG_BINARY_DIR) / "e2e_menu.png";
    ASSERT_TRUE(display.screenshot(shot));
    Surface s = Surface::load_png(shot);
    EXPECT_EQ(s.get_pixel(1500, 500), (Color{255, 255, 255})) << "cleared to white";
    EXPECT_EQ(s.get_pixel(250, 35), (Color{255, 255, 255})) << "first entry at rest";
    EXPECT_EQ(s.get_pixel(0, 35), (Color{0, 0, 0})) << "entry outline";
    EXPECT_EQ(s.get_pixel(501, 500), (Color{0, 0, 0})) << "scroll track outline";

    // Hovering an entry turns it red.
    display.run("xdotool mousemove 250 35 sleep 0.3");
    ASSERT_TRUE(display.screenshot(shot));
    EXPECT_EQ(Surface::load_png(shot).get_pixel(450, 60), (Color{200, 40, 40}));

    display.run("xdotool key Escape");
    EXPECT_EQ(game.wait_for_exit(), 0) << game.log();
}

}  // namespace
