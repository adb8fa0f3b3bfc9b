/*
 * Checks that a RecordingCanvas logs drawing calls in order, with target, arguments and, for
 * blits, the source's text. The first test issues one call of each kind with distinct numbers,
 * then reads the log directly and through its filters. The second passes the recorder a
 * SurfaceCanvas and looks for the ink in the pixels as well as the log. The third follows a
 * label's text from font rendering through a move into the recorded blit.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Font.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"

namespace {

using Kind = RecordingCanvas::Kind;

TEST(RecordingCanvas, KeepsEveryCallWithItsArgumentsInOrder) {
    Surface map(20, 20, Surface::Kind::Opaque);
    Surface overlay(20, 20, Surface::Kind::PerPixelAlpha);
    Surface label(4, 3, Surface::Kind::PerPixelAlpha);
    // Set by hand here, so the blit's recorded text can be checked without a font.
    label.label = "Praha";
    RecordingCanvas canvas;
    canvas.fill(map, {1, 2, 3});
    canvas.fill_polygon(overlay, {{1, 1}, {5, 1}, {5, 5}}, {4, 5, 6});
    canvas.polyline(map, {{0, 0}, {3, 4}}, {7, 8, 9}, true);
    canvas.wide_polyline(map, {{0, 0}, {3, 4}, {6, 0}}, {10, 11, 12}, 4.5, false);
    canvas.disc(map, {7.5, 8.25}, 3.5, {13, 14, 15});
    canvas.fill_rect(overlay, {1, 2, 3, 4}, {16, 17, 18, 19});
    canvas.outline_rect(map, {5, 6, 7, 8}, {20, 21, 22}, 2);
    canvas.blit(map, label, 9, 10);

    const auto& calls = canvas.calls();
    // Fatal on a mismatch, because the code below indexes calls[0] to calls[7].
    ASSERT_EQ(calls.size(), 8u);
    const Kind kinds[] = {Kind::Fill, Kind::FillPolygon, Kind::Polyline,    Kind::WidePolyline,
                          Kind::Disc, Kind::FillRect,    Kind::OutlineRect, Kind::Blit};
    const Surface* targets[] = {&map, &overlay, &map, &map, &map, &overlay, &map, &map};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, kinds[i]) << i;
        // Targets are compared by address, so two surfaces of equal size and content would still
        // be told apart.
        EXPECT_EQ(calls[i].target, targets[i]) << i;
    }
    EXPECT_EQ(calls[0].color, (Color{1, 2, 3}));
    EXPECT_EQ(calls[1].points, (Polygon{{1, 1}, {5, 1}, {5, 5}}));
    EXPECT_TRUE(calls[2].closed);
    EXPECT_FALSE(calls[3].closed);
    EXPECT_EQ(calls[3].width, 4.5);
    EXPECT_EQ(calls[4].center, (Point{7.5, 8.25}));
    EXPECT_EQ(calls[4].radius, 3.5);
    EXPECT_EQ(calls[5].rect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(calls[5].color, (Color{16, 17, 18, 19}));
    EXPECT_EQ(calls[6].width, 2);
    EXPECT_EQ(calls[7].source, &label);
    // Position comes from the blit's arguments (9, 10), size from the 4 x 3 label.
    EXPECT_EQ(calls[7].rect, (Rect{9, 10, 4, 3}));
    EXPECT_EQ(calls[7].text, "Praha");

    EXPECT_EQ(canvas.calls_on(overlay).size(), 2u);
    EXPECT_EQ(canvas.calls_of(Kind::Disc).size(), 1u);
    // The one FillRect went to overlay, so narrowing by map must leave nothing.
    EXPECT_EQ(canvas.calls_of(Kind::FillRect, map).size(), 0u);
    EXPECT_EQ(canvas.blits_of_text("Praha").size(), 1u);
    canvas.clear();
    EXPECT_TRUE(canvas.calls().empty());
}

TEST(RecordingCanvas, ForwardsToARealCanvasWhenGivenOne) {
    Surface map(10, 10, Surface::Kind::Opaque);
    // Declared before the recorder that is given its address, so it is destroyed after it.
    SurfaceCanvas real;
    RecordingCanvas canvas(&real);
    canvas.fill(map, {9, 9, 9});
    canvas.fill_rect(map, {2, 2, 3, 3}, {200, 0, 0});
    EXPECT_EQ(map.get_pixel(0, 0), (Color{9, 9, 9}));
    // The rectangle covers pixels 2 to 4 on both axes: (3, 3) takes its red, while (0, 0) keeps
    // the fill.
    EXPECT_EQ(map.get_pixel(3, 3), (Color{200, 0, 0}));
    EXPECT_EQ(canvas.calls().size(), 2u);
}

TEST(RecordingCanvas, RecordsTheTextOfARenderedLabel) {
    std::filesystem::path file;
    try {
        file = Font::find_file("monospace");
    } catch (const std::runtime_error& e) {
        // A machine without a usable monospace font skips the test instead of failing it.
        GTEST_SKIP() << e.what();
    }
    Font font(file, 20);
    Surface blended = font.render("Žluťoučký kůň", {0, 0, 0});
    Surface shaded = font.render_shaded("Brno", {0, 0, 0}, {255, 255, 255});
    // The text has to travel with the surface when it is moved; the second blit uses only the
    // moved-to one.
    Surface moved = std::move(shaded);
    Surface screen(300, 100, Surface::Kind::Opaque);
    RecordingCanvas canvas;
    canvas.blit(screen, blended, 5, 6);
    canvas.blit(screen, moved, 7, 50);
    ASSERT_EQ(canvas.calls().size(), 2u);
    EXPECT_EQ(canvas.calls()[0].text, "Žluťoučký kůň");
    EXPECT_EQ(canvas.calls()[1].text, "Brno");
    EXPECT_EQ(canvas.calls()[1].rect.x, 7);
}

}  // namespace
