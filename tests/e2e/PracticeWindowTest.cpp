// The built game in a real window: "Procvičování" in the menu opens the practice screen, a set there
// shows its knowledge map, "Začít" starts a round, and a miss shows the right term in green until
// Return; "zpět" leads back to the menu.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "E2eSupport.h"
#include "platform/Surface.h"
#include "screens/PracticeLoopManager.h"

namespace fs = std::filesystem;

namespace {

constexpr Color kWhite{255, 255, 255};
constexpr Color kBlack{0, 0, 0};
constexpr Color kButtonFill{120, 100, 100};
constexpr Color kRight{50, 200, 50};
constexpr Color kUnpractised{170, 170, 170};

// Every other pixel of every other row from row `top` down that has the colour.
int count_pixels(const Surface& s, Color c, int top = 0) {
    int n = 0;
    for (int y = top; y < s.height(); y += 2)
        for (int x = 0; x < s.width(); x += 2) n += s.get_pixel(x, y) == c;
    return n;
}

// A record in which the six countries of the fixture's state set were answered right often: the
// model then asks them as open questions, which a typed nonsense name or a press far off misses.
void write_known_record(const fs::path& maps) {
    const char* names[] = {"N\\u011bmecko", "Polsko",   "\\u010cesko",
                           "Slovensko",     "Rakousko", "Ma\\u010farsko"};
    std::string terms;
    std::string model;
    for (const char* name : names) {
        if (!terms.empty()) {
            terms += ", ";
            model += ", ";
        }
        terms += std::string("\"") + name + "\": [6, 6, \"++++++\", 1700000000, 0]";
        model += std::string("\"") + name + "\": [3.0, 6, 1700000000]";
    }
    std::ofstream(maps / "progress.json")
        << "{\"version\": 1, \"answers\": 36, \"review_set\": [], \"terms\": {\"polygons\": {" << terms
        << "}}, \"model\": {\"prior\": [1.0, 6], \"terms\": {\"polygons\": {" << model << "}}}}";
}

TEST(RealWindow, PracticeShowsTheKnowledgeMapAndTheRightAnswerAfterAMiss) {
    VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb could not start";
    ScratchGameDir dir;
    write_known_record(dir.path() / "maps");
    GameProcess game(display, dir.path());
    ASSERT_TRUE(game.wait_for_window()) << game.log();
    display.run("xdotool mousemove 1500 500 sleep 0.5");

    Surface menu = shot(display, "e2e_practice_menu.png");
    EXPECT_EQ(menu.get_pixel(591, 45), kBlack) << "the practice button's outline, right of the list";
    EXPECT_EQ(menu.get_pixel(600, 25), kWhite) << "at rest";
    EXPECT_EQ(menu.get_pixel(1500, 500), kWhite);

    display.run(press_at(740, 45));
    display.run("xdotool mousemove 1500 600 sleep 0.3");
    Surface list = shot(display, "e2e_practice_sets.png");
    // The first heading, then the first set's row with its outline.
    EXPECT_EQ(list.get_pixel(45, 135), (Color{225, 225, 232})) << "a region heading";
    EXPECT_EQ(list.get_pixel(40, 200), kBlack) << "a set's row";

    // The fixture's regions are "Evropa" and "Střední Evropa": the state set is the first row.
    display.run(press_at(300, 214));
    display.run("xdotool mousemove 1500 600 sleep 0.3");
    Surface knowledge = shot(display, "e2e_practice_knowledge.png");
    EXPECT_EQ(knowledge.get_pixel(1893, 1050), kButtonFill) << "\"Začít\"";
    EXPECT_EQ(count_pixels(knowledge, kUnpractised, 250), 0)
        << "every state was practised (below the legend)";
    // Each state in the colour of its chance, σ(3) as the record has it.
    const Color known = PracticeLoopManager::knowledge_colour(1 / (1 + std::exp(-3.0)));
    EXPECT_GT(count_pixels(knowledge, known), 1000);

    display.run(press_at(1880, 1052));
    bool miss_seen = false;
    for (int question = 0; question < 10 && !miss_seen; ++question) {
        // A name nobody would type misses a name-it question; a press at the corner, far from the
        // six states the view is fitted to, misses a find-it one.
        display.run("xdotool mousemove 1500 600 type --delay 50 xyz");
        display.run("xdotool key Return sleep 0.3");
        Surface after = shot(display, "e2e_practice_answer.png");
        if (after.get_pixel(1893, 1050) != kButtonFill) {
            display.run(press_at(15, 1065));
            after = shot(display, "e2e_practice_answer.png");
        }
        if (after.get_pixel(1893, 1050) == kButtonFill) {
            miss_seen = true;
            display.run("xdotool mousemove 1500 600 sleep 0.3");
            Surface miss = shot(display, "e2e_practice_miss.png");
            EXPECT_GT(count_pixels(miss, kRight), 20) << "the right term in green";
            display.run("xdotool key Return sleep 0.4");
            EXPECT_NE(shot(display, "e2e_practice_next.png").get_pixel(1893, 1050), kButtonFill)
                << "Return went on to the next question";
        } else {
            display.run("sleep 0.8");  // a right answer goes on by itself
        }
    }
    EXPECT_TRUE(miss_seen) << game.log();

    // "zpět": the round, the knowledge map, the list, then the menu.
    display.run(press_at(1880, 1000));
    display.run(press_at(1880, 1000));
    display.run(press_at(1880, 1000));
    display.run("xdotool mousemove 1500 500 sleep 0.4");
    Surface back = shot(display, "e2e_practice_back.png");
    EXPECT_EQ(back.get_pixel(0, 35), kBlack) << "the menu's first entry";
    EXPECT_EQ(back.get_pixel(1500, 500), kWhite);

    display.run("xdotool key Escape");
    EXPECT_EQ(game.wait_for_exit(), 0) << game.log();
    EXPECT_TRUE(fs::exists(dir.path() / "maps" / "progress.json"));
}

}  // namespace
