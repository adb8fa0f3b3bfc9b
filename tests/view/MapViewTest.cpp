/*
 * Checks how a MapView turns map units into surface pixels and how events change its scale and
 * position. Each test builds a fresh ViewRig, sets the view's public fields directly, calls a
 * method or sends events through input(), and reads the fields back, so no state passes between
 * tests. Surface x is position x plus scale times map x, while surface y is position y minus scale
 * times map y. Wheel, right-button drag and clamp all write to the same position, so a test that
 * expects an exact unclamped position must start from values inside the bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "view/MapView.h"

namespace {

// ---------------------------------------------------------------- construction and transform

TEST(MapView, StartsAtTheDocumentedViewWithLevelsStoredCoarsestFirst) {
    ViewRig rig(1280, 720);
    const MapView& v = rig.view;
    // ViewRig hands the levels to the constructor as high, medium, low, but map_data holds them in
    // the reverse order. The tests on map_index rely on this: 0 is the coarsest level and 2 the
    // finest.
    EXPECT_EQ(v.map_data[0], &rig.low);
    EXPECT_EQ(v.map_data[1], &rig.medium);
    EXPECT_EQ(v.map_data[2], &rig.high);
    // Comparing addresses shows that the view refers to the caller's window surface and holds no
    // copy. The clamp test that replaces rig.screen depends on this.
    EXPECT_EQ(&v.screen, &rig.screen);
    EXPECT_EQ(v.map_index, 0);
    EXPECT_EQ(v.position, (MapView::Pair{900, 900}));
    EXPECT_EQ(v.scale, 7);
    EXPECT_EQ(v.screen_offset, (MapView::Offset{0, 0}));
    EXPECT_FALSE(v.mouse_pos.has_value());
    EXPECT_EQ(v.original_map_size, (MapView::Pair{400, 400}));
    EXPECT_EQ(v.draw_surface.width(), 1280);
    EXPECT_EQ(v.draw_surface.height(), 720);
    EXPECT_EQ(v.draw_surface.kind(), Surface::Kind::Opaque);
    EXPECT_EQ(v.highlight_surface.width(), 1280);
    EXPECT_EQ(v.highlight_surface.height(), 720);
    EXPECT_EQ(v.highlight_surface.kind(), Surface::Kind::PerPixelAlpha);
    EXPECT_EQ(v.highlight_surface.alpha_mod(), 100);
    EXPECT_EQ(MapView::MAX_SCALE, 300);
    EXPECT_EQ(MapView::MIN_SCALE, 5);
    EXPECT_EQ(MapView::SCALE_STEP, 1.4);
}

struct TransformCase {
    // The surface pixel on which map point (0, 0) lands, as the first case shows: map {0, 0} at
    // position {900, 900} gives {900, 900}.
    double scale;
    MapView::Pair position;
    Point map;
    // Where `map` must land; the same pair is then used backwards, so one row checks both
    // directions.
    Point surface;
};

class Transform : public ::testing::TestWithParam<TransformCase> {};

// Sets scale and position directly and sends no event, so nothing clamps them. That is why a row
// may use a position as extreme as {-5000, 20000}.
TEST_P(Transform, MapsMapUnitsToSurfacePixelsAndBack) {
    const auto& c = GetParam();
    ViewRig rig;
    rig.view.scale = c.scale;
    rig.view.position = c.position;
    const Point got = rig.view.scale_point(c.map.x, c.map.y);
    EXPECT_NEAR(got.x, c.surface.x, 1e-9);
    EXPECT_NEAR(got.y, c.surface.y, 1e-9);
    const Point back = rig.view.unscale_point(c.surface);
    EXPECT_NEAR(back.x, c.map.x, 1e-9);
    EXPECT_NEAR(back.y, c.map.y, 1e-9);
}

// The fourth row traced: x = 876 + 14.42 * 9.8 = 1017.316 and y = 1044 - 50.09 * 9.8 = 553.118.
// Rows with negative coordinates catch a lost sign in the flipped y axis.
INSTANTIATE_TEST_SUITE_P(Cases, Transform,
                         ::testing::Values(TransformCase{7, {900, 900}, {0, 0}, {900, 900}},
                                           TransformCase{7, {900, 900}, {10, 20}, {970, 760}},
                                           TransformCase{7, {900, 900}, {-180, -90}, {-360, 1530}},
                                           TransformCase{
                                               9.8, {876, 1044}, {14.42, 50.09}, {1017.316, 553.118}},
                                           TransformCase{300, {-5000, 20000}, {-1.5, 2.25}, {-5450, 19325}}));

TEST(MapView, ScalePointsKeepsOrderAndReusesTheBuffer) {
    ViewRig rig;
    rig.view.scale = 2;
    rig.view.position = {10, 20};
    const Polygon map{{0, 0}, {1, 1}, {-3, 4}};
    const Polygon want{{10, 20}, {12, 18}, {4, 12}};
    EXPECT_EQ(rig.view.scale_points(map), want);
    // The buffer starts with five stale points, more than the three to be written, so the call has
    // to shrink it as well as overwrite it. An implementation that appended or left the tail would
    // fail the comparison.
    Polygon buffer{{99, 99}, {98, 98}, {97, 97}, {96, 96}, {95, 95}};
    rig.view.scale_points(map, buffer);
    EXPECT_EQ(buffer, want);
}

TEST(MapView, ScaleBboxTakesTheTopEdgeFromTheNorthernEdge) {
    ViewRig rig;
    rig.view.scale = 2;
    rig.view.position = {10, 20};
    // [min_x, min_y, max_x, max_y] in map units; y flips, so the result's min_y comes from max_y.
    const MapView::Bbox got = rig.view.scale_bbox({-1, -2, 3, 5});
    // Traced with scale 2: x runs from 10 - 2 = 8 to 10 + 6 = 16. The top is 20 - 2 * 5 = 10 and
    // the bottom 20 + 2 * 2 = 24, so min stays below max after the flip.
    EXPECT_EQ(got, (MapView::Bbox{8, 10, 16, 24}));
}

// ---------------------------------------------------------------- zoom

TEST(Zoom, LadderFromTheStartScaleHasThirteenValuesAndRefusesStepsPastTheLimits) {
    // Neighbouring values differ by the factor 1.4. The start scale 7 is the second entry, because
    // one step down, 7 / 1.4, lands right on MIN_SCALE and is still accepted.
    const std::vector<double> ladder = {5.0,
                                        7,
                                        9.8,
                                        13.72,
                                        19.208,
                                        26.8912,
                                        37.64768,
                                        52.706752,
                                        73.7894528,
                                        103.30523392,
                                        144.627327488,
                                        202.4782584832,
                                        7 * std::pow(1.4, 11)};
    ViewRig rig;
    MapView& v = rig.view;
    v.input(wheel_at(-1, 960, 540));
    EXPECT_DOUBLE_EQ(v.scale, 5.0);
    v.input(wheel_at(-1, 960, 540));  // about 3.57 would pass MIN_SCALE
    EXPECT_DOUBLE_EQ(v.scale, 5.0);
    // Twelve steps up from 5.0, so the start scale is passed again on the way. The tolerance is
    // relative because rounding errors grow with the scale.
    for (std::size_t i = 1; i < ladder.size(); ++i) {
        v.input(wheel_at(1, 960, 540));
        EXPECT_NEAR(v.scale, ladder[i], 1e-9 * ladder[i]) << "step " << i;
    }
    EXPECT_NEAR(v.scale, 283.47, 0.01);
    v.input(wheel_at(1, 960, 540));  // about 396.86 would pass MAX_SCALE: refused whole
    EXPECT_NEAR(v.scale, 7 * std::pow(1.4, 11), 1e-9);
}

// An amount of 3 gives 7 * 1.4 = 9.8 and not three steps (19.208). An amount of 0 is no step at
// all, and -5 goes down just once, to 5.
TEST(Zoom, OnlyTheSignOfTheWheelAmountCounts) {
    struct Case {
        int amount;
        double want;
    };
    for (const Case c : {Case{3, 9.8}, Case{1, 9.8}, Case{0, 7}, Case{-1, 5}, Case{-5, 5}}) {
        // A new rig per amount, so that each one is measured from scale 7 and not from the result
        // of the previous case.
        ViewRig rig;
        rig.view.input(wheel_at(c.amount, 960, 540));
        EXPECT_NEAR(rig.view.scale, c.want, 1e-12) << "amount " << c.amount;
    }
}

TEST(Zoom, StepInAboutThePointerKeepsTheMapPointUnderIt) {
    ViewRig rig;
    MapView& v = rig.view;
    v.input(wheel_at(1, 960, 540));
    EXPECT_NEAR(v.scale, 9.8, 1e-12);
    // The distance from pointer to map origin grows by the same factor as the scale: 960 + (900 -
    // 960) * 1.4 = 876 and 540 + (900 - 540) * 1.4 = 1044. Both lie inside the clamp bounds for
    // scale 9.8.
    EXPECT_NEAR(v.position[0], 876, 1e-9);
    EXPECT_NEAR(v.position[1], 1044, 1e-9);
}

TEST(Zoom, MapPointUnderThePointerStaysThereInTestModeOffset) {
    // In test mode the map surface sits at [-400, 100]: the pointer's surface pixel is what counts.
    ViewRig rig;
    MapView& v = rig.view;
    v.screen_offset = {-400, 100};
    v.scale = 26.8912;
    v.position = {300, 2000};
    const int px = 700, py = 600;
    // Subtracting the offset turns window pixels into surface pixels: 700 + 400 = 1100 and 600 -
    // 100 = 500. Unscaling the raw window pixel would follow a different map point, which does
    // move when zooming.
    const Point before = v.unscale_point({double(px + 400), double(py - 100)});
    // Two steps in and one out leave a net factor of 1.4, from 26.8912 to 37.64768. The position
    // stays far inside the bounds throughout; a clamp would shift the map away from the pointer
    // and fail the test.
    v.input(wheel_at(1, px, py));
    v.input(wheel_at(1, px, py));
    v.input(wheel_at(-1, px, py));
    const Point after = v.unscale_point({double(px + 400), double(py - 100)});
    EXPECT_NEAR(v.scale, 37.64768, 1e-9);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
}

struct OutsideCase {
    std::string name;
    MapView::Offset offset;
    // Window pixels of the wheel event, before the offset is taken off.
    int x, y;
};

class WheelOutsideMapArea : public ::testing::TestWithParam<OutsideCase> {};

// The expected position is the same for all the offsets used, since the lower x bound and the
// upper y bound, the two hit here, do not depend on the offset.
TEST_P(WheelOutsideMapArea, ChangesNothingButStillClamps) {
    const auto& c = GetParam();
    ViewRig rig;
    MapView& v = rig.view;
    v.screen_offset = c.offset;
    v.position = {-5000, 9000};  // out of bounds: the clamp must still move it
    v.input(wheel_at(1, c.x, c.y));
    EXPECT_EQ(v.scale, 7);
    // Scale 7 in 1920 x 1080: x in [1920 - 1400, 1400 - offset_x], y in [1080 - 1400 + offset_y, 1400].
    EXPECT_EQ(v.position[0], 520);
    EXPECT_EQ(v.position[1], 1400);
}

// Each point is the first pixel beyond an edge. With offset -400 the 1920 wide surface ends at
// 1920 - 400 = 1520, so x = 1520 is already outside; likewise y = 1080 is outside a 1080 high area
// starting at 0.
INSTANTIATE_TEST_SUITE_P(Cases, WheelOutsideMapArea,
                         ::testing::Values(OutsideCase{"right_of_test_mode_area", {-400, 100}, 1520, 500},
                                           OutsideCase{"above_test_mode_area", {-400, 100}, 500, 99},
                                           OutsideCase{"above_term_creator_area", {0, 70}, 500, 69},
                                           OutsideCase{"left_of_window", {0, 0}, -1, 500},
                                           OutsideCase{"below_window", {0, 0}, 500, 1080}),
                         [](const auto& info) { return info.param.name; });

TEST(Zoom, InsideTheAreaEdgesStillZooms) {
    // left <= x < left + width, top <= y < top + height.
    for (auto [x, y] : {std::pair{0, 70}, std::pair{1919, 1149}}) {
        // With offset 70 the area covers y from 70 to 1149. The last row lies below the 1080 high
        // window yet still zooms, because the area is the map surface's rectangle and is not cut
        // to the window.
        ViewRig rig;
        rig.view.screen_offset = {0, 70};
        rig.view.input(wheel_at(1, x, y));
        EXPECT_NEAR(rig.view.scale, 9.8, 1e-12) << x << "," << y;
    }
}

// ---------------------------------------------------------------- detail level

TEST(DetailLevel, AlongTheLadderForQuizAndTermCreator) {
    // Ladder index 0 is 5.0, 1 is the start scale 7, 12 is about 283.47.
    const std::vector<int> quiz = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2};
    // Differs from the quiz list at indices 8 and 9 (about 73.8 and 103.3), where the term creator
    // already uses the finest level. In both lists 9.8 is still coarse and 13.72 is medium.
    const std::vector<int> term_creator = {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
    ViewRig rig;
    MapView& v = rig.view;
    // Steps down to 5.0 first, so that loop index i matches the ladder index.
    v.input(wheel_at(-1, 960, 540));
    for (std::size_t i = 0; i < quiz.size(); ++i) {
        if (i > 0) v.input(wheel_at(1, 960, 540));
        v.choose_map_index(MapView::QUIZ_MEDIUM_FROM, MapView::QUIZ_HIGH_FROM);
        EXPECT_EQ(v.map_index, quiz[i]) << "quiz at scale " << v.scale;
        v.choose_map_index(MapView::TERM_CREATOR_MEDIUM_FROM, MapView::TERM_CREATOR_HIGH_FROM);
        EXPECT_EQ(v.map_index, term_creator[i]) << "term creator at scale " << v.scale;
    }
}

TEST(DetailLevel, ThresholdsBelongToTheUpperLevel) {
    struct Case {
        double scale;
        int quiz, term_creator;
    };
    for (const Case c : {Case{9.999, 0, 0}, Case{10, 1, 1}, Case{59.99, 1, 1}, Case{60, 1, 2},
                         Case{119.9, 1, 2}, Case{120, 2, 2}, Case{300, 2, 2}}) {
        ViewRig rig;
        rig.view.scale = c.scale;
        rig.view.choose_map_index(10, 120);
        EXPECT_EQ(rig.view.map_index, c.quiz) << c.scale;
        rig.view.choose_map_index(10, 60);
        EXPECT_EQ(rig.view.map_index, c.term_creator) << c.scale;
    }
}

// ---------------------------------------------------------------- clamp

struct ClampCase {
    std::string name;
    int width, height;
    // Top-left corner of the map surface in the window; it widens the x range when negative and
    // raises the lower y bound when positive.
    MapView::Offset offset;
    double scale;
    MapView::Pair from, to;
};

class Clamp : public ::testing::TestWithParam<ClampCase> {};

// The map reaches 200 units either side of its origin, so at scale 5 it spans 1000 pixels each
// way. Position x must be at most 1000 to leave no gap on the left and at least 1920 - 1000 = 920
// to leave none on the right.
TEST_P(Clamp, HoldsThePositionWithinTheBounds) {
    const auto& c = GetParam();
    ViewRig rig(c.width, c.height);
    MapView& v = rig.view;
    v.screen_offset = c.offset;
    v.scale = c.scale;
    v.position = c.from;
    v.clamp_position();
    EXPECT_EQ(v.position, c.to);
    // Any event clamps as well.
    v.position = c.from;
    v.input(Event::of(Event::Type::Other));
    EXPECT_EQ(v.position, c.to);
}

// In the crossed rows the lower bound is 2560 - 1000 = 1560 and the upper one 1000. Both a low and
// a high start must end at 1560, so the lower bound has to be applied last.
INSTANTIATE_TEST_SUITE_P(
    Cases, Clamp,
    ::testing::Values(
        // 1920 x 1080 at scale 5: x in [920, 1000], y in [80, 1000].
        ClampCase{"hd_x_raised_to_min", 1920, 1080, {0, 0}, 5, {900, 500}, {920, 500}},
        ClampCase{"hd_x_lowered_to_max", 1920, 1080, {0, 0}, 5, {1001, 500}, {1000, 500}},
        ClampCase{"hd_y_raised_to_min", 1920, 1080, {0, 0}, 5, {950, 79.5}, {950, 80}},
        ClampCase{"hd_y_lowered_to_max", 1920, 1080, {0, 0}, 5, {950, 1200}, {950, 1000}},
        ClampCase{"hd_inside_untouched", 1920, 1080, {0, 0}, 5, {937.25, 640.5}, {937.25, 640.5}},
        // 2560 x 1440 at scale 5: the bounds cross and the lower one wins.
        ClampCase{"qhd_crossed_bounds_low", 2560, 1440, {0, 0}, 5, {0, 700}, {1560, 700}},
        ClampCase{"qhd_crossed_bounds_high", 2560, 1440, {0, 0}, 5, {5000, 700}, {1560, 700}},
        // Test-mode offset [-400, 100] at scale 7: x in [520, 1800], y in [-220, 1400].
        ClampCase{"test_mode_low_corner", 1920, 1080, {-400, 100}, 7, {0, -1000}, {520, -220}},
        ClampCase{"test_mode_high_corner", 1920, 1080, {-400, 100}, 7, {5000, 5000}, {1800, 1400}},
        ClampCase{"test_mode_inside", 1920, 1080, {-400, 100}, 7, {1799, -219}, {1799, -219}},
        // Term-creator offset [0, 70] at scale 7: y in [-250, 1400].
        ClampCase{"term_creator_y", 1920, 1080, {0, 70}, 7, {900, -300}, {900, -250}}),
    [](const auto& info) { return info.param.name; });

TEST(Clamp, UsesTheWindowsCurrentSize) {
    ViewRig rig(1920, 1080);
    MapView& v = rig.view;
    v.scale = 5;
    v.position = {900, 500};
    // No resize event is sent, so draw_surface keeps its old width. The result 1560 = 2560 - 1000
    // therefore comes from the window surface; the old width would give 920.
    rig.screen = Surface(2560, 1440, Surface::Kind::Opaque);  // the window grew
    v.clamp_position();
    EXPECT_EQ(v.position[0], 1560);
}

// ---------------------------------------------------------------- drag

// One step of a scripted drag: where the pointer is, whether the right button is held, and what the
// view should hold afterwards.
struct DragStep {
    std::string what;
    Event::Type type;
    int x, y;
    bool right;
    MapView::Pair position;
    // Pointer position that the next move is measured from, in window pixels; empty when no drag
    // is running.
    std::optional<MapView::Offset> anchor;
};

// Steps build on each other, as position and anchor carry over from one to the next. Changing a
// step therefore changes what the later ones must expect.
void run_drag(MapView& v, const std::vector<DragStep>& steps) {
    for (const DragStep& s : steps) {
        v.input(event_at(s.type, s.x, s.y, s.right));
        EXPECT_EQ(v.position, s.position) << s.what;
        EXPECT_EQ(v.mouse_pos, s.anchor) << s.what;
    }
}

// Each event adds the pointer's movement since the anchor and then moves the anchor: (520 - 500,
// 490 - 500) turns {1000, 1000} into {1020, 990}. The release clears the anchor without moving the
// map, although the pointer is elsewhere by then.
TEST(Drag, FollowsThePolledPointerWhileTheRightButtonIsHeld) {
    ViewRig rig;
    rig.view.scale = 20;  // the map is 8000 px wide: room to move
    rig.view.position = {1000, 1000};
    using T = Event::Type;
    run_drag(rig.view,
             {
                 {"press", T::MouseButtonDown, 500, 500, true, {1000, 1000}, MapView::Offset{500, 500}},
                 {"move", T::MouseMotion, 520, 490, true, {1020, 990}, MapView::Offset{520, 490}},
                 // Not only motion: any event moves the map to the polled pointer.
                 {"key while dragging", T::KeyDown, 530, 495, true, {1030, 995}, MapView::Offset{530, 495}},
                 {"release", T::MouseButtonUp, 600, 600, false, {1030, 995}, std::nullopt},
                 {"move after release", T::MouseMotion, 650, 650, false, {1030, 995}, std::nullopt},
             });
}

TEST(Drag, PressOutsideTheMapAreaStartsNone) {
    ViewRig rig;
    rig.view.scale = 20;
    rig.view.position = {1000, 1000};
    rig.view.screen_offset = {0, 70};
    using T = Event::Type;
    run_drag(rig.view,
             {
                 {"press above area", T::MouseButtonDown, 500, 60, true, {1000, 1000}, std::nullopt},
                 {"still outside", T::MouseMotion, 520, 65, true, {1000, 1000}, std::nullopt},
                 // Entering with the button held starts the drag there, without a jump.
                 {"enters", T::MouseMotion, 530, 80, true, {1000, 1000}, MapView::Offset{530, 80}},
                 {"moves", T::MouseMotion, 540, 100, true, {1010, 1020}, MapView::Offset{540, 100}},
             });
}

// Outside the area neither position nor anchor is updated, so the return is measured from the last
// point inside: 580 - 500 = 80 and 540 - 500 = 40 are added at once.
TEST(Drag, LeavingTheAreaKeepsTheAnchorAndTheMapJumpsOnReturn) {
    ViewRig rig;
    rig.view.scale = 20;
    rig.view.position = {1000, 1000};
    rig.view.screen_offset = {0, 70};
    using T = Event::Type;
    run_drag(rig.view,
             {
                 {"press", T::MouseButtonDown, 500, 500, true, {1000, 1000}, MapView::Offset{500, 500}},
                 {"leaves", T::MouseMotion, 520, 20, true, {1000, 1000}, MapView::Offset{500, 500}},
                 {"out further", T::MouseMotion, 700, 10, true, {1000, 1000}, MapView::Offset{500, 500}},
                 {"returns", T::MouseMotion, 580, 540, true, {1080, 1040}, MapView::Offset{580, 540}},
                 {"release", T::MouseButtonUp, 580, 540, false, {1080, 1040}, std::nullopt},
             });
}

// The pull of 50 pixels would give 1440, but the position stops at 1400. The anchor still moves on
// to 150, so the part cut off is not kept for later.
TEST(Drag, IsClampedAtTheMapEdge) {
    ViewRig rig;
    rig.view.position = {1390, 900};  // scale 7: x at most 1400
    using T = Event::Type;
    run_drag(rig.view,
             {
                 {"press", T::MouseButtonDown, 100, 100, true, {1390, 900}, MapView::Offset{100, 100}},
                 {"pull east", T::MouseMotion, 150, 100, true, {1400, 900}, MapView::Offset{150, 100}},
             });
}

// ---------------------------------------------------------------- text capture and resize

TEST(MapViewInput, PassesKeysToTheTextCapture) {
    ViewRig rig;
    rig.view.input(Event::key_down(Key::Other, "x"));
    EXPECT_EQ(rig.view.input_capture.input_text, "");  // not capturing
    rig.view.input_capture.activate();
    // Text is appended as delivered, so a letter of more than one UTF-8 byte has to arrive whole.
    rig.view.input(Event::key_down(Key::Other, "ř"));
    rig.view.input(Event::key_down(Key::Other, "a"));
    EXPECT_EQ(rig.view.input_capture.input_text, "řa");
}

TEST(MapViewInput, ResizeRemakesBothSurfacesAndNothingElse) {
    ViewRig rig;
    MapView& v = rig.view;
    v.scale = 13.72;
    // Inside the clamp bounds for scale 13.72, with either the old or the new window size, so the
    // clamp that runs with the event leaves it alone.
    v.position = {1000, 900};
    v.input(Event::resized(800, 600));
    EXPECT_EQ(v.draw_surface.width(), 800);
    EXPECT_EQ(v.draw_surface.height(), 600);
    EXPECT_EQ(v.draw_surface.kind(), Surface::Kind::Opaque);
    EXPECT_EQ(v.highlight_surface.width(), 800);
    EXPECT_EQ(v.highlight_surface.height(), 600);
    EXPECT_EQ(v.highlight_surface.kind(), Surface::Kind::PerPixelAlpha);
    // The alpha setting belongs to the surface object, so a newly made highlight surface has to be
    // given 100 again, or highlights would change strength after a resize.
    EXPECT_EQ(v.highlight_surface.alpha_mod(), 100);
    EXPECT_EQ(v.highlight_surface.get_pixel(400, 300).a, 0);
    EXPECT_EQ(v.scale, 13.72);
    EXPECT_EQ(v.position, (MapView::Pair{1000, 900}));
}

TEST(MapViewInput, MapAreaFollowsTheResizedMapSurface) {
    // The map area is the map surface's rectangle: after a resize to 800 x 600 a wheel at x = 900
    // is outside it.
    ViewRig rig;
    rig.view.input(Event::resized(800, 600));
    rig.view.input(wheel_at(1, 900, 300));
    EXPECT_EQ(rig.view.scale, 7);
    rig.view.input(wheel_at(1, 700, 300));
    EXPECT_NEAR(rig.view.scale, 9.8, 1e-12);
}

}  // namespace
