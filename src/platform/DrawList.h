#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Canvas.h"

// Canvas calls written down to be drawn later, in the order made. A list that is cleared and filled
// again frame after frame keeps every slot it had, points included, so a frame's thousands of shapes
// allocate nothing once the list has grown to them.
//
// The list holds the surfaces by address: each must still be the same surface, holding what it
// held when the call was made, when the list is replayed.
class DrawList final : public Canvas {
 public:
    enum class Op : std::uint8_t {
        Fill,
        FillPolygon,
        Polyline,
        FillAndOutline,
        WidePolyline,
        Disc,
        FillRect,
        OutlineRect,
        Blit
    };

    // One call; members an operation does not take keep what an earlier use of the slot left there.
    struct Call {
        Op op = Op::Fill;
        Surface* target = nullptr;
        Color color;                      // the fill of FillAndOutline
        Color outline;                    // FillAndOutline
        Polygon points;                   // FillPolygon, Polyline, FillAndOutline, WidePolyline
        bool closed = false;              // Polyline, WidePolyline
        double width = 0;                 // WidePolyline; OutlineRect (whole pixels)
        Point center;                     // Disc
        double radius = 0;                // Disc
        Rect rect;                        // FillRect, OutlineRect
        const Surface* source = nullptr;  // Blit
        int x = 0, y = 0;                 // Blit
    };

    void fill(Surface& target, Color color) override;
    void fill_polygon(Surface& target, const Polygon& points, Color color) override;
    void polyline(Surface& target, const Polygon& points, Color color, bool closed) override;
    void fill_and_outline(Surface& target, const Polygon& points, Color fill, Color outline) override;
    void wide_polyline(Surface& target, const Polygon& points, Color color, double width,
                       bool closed) override;
    void disc(Surface& target, Point center, double radius, Color color) override;
    void fill_rect(Surface& target, const Rect& rect, Color color) override;
    void outline_rect(Surface& target, const Rect& rect, Color color, int width) override;
    void blit(Surface& target, const Surface& source, int x, int y) override;

    // Makes calls [first, last) on `canvas`, in order.
    void replay(Canvas& canvas, std::size_t first, std::size_t last) const;
    void replay(Canvas& canvas) const { replay(canvas, 0, used_); }
    // Makes one call on `canvas`, onto `target` instead of the surface it was made on.
    static void replay_onto(Canvas& canvas, const Call& call, Surface& target);

    std::size_t size() const { return used_; }
    bool empty() const { return used_ == 0; }
    const Call& operator[](std::size_t i) const { return calls_[i]; }
    // Forgets the calls, keeping their slots.
    void clear() { used_ = 0; }

 private:
    Call& next(Op op, Surface& target, Color color);

    std::vector<Call> calls_;
    std::size_t used_ = 0;
};
