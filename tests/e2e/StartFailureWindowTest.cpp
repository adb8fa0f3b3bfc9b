// The built game in a real window, started where it finds no maps: no message box can show on this
// display, so the game's own window says why in Czech and names the folder it looked in, until
// "Zavřít" ends the run with status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "platform/Surface.h"

namespace fs = std::filesystem;

namespace {

constexpr Color kButtonFill{120, 100, 100};

TEST(RealWindow, AStartWithoutMapsSaysWhyInTheWindowUntilClosed) {
    VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb could not start";
    ScratchGameDir dir;
    fs::remove_all(dir.path() / "maps");
    GameProcess game(display, dir.path());
    display.run("sleep 3");
    Surface s = shot(display, "e2e_start_failure.png");
    EXPECT_EQ(s.get_pixel(66, 285), kButtonFill) << "\"Zavřít\" under the reason";
    int dark = 0;
    for (int y = 60; y < 100; ++y)
        for (int x = 60; x < 400; ++x) dark += s.get_pixel(x, y).r < 100;
    EXPECT_GT(dark, 100) << "the title at the top";
    display.run(press_at(100, 285));
    EXPECT_EQ(game.wait_for_exit(), 1) << game.log();
    const std::string log = game.log();
    EXPECT_NE(log.find("Mapová data nelze načíst"), std::string::npos) << log;
    EXPECT_NE(log.find("High_quality/cities.json"), std::string::npos) << log;
}

}  // namespace
