/*
 * Records each canvas call in a slot and later makes the same calls on another canvas. The drawing
 * methods all take their slot from next, which sets the operation, target and colour, and then
 * fill in what that operation needs. Replaying switches on the operation and reads only those
 * members, so leftovers in a reused slot do no harm. Runs keep the base class defaults, so their
 * shapes are recorded one by one.
 */
#include "platform/DrawList.h"

// Slots below used_ are live; those above it are spare from before a clear. With 3 slots and used_
// at 0, the next three calls reuse them and the fourth grows the vector. Growth may move the
// slots, so the reference holds only until the next call.
DrawList::Call& DrawList::next(Op op, Surface& target, Color color) {
    if (used_ == calls_.size()) calls_.emplace_back();
    Call& call = calls_[used_++];
    call.op = op;
    call.target = &target;
    call.color = color;
    return call;
}

void DrawList::fill(Surface& target, Color color) { next(Op::Fill, target, color); }

void DrawList::fill_polygon(Surface& target, const Polygon& points, Color color) {
    // Assigning into the slot's own points reuses their storage when it is large enough.
    next(Op::FillPolygon, target, color).points.assign(points.begin(), points.end());
}

void DrawList::polyline(Surface& target, const Polygon& points, Color color, bool closed) {
    Call& call = next(Op::Polyline, target, color);
    call.points.assign(points.begin(), points.end());
    call.closed = closed;
}

void DrawList::fill_and_outline(Surface& target, const Polygon& points, Color fill, Color outline) {
    // Kept as one call rather than a fill and a polyline, so the canvas replayed onto can still
    // share the work between them.
    Call& call = next(Op::FillAndOutline, target, fill);
    call.points.assign(points.begin(), points.end());
    call.outline = outline;
}

void DrawList::wide_polyline(Surface& target, const Polygon& points, Color color, double width, bool closed) {
    Call& call = next(Op::WidePolyline, target, color);
    call.points.assign(points.begin(), points.end());
    call.width = width;
    call.closed = closed;
}

void DrawList::disc(Surface& target, Point center, double radius, Color color) {
    Call& call = next(Op::Disc, target, color);
    call.center = center;
    call.radius = radius;
}

void DrawList::fill_rect(Surface& target, const Rect& rect, Color color) {
    next(Op::FillRect, target, color).rect = rect;
}

void DrawList::outline_rect(Surface& target, const Rect& rect, Color color, int width) {
    Call& call = next(Op::OutlineRect, target, color);
    call.rect = rect;
    call.width = width;
}

void DrawList::blit(Surface& target, const Surface& source, int x, int y) {
    // The colour is only a filler; replaying a blit does not read it.
    Call& call = next(Op::Blit, target, Color{});
    call.source = &source;
    call.x = x;
    call.y = y;
}

void DrawList::replay_onto(Canvas& canvas, const Call& c, Surface& target) {
    switch (c.op) {
        case Op::Fill:
            canvas.fill(target, c.color);
            break;
        case Op::FillPolygon:
            canvas.fill_polygon(target, c.points, c.color);
            break;
        case Op::Polyline:
            canvas.polyline(target, c.points, c.color, c.closed);
            break;
        case Op::FillAndOutline:
            canvas.fill_and_outline(target, c.points, c.color, c.outline);
            break;
        case Op::WidePolyline:
            canvas.wide_polyline(target, c.points, c.color, c.width, c.closed);
            break;
        case Op::Disc:
            canvas.disc(target, c.center, c.radius, c.color);
            break;
        case Op::FillRect:
            canvas.fill_rect(target, c.rect, c.color);
            break;
        case Op::OutlineRect:
            // The width was stored from an int, so the cast back loses nothing.
            canvas.outline_rect(target, c.rect, c.color, static_cast<int>(c.width));
            break;
        case Op::Blit:
            canvas.blit(target, *c.source, c.x, c.y);
            break;
    }
}

void DrawList::replay(Canvas& canvas, std::size_t first, std::size_t last) const {
    // Stopping at used_ keeps stale slots from being drawn: with 5 slots and 2 in use, a range of
    // 0 to 5 makes calls 0 and 1.
    for (std::size_t i = first; i < last && i < used_; ++i) replay_onto(canvas, calls_[i], *calls_[i].target);
}
