#pragma once

#include <gtest/gtest.h>

#include "ScreenTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mapdata/ItemSet.h"
#include "mapdata/MapData.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "screens/QuizLoopManager.h"
#include "screens/ScreenContext.h"

namespace quiz_test {

using Kind = RecordingCanvas::Kind;
using Call = RecordingCanvas::Call;

constexpr Color kGreen{50, 200, 50};
constexpr Color kRed{200, 60, 60};
constexpr Color kBoxGrey{150, 150, 170};

// A shape record of one part per ring given in map units, each with its own bbox.
inline ShapeRecord shape_of(std::initializer_list<Polygon> parts) {
    ShapeRecord record;
    for (const Polygon& points : parts) {
        ShapePart part;
        part.points = points;
        part.bbox = {points[0].x, points[0].y, points[0].x, points[0].y};
        for (const Point& p : points) {
            part.bbox[0] = std::min(part.bbox[0], p.x);
            part.bbox[1] = std::min(part.bbox[1], p.y);
            part.bbox[2] = std::max(part.bbox[2], p.x);
            part.bbox[3] = std::max(part.bbox[3], p.y);
        }
        record.geometry.push_back(std::move(part));
    }
    return record;
}

// A small central-European world, the same at all three levels unless a test changes one. At the
// start view (position [900, 900], scale 7) map (x, y) lies at surface (900 + 7x, 900 - 7y), so all of
// it is in a 1920 x 1080 window except "Daleko", which lies east of it.
inline void fill_world(MapData& level) {
    level.points.set("Praha", PointRecord{{10, 50}, 10, true});   // (970, 550)
    level.points.set("Brno", PointRecord{{20, 40}, 8, false});    // (1040, 620)
    level.points.set("Daleko", PointRecord{{150, 0}, 5, false});  // (1950, 900): off the surface
    level.polygons.set("Polsko", shape_of({{{30, 50}, {40, 50}, {40, 60}, {30, 60}}}));  // x 1110..1180
    // Two parts: a square at surface x 690..760, y 830..900, and a small one far to the south-west at
    // surface x 480..494, y 1026..1040.
    level.polygons.set("Řecko", shape_of({{{-30, 0}, {-20, 0}, {-20, 10}, {-30, 10}},
                                          {{-60, -20}, {-58, -20}, {-58, -18}, {-60, -18}}}));
    level.lines.set("Labe", shape_of({{{-10, 30}, {20, 30}}, {{40, 20}, {40, 0}}}));  // y 690; x 1180
    level.blue_polygons.set("Balaton", shape_of({{{0, 0}, {5, 0}, {5, 5}, {0, 5}}}));
    level.new_polygons.set("Oblast", shape_of({{{-60, 60}, {-50, 60}, {-50, 70}}}));
}

// Three detail levels, an item set and a quiz screen on them, with the frame's input in the test's
// hands. Fonts need SDL_ttf, which a window starts (see QuizTest).
struct QuizRig {
    // With `paint_to`, every recorded call is also drawn, for tests that look at pixels.
    explicit QuizRig(ItemSet set, int width = 1920, int height = 1080, std::uint64_t seed = 7,
                     Canvas* paint_to = nullptr)
        : screen(width, height, Surface::Kind::Opaque),
          canvas(paint_to),
          random(seed),
          ctx{screen, canvas, fonts, input, random, ResourceRoot{}},
          items(std::move(set)) {
        for (MapData* level : {&low, &medium, &high}) fill_world(*level);
        input.mouse_x = 5;  // away from the buttons
        input.mouse_y = 500;
    }

    QuizLoopManager& quiz() {
        if (!quiz_) quiz_ = std::make_unique<QuizLoopManager>(ctx, high, medium, low, items);
        return *quiz_;
    }

    // One frame at `ticks`; the canvas records only this frame's calls.
    void frame(std::uint32_t ticks) {
        input.ticks = ticks;
        canvas.clear();
        quiz().update();
    }
    // The frame loop hands events out before the frame's update.
    void send(Event event) {
        event.pointer.x = input.mouse_x;
        event.pointer.y = input.mouse_y;
        event.pointer.left = input.left;
        event.pointer.right = input.right;
        quiz().input(event);
    }
    void type(const std::string& text) {
        // One key press per UTF-8 character.
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = 1;
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
            send(Event::key_down(Key::Other, text.substr(i, n)));
            i += n;
        }
    }
    // A left press at (x, y) held for one frame, then released in the next.
    void click(int x, int y, std::uint32_t& ticks) {
        input.mouse_x = x;
        input.mouse_y = y;
        input.left = true;
        frame(ticks += 16);
        input.left = false;
        frame(ticks += 16);
    }
    // Where a term lies on the surface now: a city's position, or the first point of a shape.
    Point place_of(const TermRef& term) {
        if (term.layer == LayerKey::Points) return quiz().scale_point(high.points.find(term.name)->geometry);
        return quiz().scale_point(high.shapes(term.layer)->find(term.name)->geometry[0].points[0]);
    }

    Surface screen;
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random;
    ScreenContext ctx;
    MapData low, medium, high;
    ItemSet items;
    std::unique_ptr<QuizLoopManager> quiz_;
};

// Every quiz test needs fonts, and so SDL_ttf.
class QuizTest : public SdlTestSuite {};

// The names of a set as a multiset, per layer: what one cycle must ask.
inline std::multiset<std::pair<LayerKey, std::string>> entries_of(const ItemSet& set) {
    std::multiset<std::pair<LayerKey, std::string>> out;
    for (const auto& [key, names] : set)
        for (const auto& name : names) out.emplace(key, name);
    return out;
}

inline ItemSet central_europe() {
    return ItemSet{{LayerKey::Points, {"Praha", "Brno"}},
                   {LayerKey::Polygons, {"Polsko"}},
                   {LayerKey::BluePolygons, {}},
                   {LayerKey::Lines, {"Labe"}}};
}

}  // namespace quiz_test
