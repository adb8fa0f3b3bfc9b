// The built game in a real window, in test mode: the map moves aside for the panel of ten slots, a
// term picked on the map and a typed name fill two slots, and "zkontrolovat" marks every slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "platform/Surface.h"

namespace {

constexpr int W = 1920;
constexpr Color kPanel{160, 160, 170};
constexpr Color kSlotFill{120, 100, 100};
constexpr Color kRight{100, 250, 100};
constexpr Color kWrong{250, 100, 100};
constexpr Color kFirstSlotColour{220, 20, 60};
constexpr int kSlotY[10] = {100, 160, 220, 280, 340, 500, 560, 620, 680, 740};

bool dark(Color c) { return c.r < 60 && c.g < 60 && c.b < 60; }

TEST(RealWindow, TestModeMarksAPickedAndATypedAnswer) {
    VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb could not start";
    ScratchGameDir dir;
    // Only the set of rivers and cities (fourteen terms) stays, so it is the menu's first entry.
    ASSERT_TRUE(std::filesystem::remove(dir.path() / "maps" / "learning_sets" / "Evropa - státy.json"));
    GameProcess game(display, dir.path());
    ASSERT_TRUE(game.wait_for_window()) << game.log();
    display.run("xdotool mousemove 1500 500 sleep 0.5");

    display.run(press_at(250, 35));
    // The mode button's right edge stays 20 pixels from the window's, whatever its label: click-on
    // mode, then naming mode, then the test.
    display.run(press_at(1893, 1050));
    display.run(press_at(1893, 1050));
    display.run("xdotool mousemove 1000 1060 sleep 0.3");
    Surface panel = shot(display, "e2e_test_mode_panel.png");
    EXPECT_EQ(panel.get_pixel(1900, 30), kPanel) << "the strip at the right";
    EXPECT_EQ(panel.get_pixel(1530, 500), kPanel) << "between the map and the slots";
    EXPECT_EQ(panel.get_pixel(700, 99), kPanel) << "the strip at the top";
    EXPECT_NE(panel.get_pixel(700, 100), kPanel) << "the map begins 100 pixels down";
    for (int y : kSlotY) EXPECT_EQ(panel.get_pixel(1835, y + 45), kSlotFill) << "slot at y " << y;
    EXPECT_EQ(panel.get_pixel(200, 50), kSlotFill) << "zkontrolovat";
    EXPECT_EQ(panel.get_pixel(320, 20), kSlotFill) << "znovu";

    // The first find-on-map slot, then Praha on the map: the map's origin lies at window (500, 1000)
    // at scale 7, so Praha (14.42, 50.09) is at about (601, 649).
    display.run(press_at(1820, kSlotY[0] + 25));
    display.run(press_at(601, 649));
    // The first name-it slot, and a name typed into it.
    display.run(press_at(1820, kSlotY[5] + 25));
    display.run("xdotool type --delay 60 'Praha' && sleep 0.4");
    display.run(press_at(100, 30));
    display.run("xdotool mousemove 1000 1060 sleep 0.3");

    Surface checked = shot(display, "e2e_test_mode_checked.png");
    EXPECT_EQ(checked.get_pixel(1541, kSlotY[0] + 25), kFirstSlotColour)
        << "the picked slot shows its colour";
    EXPECT_EQ(checked.get_pixel(1541, kSlotY[5] + 25), (Color{0, 0, 0})) << "the selected name-it slot";
    bool typed = false;
    for (int x = 1570; x < 1700; ++x)
        for (int y = kSlotY[5] + 12; y < kSlotY[5] + 45; ++y) typed |= dark(checked.get_pixel(x, y));
    EXPECT_TRUE(typed) << "the typed name stands in its slot";
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const Color square = checked.get_pixel(W - 35, kSlotY[i] + 25);
        EXPECT_EQ(checked.get_pixel(W - 60, kSlotY[i]), square) << "the square's corner";
        EXPECT_EQ(checked.get_pixel(W - 11, kSlotY[i] + 49), square);
        EXPECT_EQ(checked.get_pixel(W - 61, kSlotY[i] + 25), kPanel);
        // The two answered slots may be right or wrong; an unanswered one is wrong.
        if (i == 0 || i == 5) {
            EXPECT_TRUE(square == kRight || square == kWrong);
        } else {
            EXPECT_EQ(square, kWrong);
        }
    }

    // "zpět" above the mode button, then Escape in the menu.
    display.run(press_at(1893, 1000));
    display.run("xdotool mousemove 1500 500 sleep 0.3");
    EXPECT_EQ(shot(display, "e2e_test_mode_back.png").get_pixel(1500, 500), (Color{255, 255, 255}));
    display.run("xdotool key Escape");
    EXPECT_EQ(game.wait_for_exit(), 0) << game.log();
}

}  // namespace
