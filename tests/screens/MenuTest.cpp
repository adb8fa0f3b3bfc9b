/*
 * Drives the menu of quiz sets frame by frame and checks what it returns, where it puts its
 * entries and what it draws. A test writes JSON files into a fresh folder, points ctx at that
 * folder, sets the mouse state and calls update with a wheel step. The returned choice, the public
 * fields and the calls kept by the recording canvas then show the outcome. The files and ctx.root
 * have to be in place before the first call of menu(), which builds the screen.
 */
#include "screens/MenuLoopManager.h"

#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "platform/Window.h"

namespace fs = std::filesystem;
using Kind = RecordingCanvas::Kind;

namespace {

// A quiz-set folder made for one test, and everything a screen needs around it.
class MenuTest : public SdlTestSuite {
   protected:

    void SetUp() override {
        root = fresh_test_dir("gg_menu_");
        fs::create_directories(sets_dir());
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path sets_dir() const { return root / "maps" / "learning_sets"; }
    void add_set(const std::string& file, const std::string& json) {
        std::ofstream(sets_dir() / file, std::ios::binary) << json;
    }
    // Counting from 100 keeps the numbers three digits wide, so the names sort as text in the same
    // order as by number.
    void add_sets(int n) {
        for (int i = 0; i < n; ++i)
            add_set("set" + std::to_string(100 + i) + ".json",
                    R"({"Continent": "Evropa", "items": {"polygons": ["Česko"], "blue_polygons": [], "points": [], "lines": [], "new_polygons": []}})");
    }
    // Built on first use, so a test can still change the folder and ctx before the screen exists.
    // Later calls return the same screen with its scroll position.
    MenuLoopManager& menu() {
        if (!menu_) menu_ = std::make_unique<MenuLoopManager>(ctx);
        return *menu_;
    }
    // Top of the first entry as drawn in the last update.
    int first_entry_top() { return menu().maps.front().rect.y; }

    fs::path root;
    Surface screen{1920, 1080, Surface::Kind::Opaque};
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random{1};
    ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{root}};
    // Declared last and so destroyed first, while the context and the objects around it still
    // exist.
    std::unique_ptr<MenuLoopManager> menu_;
};

// Three polygons, two lines and two points make 7: Praha is listed twice and counts twice. The map
// compares names and counts without depending on the order of the list.
TEST_F(MenuTest, EntriesShowNameRegionAndCountWithRepeatsCounted) {
    add_set("Střední Evropa.json",
            R"({"Continent": "Evropa", "items": {"polygons": ["Česko", "Polsko", "Rakousko"], "lines": ["Labe", "Odra"], "points": ["Praha", "Praha"], "blue_polygons": []}})");
    // A doubled suffix disappears whole, leaving "a", and a set with no items is still listed,
    // with count 0.
    add_set("a.json.json", R"({"Continent": "Asie", "items": {"polygons": [], "lines": [], "points": [], "blue_polygons": []}})");
    // ctx was constructed while root was still an empty path, before SetUp chose the folder, so
    // the root is assigned again here.
    ctx.root = ResourceRoot{root};
    auto& m = menu();
    ASSERT_EQ(m.maps.size(), 2u);
    std::map<std::string, int> counts;
    for (const auto& b : m.maps) counts[b.name] = b.item_length;
    EXPECT_EQ(counts, (std::map<std::string, int>{{"Střední Evropa", 7}, {"a", 0}}));
    input.mouse_x = 1500;  // away from everything
    EXPECT_EQ(m.update(0).code, 0);
    EXPECT_EQ(canvas.blits_of_text("Evropa  počet: 7").size(), 1u);
    EXPECT_EQ(canvas.blits_of_text("Střední Evropa").size(), 1u);
    EXPECT_EQ(canvas.blits_of_text("Asie  počet: 0").size(), 1u);
}

// Three kinds of bad entry: JSON cut off in the middle, valid JSON without "items", and a
// directory whose name ends in .json. None may stop the good set from loading.
TEST_F(MenuTest, UnreadableSetFilesAreSkipped) {
    add_sets(1);
    add_set("broken.json", "{\"Continent\": ");
    add_set("noitems.json", R"({"Continent": "Evropa"})");
    fs::create_directories(sets_dir() / "folder.json");
    ctx.root = ResourceRoot{root};
    EXPECT_EQ(menu().maps.size(), 1u);
    EXPECT_EQ(menu().maps.front().name, "set100");
}

TEST_F(MenuTest, ShortListHasNoBarAndIgnoresTheWheel) {
    add_sets(14);  // 980 pixels fit in 1030
    ctx.root = ResourceRoot{root};
    input.mouse_x = 1500;
    menu().update(1);
    EXPECT_EQ(menu().scroll_pos, 0);
    EXPECT_EQ(canvas.calls_of(Kind::FillRect, screen).size(), 14u + 1u) << "entries and the button, no bar";
    auto outlines = canvas.calls_of(Kind::OutlineRect, screen);
    ASSERT_FALSE(outlines.empty());
    // The track and its frame are outlined even when no bar is filled in.
    EXPECT_EQ(outlines[0].rect, (Rect{505, 0, 20, 1080}));
    EXPECT_EQ(outlines[0].color, kWhite);
    EXPECT_EQ(outlines[1].rect, (Rect{500, 0, 30, 1030}));
}

TEST_F(MenuTest, LongListFollowsTheBarOneFrameLate) {
    add_sets(20);  // L = 1400 > V = 1030
    ctx.root = ResourceRoot{root};
    input.mouse_x = 1500;
    auto& m = menu();
    m.update(-1);
    EXPECT_EQ(m.scroll_pos, 0) << "toward the user at the top stays at the top";
    m.update(1);
    EXPECT_EQ(m.scroll_pos, 1);
    EXPECT_EQ(first_entry_top(), 0) << "the list moves only in the next frame";
    canvas.clear();
    m.update(0);
    EXPECT_EQ(first_entry_top(), -1);  // 1.359... cut to 1
    auto bar = canvas.calls_of(Kind::FillRect, screen).front();
    EXPECT_EQ(bar.rect.x, 505);
    EXPECT_EQ(bar.rect.y, 1);
    EXPECT_EQ(bar.rect.h, 757);  // 1030 * 1030 / 1400 = 757.79

    // The bar can travel only 1030 - 757.79 = 272.21 pixels, so 400 steps run into the end and
    // leave frames over for the list to catch up.
    for (int i = 0; i < 400; ++i) m.update(1);
    const double S = 1030.0 / 1400.0 * 1030.0;
    EXPECT_DOUBLE_EQ(m.scroll_pos, 1030.0 - S);
    EXPECT_EQ(m.maps.back().rect.y + 70, 1030) << "the last entry ends at the visible bottom";
}

// At height 1250 the visible part is 1200. The old position 272.21 gives 272.21 * 1400 / 1200 =
// 317.58, cut to 317. Only then is the position limited to the new end, where the offset is 1400 -
// 1200 = 200.
TEST_F(MenuTest, EnlargedWindowShowsPastTheEndForOneFrame) {
    add_sets(20);
    ctx.root = ResourceRoot{root};
    input.mouse_x = 1500;
    auto& m = menu();
    for (int i = 0; i < 400; ++i) m.update(1);
    screen = Surface(1920, 1250, Surface::Kind::Opaque);
    m.update(0);
    EXPECT_EQ(first_entry_top(), -317);
    m.update(0);
    EXPECT_EQ(first_entry_top(), -200);
}

// The button is already down in the screen's first frame and still counts; no release is needed
// first.
TEST_F(MenuTest, PressChoosesAtOnce) {
    add_set("Asie.json", R"({"Continent": "Asie", "items": {"polygons": ["Čína"], "lines": [], "points": [], "blue_polygons": []}})");
    ctx.root = ResourceRoot{root};
    input.mouse_x = 100;
    input.mouse_y = 69;  // inside the first entry (0..69)
    input.left = true;
    MenuChoice c = menu().update(0);
    EXPECT_EQ(c.code, 2);
    EXPECT_EQ(c.items.names(LayerKey::Polygons), std::vector<std::string>{"Čína"});
    EXPECT_FALSE(menu().active);
}

TEST_F(MenuTest, HoverWithoutPressChangesOnlyTheLook) {
    add_sets(1);
    ctx.root = ResourceRoot{root};
    input.mouse_x = 100;
    input.mouse_y = 10;
    EXPECT_EQ(menu().update(0).code, 0);
    EXPECT_TRUE(menu().active);
    // The entry is filled before the button, so the first filled rectangle is the hovered one.
    EXPECT_EQ(canvas.calls_of(Kind::FillRect, screen).front().color, (Color{200, 40, 40}));
}

TEST_F(MenuTest, NewQuizButtonOpensTheCreator) {
    ctx.root = ResourceRoot{root};
    input.mouse_x = 250;
    input.mouse_y = 1060;
    input.left = true;
    EXPECT_EQ(menu().update(0).code, 1);
    EXPECT_FALSE(menu().active);
}

// Both rectangles contain y = 1040; code 1 instead of 2 shows that the button wins.
TEST_F(MenuTest, PressOnTheButtonOverAnEntryOpensTheCreator) {
    add_sets(20);  // entry 14 lies at 980..1050, partly behind the button at 1030..1080
    ctx.root = ResourceRoot{root};
    input.mouse_x = 250;
    input.mouse_y = 1040;
    input.left = true;
    EXPECT_EQ(menu().update(0).code, 1);
}

// SetUp made the folder, so it is removed again before the menu is built.
TEST_F(MenuTest, MissingFolderGivesAnEmptyList) {
    fs::remove_all(sets_dir());
    ctx.root = ResourceRoot{root};
    EXPECT_TRUE(menu().maps.empty());
    input.mouse_x = 1500;
    EXPECT_EQ(menu().update(0).code, 0);
}

}  // namespace
