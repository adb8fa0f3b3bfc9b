// The quiz screen as a whole: construction, the mode and back buttons with their latch, and the
// order in which a frame is composed.
#include <gtest/gtest.h>

#include "QuizTestSupport.h"
#include "platform/Font.h"

namespace {

using namespace quiz_test;

// Checks what the quiz screen does around the questions, by running frames on a QuizRig and
// comparing the recorded drawing calls with the manager's state. drawn_button finds a button in
// the last frame by its label, and tests press inside the rectangle found, because a button's left
// edge moves with its text. Two latches matter throughout: clicked holds back answers and
// mode_clicked holds back the buttons, and a frame with the left button up frees them. A frame
// must therefore be drawn before a button can be looked up, and a release must lie between two
// presses.
constexpr Color kButtonFill{120, 100, 100};
// Outline under the pointer when no press acts there, which includes a press held back by the
// latch.
constexpr Color kHover{140, 140, 160};
// Outline in the frame in which a press takes effect.
constexpr Color kActing{100, 100, 200};

class QuizScreenTest : public QuizTest {};

// The button whose label shows `text`, as drawn in the last frame: its fill and outline rectangles.
struct DrawnButton {
    Call fill, label, outline;
};
// Takes the rectangles on the window that contain the label's top left corner. The text must be
// drawn exactly once in the frame, or the expectation on the label count fails.
DrawnButton drawn_button(const RecordingCanvas& canvas, const Surface& screen, const std::string& text) {
    DrawnButton b;
    const auto labels = canvas.blits_of_text(text);
    EXPECT_EQ(labels.size(), 1u) << text;
    // Without a label there is nothing to search around; the default button makes the caller's own
    // expectations fail instead of reading an empty vector.
    if (labels.empty()) return b;
    b.label = labels.front();
    for (const Call& c : canvas.calls_on(screen)) {
        // Left and top edges belong to the rectangle, right and bottom ones do not: x 1360 with
        // width 220 covers 1360 to 1579.
        const bool around = c.rect.x <= b.label.rect.x && b.label.rect.x < c.rect.x + c.rect.w &&
                            c.rect.y <= b.label.rect.y && b.label.rect.y < c.rect.y + c.rect.h;
        // A later match replaces an earlier one, so the rectangle drawn last counts.
        if (c.kind == Kind::FillRect && around) b.fill = c;
        if (c.kind == Kind::OutlineRect && around) b.outline = c;
    }
    return b;
}

TEST_F(QuizScreenTest, NewScreenStartsInClickOnModeWithPoolsOfItsOwn) {
    QuizRig rig(central_europe());
    // Set before the first quiz() call, which builds the manager: the highlight limit is taken
    // from the clock at that moment, 1234 + 5000 = 6234.
    rig.input.ticks = 1234;
    QuizLoopManager& q = rig.quiz();
    EXPECT_TRUE(q.active);
    EXPECT_TRUE(static_cast<bool>(q));
    EXPECT_EQ(q.mode, 1);
    EXPECT_EQ(q.screen_offset, (MapView::Offset{0, 0}));
    EXPECT_EQ(q.map_data, (std::array<MapData*, 3>{&rig.low, &rig.medium, &rig.high}));
    EXPECT_EQ(&q.items, &rig.items) << "the set is read where the caller keeps it, not copied";
    EXPECT_EQ(q.highlight_until, 1234 + 5000);
    // The answer latch starts closed, so a press still held from before the screen opened is not
    // judged.
    EXPECT_TRUE(q.clicked);
    EXPECT_FALSE(q.mode_clicked);
    EXPECT_FALSE(q.input_capture.active) << "the capture starts only with naming or test mode";
    EXPECT_FALSE(q.tested_place.has_value());
    EXPECT_EQ(q.font.point_size(), 30);
    EXPECT_EQ(q.mode_names, (std::array<std::string, 3>{"mód: klikni na", "mód: pojmenuj", "mód: kvíz"}));
    EXPECT_EQ(q.answer_surface.width(), 1920);
    EXPECT_EQ(q.answer_surface.height(), 1080);
    EXPECT_EQ(q.answer_surface.get_pixel(700, 300).a, 0);
    EXPECT_EQ(q.highlight_surface.alpha_mod(), 100);

    // The pools are copies: consuming them leaves the set alone.
    EXPECT_EQ(q.tested_terms_pool, rig.items);
    EXPECT_EQ(q.next_tested_terms_pool, rig.items);
    // Asking a term takes it out of the pool, which is how the copies are told from the set they
    // were made from.
    q.check_tested_place_and_draw();
    EXPECT_NE(q.tested_terms_pool, rig.items);
    EXPECT_EQ(rig.items, central_europe());
}

TEST_F(QuizScreenTest, PressHeldOverFromTheMenuIsNotJudged) {
    QuizRig rig(central_europe());
    rig.input.left = true;  // the press that chose the set in the menu, still held
    rig.input.mouse_x = 970;
    rig.input.mouse_y = 550;
    std::uint32_t t = 100;
    for (int i = 0; i < 3; ++i) rig.frame(t += 16);
    QuizLoopManager& q = rig.quiz();
    ASSERT_TRUE(q.tested_place.has_value());
    const TermRef asked = *q.tested_place;
    EXPECT_FALSE(q.previous_term.has_value());

    rig.input.left = false;
    // A frame with the button up opens the latch but is no answer itself, so the asked term
    // stands.
    rig.frame(t += 16);
    EXPECT_EQ(q.tested_place, asked);
    rig.click(5, 500, t);
    EXPECT_EQ(q.previous_term, asked) << "a fresh press after the release is an answer";
}

TEST_F(QuizScreenTest, ModeButtonCyclesOncePerPress) {
    struct Case {
        const char* what;
        ItemSet set;
        std::vector<int> modes;  // after each press
    };
    // The first set has 3 + 2 + 1 + 3 = 9 counted entries, its three user-drawn ones left out. The
    // third reaches 4 + 2 + 1 + 3 = 10, but only 3 + 2 + 1 + 1 = 7 of them differ. Where a test is
    // refused, the button leads from mode 2 to mode 1.
    const Case cases[] = {
        {"9 counted entries and user-drawn areas: no test",
         ItemSet{{LayerKey::Points, {"Praha", "Brno", "Praha"}},
                 {LayerKey::Polygons, {"Polsko", "Řecko"}},
                 {LayerKey::BluePolygons, {"Balaton"}},
                 {LayerKey::Lines, {"Labe", "Labe", "Labe"}},
                 {LayerKey::NewPolygons, {"Oblast", "Oblast", "Oblast"}}},
         {2, 1, 2, 1}},
        {"10 counted entries, all distinct: a test, then click-on mode again",
         ItemSet{{LayerKey::Points, {"Praha", "Brno", "Daleko", "Vídeň"}},
                 {LayerKey::Polygons, {"Polsko", "Řecko"}},
                 {LayerKey::BluePolygons, {"Balaton"}},
                 {LayerKey::Lines, {"Labe", "Dunaj", "Vltava"}}},
         {2, 3, 1, 2}},
        // Enough entries, but ten distinct terms cannot be drawn from them.
        {"10 counted entries, 7 distinct: no test",
         ItemSet{{LayerKey::Points, {"Praha", "Brno", "Daleko", "Praha"}},
                 {LayerKey::Polygons, {"Polsko", "Řecko"}},
                 {LayerKey::BluePolygons, {"Balaton"}},
                 {LayerKey::Lines, {"Labe", "Labe", "Labe"}}},
         {2, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuizRig rig(c.set);
        QuizLoopManager& q = rig.quiz();
        std::uint32_t t = 0;
        rig.frame(t += 16);
        for (int expected : c.modes) {
            // Looked up anew for each press, because the label changes with the mode and the
            // button's left edge with it.
            const DrawnButton b = drawn_button(rig.canvas, rig.screen, q.mode_names[q.mode - 1]);
            rig.input.mouse_x = b.fill.rect.x + 5;
            rig.input.mouse_y = b.fill.rect.y + 5;
            rig.input.left = true;
            for (int i = 0; i < 4; ++i) rig.frame(t += 16);  // held: one switch only
            EXPECT_EQ(q.mode, expected);
            // Entering test mode shifts the map and leaving it puts the map back, so the offset
            // has to follow the mode after each press.
            EXPECT_EQ(q.screen_offset,
                      expected == 3 ? (MapView::Offset{-400, 100}) : (MapView::Offset{0, 0}));
            rig.input.left = false;
            rig.frame(t += 16);
            EXPECT_FALSE(q.mode_clicked);
        }
    }
}

TEST_F(QuizScreenTest, CountedEntriesTakeRepeatsAndLeaveOutUserDrawnAreas) {
    struct Case {
        ItemSet set;
        int counted;
    };
    // Repeats count: 2 + 1 = 3 in the second set. In the third, 1 + 2 = 3, while the four
    // user-drawn entries add nothing.
    const Case cases[] = {
        {ItemSet{}, 0},
        {ItemSet{{LayerKey::Points, {"Praha", "Praha"}}, {LayerKey::Lines, {"Labe"}}}, 3},
        {ItemSet{{LayerKey::Polygons, {"Polsko"}},
                 {LayerKey::BluePolygons, {"Balaton", "Balaton"}},
                 {LayerKey::NewPolygons, {"Oblast", "Oblast", "Oblast", "Oblast"}}},
         3},
    };
    for (const Case& c : cases) {
        QuizRig rig(c.set);
        EXPECT_EQ(rig.quiz().counted_entries(), c.counted);
    }
}

TEST_F(QuizScreenTest, NamingModeStartsTheCaptureAfreshAndClickOnModeLeavesItOn) {
    QuizRig rig(central_europe());
    QuizLoopManager& q = rig.quiz();
    // The capture starts inactive; it is turned on by hand here so that there is old text for
    // naming mode to throw away.
    q.input_capture.activate();
    rig.type("abc");
    q.switch_modes(2);
    EXPECT_TRUE(q.input_capture.active);
    EXPECT_EQ(q.input_capture.input_text, "");
    rig.type("Brno");
    q.switch_modes(1);
    EXPECT_TRUE(q.input_capture.active) << "no mode change turns the capture off";
    EXPECT_EQ(q.input_capture.input_text, "Brno");
}

TEST_F(QuizScreenTest, ButtonsKeepTheirRightEdgeWhateverTheLabel) {
    for (int m = 1; m <= 3; ++m) {
        SCOPED_TRACE(m);
        QuizRig rig(central_europe(), 1600, 900);
        QuizLoopManager& q = rig.quiz();
        // Set directly, since switch_modes(3) could refuse a test on this set and land in another
        // mode.
        q.mode = m;  // only the label matters here
        rig.frame(16);
        const DrawnButton mode = drawn_button(rig.canvas, rig.screen, q.mode_names[m - 1]);
        EXPECT_EQ(mode.fill.color, kButtonFill);
        EXPECT_EQ(mode.fill.rect.x + mode.fill.rect.w, 1600 - 20);
        EXPECT_EQ(mode.fill.rect.y, 900 - 50);
        EXPECT_EQ(mode.fill.rect.h, 45);
        // Ten pixels of margin on either side of the text. A label 200 wide gives a button 220
        // wide, from 1360 to the fixed right edge at 1580.
        EXPECT_EQ(mode.fill.rect.w, mode.label.rect.w + 20);
        EXPECT_EQ(mode.label.rect.x, mode.fill.rect.x + 10);
        EXPECT_EQ(mode.label.rect.y, 900 - 45);
        EXPECT_EQ(mode.outline.rect, mode.fill.rect);
        EXPECT_EQ(mode.outline.width, 4);
        EXPECT_EQ(mode.outline.color, kBlack);

        const DrawnButton back = drawn_button(rig.canvas, rig.screen, "zpět");
        EXPECT_EQ(back.fill.rect.x + back.fill.rect.w, 1600 - 20);
        EXPECT_EQ(back.fill.rect.y, 900 - 100);
        EXPECT_EQ(back.fill.rect.w, back.label.rect.w + 20);
        EXPECT_EQ(back.label.rect.y, 900 - 95);
    }
}

TEST_F(QuizScreenTest, ButtonOutlineShowsHoverActionAndLatch) {
    QuizRig rig(central_europe());
    QuizLoopManager& q = rig.quiz();
    rig.frame(16);
    const Rect back = drawn_button(rig.canvas, rig.screen, "zpět").fill.rect;
    rig.input.mouse_x = back.x + 2;
    rig.input.mouse_y = back.y + 2;
    rig.frame(32);
    EXPECT_EQ(drawn_button(rig.canvas, rig.screen, "zpět").outline.color, kHover);

    // A press that started on the mode button and slid onto the back button does not act there.
    q.mode_clicked = true;
    rig.input.left = true;
    // The latch is closed, so the press neither ends the screen nor shows the acting colour; the
    // pointer still counts as hovering.
    rig.frame(48);
    EXPECT_EQ(drawn_button(rig.canvas, rig.screen, "zpět").outline.color, kHover);
    EXPECT_TRUE(q.active);
    rig.input.left = false;
    // This frame with the button up frees the latch; without it the press in the next frame would
    // be held back too.
    rig.frame(64);
    EXPECT_FALSE(q.mode_clicked);
    rig.input.left = true;
    rig.frame(80);
    EXPECT_EQ(drawn_button(rig.canvas, rig.screen, "zpět").outline.color, kActing);
    EXPECT_FALSE(q.active);
}

TEST_F(QuizScreenTest, BackButtonEndsTheScreenAfterDrawingTheWholeFrame) {
    QuizRig rig(central_europe());
    QuizLoopManager& q = rig.quiz();
    std::uint32_t t = 0;
    rig.frame(t += 16);
    const Rect back = drawn_button(rig.canvas, rig.screen, "zpět").fill.rect;
    rig.input.mouse_x = back.x + 5;
    rig.input.mouse_y = back.y + 5;
    rig.input.left = true;
    rig.frame(t += 16);
    EXPECT_FALSE(q.active);
    EXPECT_EQ(rig.canvas.blits_of_text("mód: klikni na").size(), 1u) << "the mode button is drawn too";
    ASSERT_TRUE(q.previous_term.has_value()) << "in click-on mode the press is an answer as well";
    // The press is judged at the back button's place, which is not a hit on the asked term, hence
    // the wrong colour.
    EXPECT_EQ(q.clicked_color, kRed);
}

TEST_F(QuizScreenTest, FrameIsComposedOverlayFirstThenMapThenAnswersThenButtons) {
    QuizRig rig(central_europe());
    QuizLoopManager& q = rig.quiz();
    // Any shift other than {0, 0} would do: it tells the map's copy from the two overlays, which
    // are copied at the origin.
    q.screen_offset = {-400, 100};
    // Off-screen, so that the map shows as a copy onto the window (on the window it is not copied at
    // all: MapOnWindowTest).
    q.draw_on_window = false;
    rig.frame(16);
    std::vector<Call> blits = rig.canvas.calls_of(Kind::Blit);
    std::vector<const Surface*> order;
    std::vector<std::pair<int, int>> where;
    for (const Call& c : blits) {
        if (c.source == &q.highlight_surface || c.source == &q.draw_surface ||
            c.source == &q.answer_surface) {
            order.push_back(c.source);
            where.emplace_back(c.rect.x, c.rect.y);
            // The highlight overlay is merged into the map surface and so moves with the map's
            // shift; the answer overlay goes straight onto the window and stays put.
            EXPECT_EQ(c.target, c.source == &q.highlight_surface ? &q.draw_surface : &rig.screen);
        }
    }
    EXPECT_EQ(order, (std::vector<const Surface*>{&q.highlight_surface, &q.draw_surface, &q.answer_surface}));
    EXPECT_EQ(where, (std::vector<std::pair<int, int>>{{0, 0}, {-400, 100}, {0, 0}}));

    // Everything drawn on the window after the answer overlay belongs to the buttons, which so lie on top.
    const auto on_screen = rig.canvas.calls_on(rig.screen);
    auto answers = std::find_if(on_screen.begin(), on_screen.end(),
                                [&](const Call& c) { return c.source == &q.answer_surface; });
    // Has to stop the test here: answers + 1 on an end iterator would be undefined.
    ASSERT_NE(answers, on_screen.end());
    // Two fills after the overlay are the mode button and the back button; the check below makes
    // sure that no rectangle was drawn before it.
    EXPECT_EQ(
        std::count_if(answers + 1, on_screen.end(), [](const Call& c) { return c.kind == Kind::FillRect; }),
        2);
    EXPECT_TRUE(std::none_of(on_screen.begin(), answers, [](const Call& c) {
        return c.kind == Kind::FillRect || c.kind == Kind::OutlineRect;
    }));
}

TEST_F(QuizScreenTest, ModeButtonIntoClickOnModeHeldIntoTheNextFrameIsAnAnswer) {
    // Naming mode latches on Return, so the left button is free there; a refused test mode lands in
    // click-on mode with the press still held.
    QuizRig rig(central_europe());
    QuizLoopManager& q = rig.quiz();
    std::uint32_t t = 0;
    rig.frame(t += 16);
    q.switch_modes(2);
    rig.frame(t += 16);
    ASSERT_TRUE(q.tested_place.has_value());
    const TermRef asked = *q.tested_place;
    const DrawnButton b = drawn_button(rig.canvas, rig.screen, "mód: pojmenuj");
    rig.input.mouse_x = b.fill.rect.x + 5;
    rig.input.mouse_y = b.fill.rect.y + 5;
    rig.input.left = true;
    rig.frame(t += 16);
    // This set allows no test, so the press led from mode 2 past mode 3 into mode 1. The switching
    // frame itself judges nothing; the next one, with the button still down, does.
    ASSERT_EQ(q.mode, 1);
    EXPECT_FALSE(q.previous_term.has_value());
    rig.frame(t += 16);
    EXPECT_EQ(q.previous_term, asked);
    EXPECT_EQ(q.clicked_color, kRed);
}

TEST_F(QuizScreenTest, ResizeRemakesTheMapSurfacesButNotTheAnswerOverlay) {
    QuizRig rig(central_europe());
    QuizLoopManager& q = rig.quiz();
    rig.send(Event::resized(1280, 720));
    EXPECT_EQ(q.draw_surface.width(), 1280);
    EXPECT_EQ(q.highlight_surface.height(), 720);
    // The overlay keeps its 1920 x 1080 size whatever the window becomes.
    EXPECT_EQ(q.answer_surface.width(), 1920);
}

}  // namespace
