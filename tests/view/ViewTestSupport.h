#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <string>

#include "mapdata/MapData.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "screens/ScreenContext.h"
#include "view/MapView.h"

// A window of the given size, a recording canvas, and three detail levels the test fills, with a
// MapView on them.
struct ViewRig {
    explicit ViewRig(int width = 1920, int height = 1080)
        : screen(width, height, Surface::Kind::Opaque),
          random(1),
          ctx{screen, canvas, fonts, input, random, ResourceRoot{}},
          view(ctx, high, medium, low) {}

    std::array<MapData*, 3> levels() { return {&low, &medium, &high}; }

    Surface screen;
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random;
    ScreenContext ctx;
    MapData low, medium, high;
    MapView view;
};

// An event of the type with the pointer (window pixels) and right button as polled.
inline Event event_at(Event::Type type, int x, int y, bool right = false) {
    Event e = Event::of(type);
    e.pointer.x = x;
    e.pointer.y = y;
    e.pointer.right = right;
    return e;
}

inline Event wheel_at(int amount, int x, int y) {
    Event e = event_at(Event::Type::MouseWheel, x, y);
    e.wheel_y = amount;
    return e;
}

// A shape part whose points are given in map units; its bbox is theirs.
inline ShapePart part_of(std::initializer_list<Point> points) {
    ShapePart part;
    part.points.assign(points);
    part.bbox = {part.points[0].x, part.points[0].y, part.points[0].x, part.points[0].y};
    for (const Point& p : part.points) {
        part.bbox[0] = std::min(part.bbox[0], p.x);
        part.bbox[1] = std::min(part.bbox[1], p.y);
        part.bbox[2] = std::max(part.bbox[2], p.x);
        part.bbox[3] = std::max(part.bbox[3], p.y);
    }
    return part;
}
