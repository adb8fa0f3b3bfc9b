#pragma once

#include <string>
#include <vector>

#include "platform/Canvas.h"

// A Canvas that writes down every call instead of (or as well as) drawing, so a test can check what
// a screen drew where: "a disc of radius 10 in (50, 200, 50) at (x, y) on the map surface".
class RecordingCanvas : public Canvas {
 public:
    enum class Kind { Fill, FillPolygon, Polyline, WidePolyline, Disc, FillRect, OutlineRect, Blit };

    // One call with its arguments; members an operation does not take keep their defaults.
    struct Call {
        Kind kind = Kind::Fill;
        const Surface* target = nullptr;
        Color color;
        Polygon points;                   // FillPolygon, Polyline, WidePolyline
        bool closed = false;              // Polyline, WidePolyline
        double width = 0;                 // WidePolyline; OutlineRect (whole pixels)
        Point center;                     // Disc
        double radius = 0;                // Disc
        Rect rect;                        // FillRect, OutlineRect; Blit: where the source landed, at its size
        const Surface* source = nullptr;  // Blit
        std::string text;                 // Blit: the source's label (the text it shows, if any)
    };

    // With a canvas to pass every call on to, the surfaces get drawn too (for pixel checks).
    explicit RecordingCanvas(Canvas* forward_to = nullptr) : forward_(forward_to) {}

    void fill(Surface& target, Color color) override;
    void fill_polygon(Surface& target, const Polygon& points, Color color) override;
    void polyline(Surface& target, const Polygon& points, Color color, bool closed) override;
    void wide_polyline(Surface& target, const Polygon& points, Color color, double width,
                       bool closed) override;
    void disc(Surface& target, Point center, double radius, Color color) override;
    void fill_rect(Surface& target, const Rect& rect, Color color) override;
    void outline_rect(Surface& target, const Rect& rect, Color color, int width) override;
    void blit(Surface& target, const Surface& source, int x, int y) override;

    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

    // The calls on one surface, or of one kind (on any surface / on one), in the order made.
    std::vector<Call> calls_on(const Surface& target) const;
    std::vector<Call> calls_of(Kind kind) const;
    std::vector<Call> calls_of(Kind kind, const Surface& target) const;
    // The blits whose source shows this text.
    std::vector<Call> blits_of_text(const std::string& text) const;

 private:
    Call& record(Kind kind, const Surface& target, Color color);

    Canvas* forward_;
    std::vector<Call> calls_;
};
