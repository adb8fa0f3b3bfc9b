// Test mode's panel and the term creator's bar are painted only where the map leaves the window
// uncovered, and the map is drawn straight onto the window. The window must show exactly what it showed
// when the whole window was painted and the map, drawn off-screen, was copied over it: each frame here
// is drawn both ways and compared pixel for pixel, for window sizes that match the map surface, that do
// not (a resize whose event has not come yet), and that are smaller than the map's shift.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QuizTestSupport.h"
#include "platform/Canvas.h"
#include "platform/SurfaceCanvas.h"
#include "screens/Term_Creator_Manager.h"

namespace {

using quiz_test::QuizRig;

constexpr Color kPanel{160, 160, 170};  // test mode's panel and the term creator's bar alike

// Draws as SurfaceCanvas does. With `whole_window` set, a rectangle of the window painted in the panel
// colour paints the whole window instead, as the screens painted the panel before they kept to what
// the map leaves uncovered: the reference picture.
class ReferenceCanvas : public Canvas {
 public:
    void fill(Surface& target, Color color) override { real_.fill(target, color); }
    void fill_polygon(Surface& target, const Polygon& points, Color color) override {
        real_.fill_polygon(target, points, color);
    }
    void polyline(Surface& target, const Polygon& points, Color color, bool closed) override {
        real_.polyline(target, points, color, closed);
    }
    void wide_polyline(Surface& target, const Polygon& points, Color color, double width,
                       bool closed) override {
        real_.wide_polyline(target, points, color, width, closed);
    }
    void disc(Surface& target, Point center, double radius, Color color) override {
        real_.disc(target, center, radius, color);
    }
    void fill_rect(Surface& target, const Rect& rect, Color color) override {
        if (&target == window && color == kPanel) {
            ++panel_rects;
            if (whole_window) {
                real_.fill(target, color);
                return;
            }
        }
        real_.fill_rect(target, rect, color);
    }
    void outline_rect(Surface& target, const Rect& rect, Color color, int width) override {
        real_.outline_rect(target, rect, color, width);
    }
    void blit(Surface& target, const Surface& source, int x, int y) override {
        real_.blit(target, source, x, y);
    }

    const Surface* window = nullptr;
    bool whole_window = false;
    int panel_rects = 0;  // panel-coloured rectangles painted on the window

 private:
    SurfaceCanvas real_;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// The window as one frame leaves it, after the frame loop's white clearing; drawn as the screen draws
// now, or as it drew before (`whole_window`, the map off-screen), or with the panel as now and the map
// as before (`map_on_window` false).
Picture draw_frame(Surface& window, MapView& view, ReferenceCanvas& canvas, bool whole_window,
                   const std::function<void()>& frame, bool map_on_window = true) {
    canvas.whole_window = whole_window;
    view.draw_on_window = map_on_window && !whole_window;
    canvas.panel_rects = 0;
    window.fill(kWhite);
    frame();
    Picture p{window.width(), window.height(), {}};
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
    const Surface& shown = window;
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.pixels[static_cast<std::size_t>(y) * p.width], shown.pixels() + y * shown.pitch(),
                    static_cast<std::size_t>(p.width) * 4);
    return p;
}

::testing::AssertionResult same_picture(const Picture& now, const Picture& before) {
    if (now.width != before.width || now.height != before.height)
        return ::testing::AssertionFailure() << "sizes differ";
    int differing = 0;
    std::string first;
    for (int y = 0; y < now.height; ++y) {
        for (int x = 0; x < now.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * now.width + x;
            // The spare byte of an opaque window pixel means nothing.
            if ((now.pixels[i] & 0xffffff) == (before.pixels[i] & 0xffffff)) continue;
            if (differing++ == 0) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "first at (%d, %d): %06x against %06x", x, y,
                              now.pixels[i] & 0xffffff, before.pixels[i] & 0xffffff);
                first = buf;
            }
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, " << first;
}

struct WindowCase {
    std::string name;
    int width, height;                           // the window when the screen is made
    std::optional<std::pair<int, int>> resized;  // the window's later size
    bool event_delivered = false;                // whether the screen has had the resize event yet
    // Whether test mode's slots fall inside the map's rectangle: a window shrunk and its event still to
    // come, the map keeping the old window's size. A map copied last covered them for that frame; one
    // drawn on the window first leaves them on top of it.
    bool slots_over_the_map = false;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

const std::vector<WindowCase> kWindows = {
    {"full_hd", 1920, 1080, std::nullopt, false},
    {"smaller", 1500, 900, std::nullopt, false},
    {"smaller_than_the_shift", 300, 60, std::nullopt, false},
    {"grown_before_its_event", 1500, 900, std::pair{1920, 1080}, false},
    {"shrunk_before_its_event", 1920, 1080, std::pair{1300, 700}, false, true},
    {"after_the_resize_event", 1920, 1080, std::pair{1400, 1000}, true},
};

class PanelAroundTheMap : public quiz_test::QuizTest, public ::testing::WithParamInterface<WindowCase> {};

// Every term of the small world and six more cities: enough distinct ones for a test.
ItemSet test_set(QuizRig& rig) {
    ItemSet::Names points{"Praha", "Brno", "Daleko"};
    for (int k = 0; k < 6; ++k) {
        const std::string name = "Město " + std::to_string(k + 1);
        for (MapData* level : {&rig.low, &rig.medium, &rig.high})
            level->points.set(name, PointRecord{{-40.0 + 5 * k, 80}, 10, false});
        points.push_back(name);
    }
    return ItemSet{{LayerKey::Points, points},
                   {LayerKey::Polygons, {"Polsko", "Řecko"}},
                   {LayerKey::BluePolygons, {"Balaton"}},
                   {LayerKey::Lines, {"Labe"}}};
}

TEST_P(PanelAroundTheMap, TestModeShowsWhatAWholeWindowPanelShowed) {
    const WindowCase& c = GetParam();
    ReferenceCanvas canvas;
    QuizRig rig(ItemSet{}, c.width, c.height, 7, &canvas);
    canvas.window = &rig.screen;
    rig.items = test_set(rig);
    QuizLoopManager& q = rig.quiz();
    q.switch_modes(3);
    ASSERT_EQ(q.mode, 3);
    // Highlights on the overlay, a selected slot, and the verdict squares of a checked test.
    q.answered_places[0] = q.tested_places[1];
    q.answered_places[1] = q.tested_places[0];
    std::uint32_t t = 0;
    rig.click(20, 20, t);  // "zkontrolovat"
    rig.input.mouse_x = c.width / 3;
    rig.input.mouse_y = c.height / 2;
    if (c.resized) {
        rig.screen = Surface(c.resized->first, c.resized->second, Surface::Kind::Opaque);
        if (c.event_delivered) rig.send(Event::resized(c.resized->first, c.resized->second));
    }

    auto frame = [&] { rig.frame(t); };
    const Picture now = draw_frame(rig.screen, q, canvas, false, frame);
    EXPECT_GT(canvas.panel_rects, 0) << "the panel is painted somewhere";
    const Picture before = draw_frame(rig.screen, q, canvas, true, frame);
    if (!c.slots_over_the_map) {
        EXPECT_TRUE(same_picture(now, before));
        return;
    }
    // The strips alone still change nothing: with the map copied over them as before, they show what
    // the whole-window panel showed.
    EXPECT_TRUE(same_picture(draw_frame(rig.screen, q, canvas, false, frame, false), before));
    // Slot 5 of the column 380 pixels left of the window's right edge.
    const Rect slot{c.resized->first - 380, q.button_begin_point + 5 * 60 + q.second_row_difference, 300, 50};
    const auto at = [](const Picture& p, int x, int y) {
        return p.pixels[static_cast<std::size_t>(y) * p.width + x] & 0xffffffu;
    };
    const std::uint32_t slot_fill = 120u << 16 | 100u << 8 | 100u;
    EXPECT_EQ(at(now, slot.x + 5, slot.y + slot.h / 2), slot_fill) << "the slots lie over the map";
    EXPECT_NE(at(before, slot.x + 5, slot.y + slot.h / 2), slot_fill) << "the copied map covered them";
}

TEST_P(PanelAroundTheMap, TermCreatorShowsWhatAWholeWindowBarShowed) {
    const WindowCase& c = GetParam();
    Surface screen(c.width, c.height, Surface::Kind::Opaque);
    ReferenceCanvas canvas;
    canvas.window = &screen;
    Fonts fonts;
    InputState input;
    input.mouse_x = c.width / 3;
    input.mouse_y = c.height / 2;
    Random random(3);
    const std::filesystem::path root = fresh_test_dir("gg_bar_");
    const ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{root}};
    MapData low, medium, high;
    for (MapData* level : {&low, &medium, &high}) quiz_test::fill_world(*level);
    const ItemSet items;
    Term_Creator_Manager creator(ctx, high, medium, low, items);
    for (const auto& ch : characters("Nová řeka")) creator.input(Event::key_down(Key::Other, ch));
    // A shape being drawn, its rubber band following the pointer.
    creator.new_term.points = {creator.unscale_point({600, 400}), creator.unscale_point({800, 420}),
                               creator.unscale_point({820, 600})};
    if (c.resized) {
        screen = Surface(c.resized->first, c.resized->second, Surface::Kind::Opaque);
        if (c.event_delivered) creator.input(Event::resized(c.resized->first, c.resized->second));
    }

    auto frame = [&] { EXPECT_TRUE(creator.update().keep_going); };
    const Picture now = draw_frame(screen, creator, canvas, false, frame);
    EXPECT_GT(canvas.panel_rects, 0) << "the bar is painted somewhere";
    const Picture before = draw_frame(screen, creator, canvas, true, frame);
    EXPECT_TRUE(same_picture(now, before));
    std::filesystem::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Windows, PanelAroundTheMap, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return info.param.name; });

}  // namespace
