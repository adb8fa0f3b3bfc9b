// The built game in a real window, through both editors: a river drawn and named in the term
// creator lands in all three detail levels and the catalogue, the set creator finds it by search and
// saves a set holding it, and the menu lists that set at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "E2eSupport.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonValue.h"
#include "platform/Surface.h"

namespace {

namespace fs = std::filesystem;

constexpr Color kBarFill{160, 160, 170};
constexpr Color kMenuHover{200, 40, 40};

const std::string kTerm = "Nova reka";
const std::string kSet = "Moje sada";

// At 1920×1080 the set creator's middle column spans x 640..1280; its fields and buttons are
// centred on x 960.
constexpr int kColumnCentre = 960;
constexpr int kNameFieldY = 111;
constexpr int kSearchFieldY = 323;
constexpr int kNewTermY = 388;
constexpr int kSaveY = 999;

std::string type_text(const std::string& text) {
    // `type` takes every later word as more text, so the pause is a command of its own.
    return "xdotool type --delay 60 '" + text + "' && sleep 0.4";
}

// The preview line is cyan, one pixel wide and smoothed, so a pixel it covers only in part is cyan
// blended with the sea (100, 100, 255): more green and less red than the sea either way.
bool preview_near(const Surface& s, int x, int y, int reach) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const Color c = s.get_pixel(x + dx, y + dy);
            if (c.g >= 150 && c.r <= 70 && c.b >= 200) return true;
        }
    return false;
}

bool lists(const json::Value* names, const std::string& name) {
    if (!names || !names->is_array()) return false;
    const auto& a = names->as_array();
    return std::any_of(a.begin(), a.end(),
                       [&](const json::Value& v) { return v.is_string() && v.as_string() == name; });
}

TEST(RealWindow, EditorsSaveADrawnTermAndASetHoldingItThatTheMenuLists) {
    VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "Xvfb could not start";
    ScratchGameDir dir;
    const fs::path maps = dir.path() / "maps";
    GameProcess game(display, dir.path());
    ASSERT_TRUE(game.wait_for_window()) << game.log();
    display.run("xdotool mousemove 1500 500 sleep 0.5");

    // The fixture sets fill the first two menu rows; the third row is empty background.
    Surface menu_before = shot(display, "e2e_editors_menu_before.png");
    ASSERT_EQ(menu_before.get_pixel(0, 105), (Color{0, 0, 0})) << "second entry outline";
    ASSERT_NE(menu_before.get_pixel(0, 175), (Color{0, 0, 0})) << "no third entry yet";

    // "Nový kvíz", then "Nový pojem" in the set creator.
    display.run(press_at(250, 1055));
    display.run(press_at(kColumnCentre, kNewTermY));
    display.run("xdotool mousemove 1500 500 sleep 0.3");
    Surface creator = shot(display, "e2e_editors_term_creator.png");
    ASSERT_EQ(creator.get_pixel(700, 35), kBarFill) << "the term creator's top bar";

    // An open line of three points far apart; the press that opened the screen placed none.
    display.run(press_at(300, 300));
    display.run(press_at(900, 700));
    display.run(press_at(1500, 400));
    display.run(type_text(kTerm));
    display.run("xdotool mousemove 1700 900 sleep 0.3");
    Surface drawn = shot(display, "e2e_editors_line.png");
    EXPECT_TRUE(preview_near(drawn, 900, 700, 2)) << "the line's middle point";
    EXPECT_TRUE(preview_near(drawn, 600, 500, 2)) << "halfway along the first segment";
    EXPECT_FALSE(preview_near(drawn, 300, 700, 2)) << "nothing off the line";

    // "Potvrdit" at the top left.
    display.run(press_at(30, 30));
    display.run("xdotool sleep 0.3");
    for (const char* level : {"High_quality", "Medium_quality", "Low_quality"}) {
        const json::Value rivers = json::load_file(maps / level / "rivers.json");
        const json::Value* record = rivers.find(kTerm);
        ASSERT_NE(record, nullptr) << level << "\n" << game.log();
        const json::Value* geometry = record->find("geometry");
        ASSERT_NE(geometry, nullptr) << level;
        EXPECT_TRUE(geometry->is_array()) << level;
    }
    EXPECT_TRUE(lists(json::load_file(maps / "terms.json").find("lines"), kTerm));
    EXPECT_FALSE(lists(json::load_file(maps / "terms.json").find("new_polygons"), kTerm))
        << "an open line is no area";

    // "zpět" at the top right: back in the set creator.
    display.run(press_at(1890, 30));
    display.run("xdotool mousemove 1500 500 sleep 0.3");
    Surface set_creator = shot(display, "e2e_editors_set_creator.png");
    EXPECT_NE(set_creator.get_pixel(700, 35), kBarFill) << "the term creator is gone";
    EXPECT_EQ(set_creator.get_pixel(644, 500), (Color{0, 0, 0})) << "the middle column's frame";
    EXPECT_EQ(set_creator.get_pixel(960, 500), (Color{255, 255, 255})) << "the map is not shown";

    // Search for the new term and take its hit, the first row on the left.
    display.run(press_at(kColumnCentre, kSearchFieldY));
    display.run(type_text(kTerm));
    display.run(press_at(320, 20));
    display.run(press_at(kColumnCentre, kNameFieldY));
    display.run(type_text(kSet));
    display.run(press_at(kColumnCentre, kSaveY));
    display.run("xdotool mousemove 1500 500 sleep 0.5");

    const fs::path set_file = maps / "learning_sets" / (kSet + ".json");
    ASSERT_TRUE(fs::exists(set_file)) << game.log();
    const json::Value set = json::load_file(set_file);
    const json::Value* items = set.find("items");
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(lists(items->find("lines"), kTerm));
    EXPECT_FALSE(lists(items->find("points"), kTerm));

    // The menu now has a third entry, which lights up under the pointer.
    Surface menu_after = shot(display, "e2e_editors_menu_after.png");
    EXPECT_EQ(menu_after.get_pixel(0, 175), (Color{0, 0, 0})) << "third entry outline";
    display.run("xdotool mousemove 450 195 sleep 0.3");
    EXPECT_EQ(shot(display, "e2e_editors_menu_hover.png").get_pixel(450, 195), kMenuHover);

    display.run("xdotool mousemove 1500 500 key Escape");
    EXPECT_EQ(game.wait_for_exit(), 0) << game.log();
}

}  // namespace
