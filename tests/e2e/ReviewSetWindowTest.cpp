// The built game in a real window: a term missed in click-on mode comes back as the quiz set
// "Opakování chyb" in the menu, and that set asks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "mapdata/JsonReader.h"
#include "mapdata/LearningRecord.h"
#include "mapdata/LearningSet.h"
#include "platform/Files.h"
#include "platform/Surface.h"

namespace fs = std::filesystem;

namespace {

constexpr Color kGreen{50, 200, 50};
const std::string kReviewFile = "Opakování chyb.json";

TEST(RealWindow, AMissedTermComesBackInTheReviewSetOfTheMenu) {
    VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb could not start";
    ScratchGameDir dir;
    const fs::path maps = dir.path() / "maps";
    // Only the six countries stay, so their set is the menu's first entry.
    ASSERT_TRUE(fs::remove(maps / "learning_sets" / "Řeky a města.json"));
    GameProcess game(display, dir.path());
    ASSERT_TRUE(game.wait_for_window()) << game.log();
    display.run("xdotool mousemove 1500 500 sleep 0.5");

    // A press in the ocean misses whichever country is asked; "zpět" goes back to the menu.
    display.run(press_at(250, 35));
    display.run(press_at(200, 800));
    display.run(press_at(1893, 1000));
    display.run("xdotool mousemove 1500 500 sleep 0.3");

    ASSERT_TRUE(fs::exists(maps / "learning_sets" / kReviewFile)) << game.log();
    const LearningSet review = read_learning_set(maps / "learning_sets" / kReviewFile);
    EXPECT_EQ(review.continent, "Moje chyby");
    ASSERT_EQ(review.items.names(LayerKey::Polygons).size(), 1u);
    const std::string missed = review.items.names(LayerKey::Polygons)[0];
    const TermRef missed_term{LayerKey::Polygons, missed};
    for (LayerKey key : {LayerKey::Points, LayerKey::Lines, LayerKey::BluePolygons, LayerKey::NewPolygons})
        EXPECT_TRUE(review.items.names(key).empty());

    // The menu lists its sets in the order the folder gives them.
    const auto listed = list_directory(maps / "learning_sets");
    ASSERT_EQ(listed.size(), 2u);
    const int entry = static_cast<int>(std::find(listed.begin(), listed.end(), kReviewFile) - listed.begin());
    ASSERT_LT(entry, 2);
    Surface menu = shot(display, "e2e_review_menu.png");
    EXPECT_EQ(menu.get_pixel(0, 35), (Color{0, 0, 0})) << "first entry";
    EXPECT_EQ(menu.get_pixel(0, 105), (Color{0, 0, 0})) << "second entry: the review set";
    EXPECT_NE(menu.get_pixel(0, 175), (Color{0, 0, 0})) << "no third entry";

    // The review set asks the missed country: a press on its outline is a hit and flashes green. At
    // the start view map (x, y) lies at window (900 + 7x, 900 - 7y).
    display.run(press_at(250, 70 * entry + 35));
    display.run("xdotool mousemove 1500 1070 sleep 0.3");
    shot(display, "e2e_review_quiz.png");
    const json::Value polygons = json::load_file(maps / "High_quality" / "polygons.json");
    const json::Value& corner =
        polygons.find(missed)->find("geometry")->as_array()[0].find("points")->as_array()[0];
    const int x = static_cast<int>(900 + 7 * corner.as_array()[0].as_double());
    const int y = static_cast<int>(900 - 7 * corner.as_array()[1].as_double());
    display.run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                " mousedown 1 sleep 0.1 mouseup 1 mousemove 1500 1070 sleep 0.1");
    Surface flash = shot(display, "e2e_review_hit.png");
    EXPECT_EQ(flash.get_pixel(x, y), kGreen) << missed << " at (" << x << ", " << y << ")";

    display.run("sleep 0.5");
    display.run(press_at(1893, 1000));
    display.run("xdotool key Escape");
    EXPECT_EQ(game.wait_for_exit(), 0) << game.log();

    // Missed, then answered right once: still due, so the set stays for another round.
    const LearningRecord record =
        LearningRecord::from_json(json::load_file(maps / "progress.json"), "progress.json");
    ASSERT_NE(record.find(missed_term), nullptr);
    EXPECT_EQ(record.find(missed_term)->recent, "-+");
    EXPECT_EQ(read_learning_set(maps / "learning_sets" / kReviewFile).items.names(LayerKey::Polygons),
              (ItemSet::Names{missed}));
}

}  // namespace
