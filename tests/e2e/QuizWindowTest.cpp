// The built game in a real window: a set chosen in the menu opens the quiz on the map, the mode
// button switches to naming mode and on, "zpět" returns to the menu, and Escape there ends the run.
#include <gtest/gtest.h>

#include <string>

#include "E2eSupport.h"
#include "platform/Surface.h"

namespace {

constexpr Color kSea{100, 100, 255};
constexpr Color kButtonFill{120, 100, 100};
constexpr Color kAnswerBox{150, 150, 170};

TEST(RealWindow, QuizOpensOnTheMapSwitchesModesAndGoesBackToTheMenu) {
    VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb could not start";
    ScratchGameDir dir;
    GameProcess game(display, dir.path());
    ASSERT_TRUE(game.wait_for_window()) << game.log();
    display.run("xdotool mousemove 1500 500 sleep 0.5");

    // The first set of the menu.
    display.run(press_at(250, 35));
    display.run("xdotool mousemove 200 800 sleep 0.3");
    Surface map = shot(display, "e2e_quiz_click_on.png");
    EXPECT_EQ(map.get_pixel(250, 35), kSea) << "the menu entry gave way to the map";
    EXPECT_EQ(map.get_pixel(200, 800), kSea);
    // The mode button at the bottom right, right of its label and inside its outline.
    EXPECT_EQ(map.get_pixel(1893, 1050), kButtonFill);
    EXPECT_EQ(map.get_pixel(1898, 1050), (Color{0, 0, 0})) << "outlined black while the pointer is away";
    // The asked name on white at the top centre.
    bool white_at_top = false;
    for (int x = 900; x < 1020; ++x) white_at_top |= map.get_pixel(x, 1) == Color{255, 255, 255};
    EXPECT_TRUE(white_at_top);
    EXPECT_NE(map.get_pixel(890, 10), kAnswerBox);

    // Mode button: naming mode, with its grey answer box at the top centre.
    display.run(press_at(1893, 1050));
    display.run("xdotool mousemove 200 800 sleep 0.3");
    Surface naming = shot(display, "e2e_quiz_naming.png");
    EXPECT_EQ(naming.get_pixel(890, 10), kAnswerBox);
    EXPECT_EQ(naming.get_pixel(1030, 10), kAnswerBox);

    // Again: naming mode is left, whichever mode the set allows next.
    display.run(press_at(1893, 1050));
    display.run("xdotool mousemove 200 800 sleep 0.3");
    EXPECT_NE(shot(display, "e2e_quiz_after_naming.png").get_pixel(890, 10), kAnswerBox);

    // "zpět", just above the mode button: back to the menu.
    display.run(press_at(1893, 1000));
    display.run("xdotool mousemove 1500 500 sleep 0.3");
    Surface menu = shot(display, "e2e_quiz_back.png");
    EXPECT_EQ(menu.get_pixel(250, 35), (Color{255, 255, 255})) << "first entry at rest";
    EXPECT_EQ(menu.get_pixel(0, 35), (Color{0, 0, 0})) << "entry outline";
    EXPECT_EQ(menu.get_pixel(1500, 500), (Color{255, 255, 255})) << "the map is gone";

    display.run("xdotool key Escape");
    EXPECT_EQ(game.wait_for_exit(), 0) << game.log();
}

}  // namespace
