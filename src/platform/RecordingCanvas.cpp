#include "platform/RecordingCanvas.h"

#include "platform/Surface.h"

RecordingCanvas::Call& RecordingCanvas::record(Kind kind, const Surface& target, Color color) {
    Call& call = calls_.emplace_back();
    call.kind = kind;
    call.target = &target;
    call.color = color;
    return call;
}

void RecordingCanvas::fill(Surface& target, Color color) {
    record(Kind::Fill, target, color);
    if (forward_) forward_->fill(target, color);
}

void RecordingCanvas::fill_polygon(Surface& target, const Polygon& points, Color color) {
    record(Kind::FillPolygon, target, color).points = points;
    if (forward_) forward_->fill_polygon(target, points, color);
}

void RecordingCanvas::polyline(Surface& target, const Polygon& points, Color color, bool closed) {
    Call& call = record(Kind::Polyline, target, color);
    call.points = points;
    call.closed = closed;
    if (forward_) forward_->polyline(target, points, color, closed);
}

void RecordingCanvas::wide_polyline(Surface& target, const Polygon& points, Color color, double width,
                                    bool closed) {
    Call& call = record(Kind::WidePolyline, target, color);
    call.points = points;
    call.closed = closed;
    call.width = width;
    if (forward_) forward_->wide_polyline(target, points, color, width, closed);
}

void RecordingCanvas::disc(Surface& target, Point center, double radius, Color color) {
    Call& call = record(Kind::Disc, target, color);
    call.center = center;
    call.radius = radius;
    if (forward_) forward_->disc(target, center, radius, color);
}

void RecordingCanvas::fill_rect(Surface& target, const Rect& rect, Color color) {
    record(Kind::FillRect, target, color).rect = rect;
    if (forward_) forward_->fill_rect(target, rect, color);
}

void RecordingCanvas::outline_rect(Surface& target, const Rect& rect, Color color, int width) {
    Call& call = record(Kind::OutlineRect, target, color);
    call.rect = rect;
    call.width = width;
    if (forward_) forward_->outline_rect(target, rect, color, width);
}

void RecordingCanvas::blit(Surface& target, const Surface& source, int x, int y) {
    Call& call = record(Kind::Blit, target, Color{});
    call.rect = {x, y, source.width(), source.height()};
    call.source = &source;
    call.text = source.label;
    if (forward_) forward_->blit(target, source, x, y);
}

std::vector<RecordingCanvas::Call> RecordingCanvas::calls_on(const Surface& target) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.target == &target) out.push_back(c);
    return out;
}

std::vector<RecordingCanvas::Call> RecordingCanvas::calls_of(Kind kind) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.kind == kind) out.push_back(c);
    return out;
}

std::vector<RecordingCanvas::Call> RecordingCanvas::calls_of(Kind kind, const Surface& target) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.kind == kind && c.target == &target) out.push_back(c);
    return out;
}

std::vector<RecordingCanvas::Call> RecordingCanvas::blits_of_text(const std::string& text) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.kind == Kind::Blit && c.text == text) out.push_back(c);
    return out;
}
