#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Surface.h"

class CairoContextCache;

// The Canvas that draws on surface pixels.
//
// Fills are our own scanline fill without antialiasing (they are most of a frame's pixels, and their
// edges get an antialiased outline); 1-pixel polylines are our own Wu lines blended straight into the
// pixels; discs (hundreds of city dots a frame) are ours too, antialiased; wide strokes, of which a
// frame has few, are Cairo antialiased. Polylines and fills skip a vertex that lies in the same pixel
// as the one before it, which no one can see and which would otherwise cost most of a zoomed-out
// frame.
//
// Surfaces keep straight alpha. What we rasterise ourselves is blended straight into the pixels. Of
// what Cairo draws, on an Xrgb32 surface it draws in place; on an Argb32 surface it only rasterises
// coverage into a mask, and we blend the colour through that mask in straight
// alpha ourselves: an opaque colour drawn on a transparent overlay then comes out as that colour
// with alpha 255, and an antialiased edge pixel as that colour with alpha equal to its coverage,
// which drawing there with Cairo directly (premultiplied) would get wrong. A surface of any other
// layout (a window surface SDL chose) gets the shape drawn on a transparent Argb32 scratch surface,
// which SDL then blits onto it. Blits between our two layouts are composited here too, in the same
// straight-alpha arithmetic (dst + (src - dst) * alpha / 255, rounded), rather than by SDL's blitters.
//
// The overlays' dirty boxes (Surface::dirty_box) rest on this class: every operation grows the
// target's box by the box of pixels it may write (the shape's reach, antialiased fringe and pen
// included, cut to the surface), so that clearing the box clears everything drawn; a blit visits only
// the source's box. A pixel written outside the box would stay on the overlay for good.
//
// On a surface of which only a part exists (Surface::placed_view: the map laid on the window at an
// offset), every operation draws what it would draw on the whole surface, cut to that part. Our own
// rasterisers give the very same pixels there. Cairo's wide strokes may not where the part is cut on
// its left or right: Cairo works within its surface's extent, and the narrower extent can move the
// antialiased fringe of a stroke by a few levels (a stroke is never moved or lost).
//
// Shapes with too few points for what they are (a fill below 3, a polyline below 2) are skipped:
// they enclose or trace nothing. Coordinates need not lie on the surface; non-finite ones never
// reach the rasterisers (a fill or wide stroke holding one is skipped whole, a 1-pixel polyline
// skips only the segments that touch it).
class SurfaceCanvas : public Canvas {
 public:
    SurfaceCanvas();
    ~SurfaceCanvas() override;
    SurfaceCanvas(const SurfaceCanvas&) = delete;
    SurfaceCanvas& operator=(const SurfaceCanvas&) = delete;

    void fill(Surface& target, Color color) override;
    void fill_polygon(Surface& target, const Polygon& points, Color color) override;
    void polyline(Surface& target, const Polygon& points, Color color, bool closed) override;
    // The outline reuses the points the fill thinned, when it thinned them as they were.
    void fill_and_outline(Surface& target, const Polygon& points, Color fill, Color outline) override;
    void wide_polyline(Surface& target, const Polygon& points, Color color, double width,
                       bool closed) override;
    void disc(Surface& target, Point center, double radius, Color color) override;
    void fill_rect(Surface& target, const Rect& rect, Color color) override;
    void outline_rect(Surface& target, const Rect& rect, Color color, int width) override;
    void blit(Surface& target, const Surface& source, int x, int y) override;

    // The fill's buffers (edges, crossings), kept between calls.
    struct FillScratch;

 private:
    // Cairo contexts on the pixels of recently drawn surfaces, so that a frame's thousands of fills
    // do not each set one up.
    std::unique_ptr<CairoContextCache> cairo_;
    std::unique_ptr<FillScratch> fill_;
    // Coverage mask of the shape being drawn on an Argb32 surface, reused between calls.
    std::vector<std::uint8_t> mask_;
    // The columns written in each row of the shape's box on an overlay, reused between calls.
    std::vector<Surface::Span> rows_;
    // The points of the polyline or polygon being drawn, less those in the same pixel as their
    // predecessor; reused between calls, so a frame's thousands of shapes allocate nothing.
    Polygon thinned_;
    // Set by fill_polygon when thinned_ holds its points thinned as they were (not cut first), which is
    // what a polyline through them would thin.
    bool thinned_as_given_ = false;

    // polyline's drawing; `thinned`: thinned_ already holds the points thinned.
    void draw_polyline(Surface& target, const Polygon& points, Color color, bool closed, bool thinned);
};
