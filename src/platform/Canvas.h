#pragma once

#include <cstdint>

#include "geometry/Point.h"
#include "platform/Color.h"
#include "platform/Rect.h"

class Surface;

// Every drawing operation the screens use. The game draws on surface pixels (SurfaceCanvas); tests
// record the calls (RecordingCanvas) and check what was drawn where. Coordinates are surface pixels.
class Canvas {
 public:
    virtual ~Canvas() = default;

    virtual void fill(Surface& target, Color color) = 0;
    // Filled polygon, not antialiased (fills are the bulk of a frame; their edges get a polyline).
    virtual void fill_polygon(Surface& target, const Polygon& points, Color color) = 0;
    // Antialiased 1-pixel polyline; `closed` adds the segment from the last point to the first.
    virtual void polyline(Surface& target, const Polygon& points, Color color, bool closed) = 0;
    // fill_polygon, then an open polyline through the same points: a country and its border. A canvas
    // may share the work the two have in common.
    virtual void fill_and_outline(Surface& target, const Polygon& points, Color fill, Color outline) {
        fill_polygon(target, points, fill);
        polyline(target, points, outline, false);
    }
    // Antialiased polyline of a width (closed: an outline of that width).
    virtual void wide_polyline(Surface& target, const Polygon& points, Color color, double width,
                               bool closed) = 0;
    // Antialiased filled disc; the radius may be fractional.
    virtual void disc(Surface& target, Point center, double radius, Color color) = 0;
    virtual void fill_rect(Surface& target, const Rect& rect, Color color) = 0;
    // An outline `width` pixels wide lying inside `rect`.
    virtual void outline_rect(Surface& target, const Rect& rect, Color color, int width) = 0;
    // Copies `source` onto `target` at (x, y), honouring the source's per-pixel and whole-surface alpha.
    virtual void blit(Surface& target, const Surface& source, int x, int y) = 0;

    // A run of shapes on `target` alone (no blits) that depends on nothing but `key`, a sum of
    // everything that decides the calls (the base map: its data, view and window size). A canvas that
    // still holds the calls of a run it was given under the same key, on a target of the same pixels,
    // may draw those itself: it returns true, and the caller makes none of the calls and no end_run.
    // Otherwise the caller makes the calls and then end_run. Canvases that draw every call as it comes
    // keep these defaults.
    virtual bool begin_run(Surface& target, std::uint64_t key) {
        (void)target;
        (void)key;
        return false;
    }
    virtual void end_run() {}
};
