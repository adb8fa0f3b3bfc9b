// The whole game in scripted frames on a copy of the fixture maps: misses in click-on and naming mode,
// the quiz left, the record and the review set on disk (the set byte for byte as python3 works it out
// from the record), the new menu listing "Opakování chyb", the review played until nothing is due, and
// the set gone again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../screens/ScreenTestSupport.h"
#include "LearningTestSupport.h"
#include "app/FrameLoop.h"
#include "app/GameScreens.h"
#include "mapdata/JsonReader.h"
#include "mapdata/LearningSet.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "screens/ScreenContext.h"

namespace {

using namespace learning_test;

constexpr Color kGreen{50, 200, 50};
constexpr Color kRed{200, 60, 60};

class ReviewRoadTest : public SdlTestSuite {
 protected:
    ReviewRoadTest()
        : root(fresh_test_dir("gg_review_road_")),
          ctx{screen, canvas, fonts, input, random, ResourceRoot{root}},
          screens(ctx, clock.fn()),
          loop(screens) {
        fs::copy(fs::path(GG_FIXTURES_DIR) / "maps", root / "maps", fs::copy_options::recursive);
    }
    ~ReviewRoadTest() override { fs::remove_all(root); }

    // One frame with the pointer at (x, y), the left button as given, and these events first.
    void frame(int x, int y, bool left, std::vector<Event> events = {}) {
        input.mouse_x = x;
        input.mouse_y = y;
        input.left = left;
        input.ticks += 16;
        for (Event& e : events) e.pointer = {x, y, left, false, false};
        canvas.clear();
        loop.run_frame(events);
    }
    // A left press held for one frame, then a frame with it released.
    void press(int x, int y) {
        frame(x, y, true);
        frame(x, y, false);
    }
    void press(Point at) { press(static_cast<int>(at.x), static_cast<int>(at.y)); }

    // The menu entry of a set: the list starts at the window's top, 70 pixels an entry.
    void choose_set(const std::string& name) {
        ASSERT_TRUE(loop.menu_active());
        const auto& entries = loop.Menu_M->maps;
        const auto it =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
        ASSERT_NE(it, entries.end()) << name;
        press(250, 70 * static_cast<int>(it - entries.begin()) + 35);
        ASSERT_TRUE(loop.quiz_active());
    }
    // Inside the label of a button the last frame drew.
    Point on_label(const std::string& label) {
        const auto blits = canvas.blits_of_text(label);
        EXPECT_EQ(blits.size(), 1u) << label;
        return blits.empty() ? Point{} : Point{blits[0].rect.x + 3.0, blits[0].rect.y + 3.0};
    }
    // Where the asked term lies in the window: a city, or the first point of a shape, which a press
    // reaches.
    Point place_of(const TermRef& term) {
        QuizLoopManager& q = *loop.Quiz_M;
        const MapData& high = loop.map_data_h;
        if (term.layer == LayerKey::Points) return q.scale_point(high.points.find(term.name)->geometry);
        return q.scale_point(high.shapes(term.layer)->find(term.name)->geometry[0].points[0]);
    }
    TermRef asked() {
        EXPECT_TRUE(loop.Quiz_M->tested_place);
        return *loop.Quiz_M->tested_place;
    }

    fs::path root;
    TestClock clock;
    Surface screen{1920, 1080, Surface::Kind::Opaque};
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random{11};
    ScreenContext ctx;
    GameScreens screens;
    FrameLoop<GameScreens> loop;
};

TEST_F(ReviewRoadTest, MissesBecomeAReviewSetInTheMenuWhichEmptiesOnceReviewed) {
    const fs::path review_file = root / "maps" / "learning_sets" / "Opakování chyb.json";
    const fs::path progress = root / "maps" / "progress.json";
    loop.start();
    frame(1500, 500, false);
    choose_set("Řeky a města");
    frame(1500, 500, false);

    // Click-on mode: a press in the ocean misses the asked term, a press on the next one hits it.
    const TermRef missed = asked();
    press(5, 500);
    ASSERT_EQ(loop.Quiz_M->clicked_color, kRed);
    frame(1500, 500, false);
    const TermRef hit = asked();
    press(place_of(hit));
    ASSERT_EQ(loop.Quiz_M->clicked_color, kGreen);
    frame(1500, 500, false);

    // The mode button is judged as a press on the map too, but says nothing of the asked term.
    const TermRef passed_over = asked();
    press(on_label("mód: klikni na"));
    ASSERT_EQ(loop.Quiz_M->mode, 2);
    frame(1500, 500, false);

    // Naming mode: a wrong name.
    const TermRef misnamed = asked();
    frame(1500, 500, false, {Event::key_down(Key::Other, "x")});
    input.return_held = true;
    frame(1500, 500, false, {Event::key_down(Key::Return)});
    input.return_held = false;
    ASSERT_EQ(loop.Quiz_M->background_color, kRed);
    EXPECT_FALSE(fs::exists(progress)) << "not five seconds of play yet";

    // Back to the menu: the record and the review set are written before the new menu lists the sets.
    press(on_label("zpět"));
    ASSERT_TRUE(loop.menu_active());
    const LearningRecord record = LearningRecord::from_json(json::load_file(progress), "progress.json");
    // Three terms judged in one cycle of a set of fourteen: three different ones.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record.find(missed)->recent, "-");
    EXPECT_EQ(record.find(hit)->recent, "+");
    EXPECT_EQ(record.find(misnamed)->recent, "-");
    EXPECT_EQ(record.find(passed_over), nullptr);
    for (const auto& [term, p] : record.terms()) EXPECT_EQ(p.last_seen, clock.now) << term.name;
    const auto expected = python_review_set(progress, loop.map_data_h, root);
    ASSERT_TRUE(expected);
    EXPECT_EQ(file_bytes(review_file), expected);

    // The menu lists the review set like any other, and it asks the missed terms.
    frame(1500, 500, false);
    const auto& entries = loop.Menu_M->maps;
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [](const auto& e) { return e.name == "Opakování chyb"; });
    ASSERT_NE(entry, entries.end());
    EXPECT_EQ(entry->continent, "Moje chyby");
    const int due = 2;
    EXPECT_EQ(entry->item_length, due);
    choose_set("Opakování chyb");
    frame(1500, 500, false);

    // Every due term answered right twice in a row (two cycles of the set) lets them all go.
    std::vector<TermRef> reviewed;
    for (int i = 0; i < 2 * due; ++i) {
        const TermRef t = asked();
        EXPECT_TRUE(t == missed || t == misnamed) << t.name;
        reviewed.push_back(t);
        clock.now += 60;
        press(place_of(t));
        ASSERT_EQ(loop.Quiz_M->clicked_color, kGreen);
        frame(1500, 500, false);
    }
    EXPECT_EQ(std::count(reviewed.begin(), reviewed.end(), missed), 2);
    EXPECT_EQ(std::count(reviewed.begin(), reviewed.end(), misnamed), 2);
    press(on_label("zpět"));
    ASSERT_TRUE(loop.menu_active());
    EXPECT_FALSE(fs::exists(review_file)) << "nothing is due: a set must hold a name";
    const auto& after = loop.Menu_M->maps;
    EXPECT_EQ(
        std::count_if(after.begin(), after.end(), [](const auto& e) { return e.name == "Opakování chyb"; }),
        0);
    EXPECT_FALSE(python_review_set(progress, loop.map_data_h, root));
    const LearningRecord reviewed_record =
        LearningRecord::from_json(json::load_file(progress), "progress.json");
    EXPECT_EQ(reviewed_record.find(missed)->last_seen, clock.now);

    // Quitting saves what is left unsaved: here only the forgotten hash of the removed set.
    screens.at_exit();
    EXPECT_TRUE(LearningRecord::from_json(json::load_file(progress), "").review_set_hashes.empty());
}

}  // namespace
