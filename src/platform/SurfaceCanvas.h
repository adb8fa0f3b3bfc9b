#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Canvas.h"
#include "platform/DrawList.h"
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

    // A run (Canvas::begin_run: the base map) on an opaque surface of our own layout is drawn by two
    // threads at once. The target's rows are cut into two bands. A long-lived second thread takes the
    // upper one as the run begins and draws the run's fills, lines and discs into a scratch surface
    // while they are still being made (each is written down as it comes), copying the band onto the
    // target when done; at end_run this thread draws the lower band straight on the target. A band
    // draws every call that reaches it, in order, cut to it. The pixels are those of drawing the calls
    // one by one, since each pixel lies in one band and its calls come in their order there, and our
    // rasterisers give the same pixels whichever part of a surface exists. A second thread that gets
    // no CPU time has its band drawn by this one (see draw_run). end_run returns when both bands are
    // drawn. Any other call, or a call on another surface, first finishes the run, so the order of
    // everything drawn stays as made.
    //   Off: every run drawn as it comes, by this thread. Auto (the default): shared when the machine
    //   has a second core and the target is tall enough. Always: shared on any such target of two rows
    //   or more (for the tests, which draw on small ones).
    enum class Bands { Off, Auto, Always };
    void set_bands(Bands mode) { bands_ = mode; }
    // How long end_run waits, once this thread's band is drawn, for a second thread that gets no CPU
    // time, before drawing that band itself (see draw_run). For the tests, which make each way happen:
    // that wait, and a delay before the second thread begins; and how many bands this canvas has taken
    // over so far.
    void set_band_timing(std::chrono::microseconds wait, std::chrono::microseconds worker_delay) {
        steal_after_ = wait;
        worker_delay_ = worker_delay;
    }
    std::uint64_t bands_taken() const { return bands_taken_; }
    // Gives the second thread's band this share of the run's cost every time, instead of the share
    // that made both bands end together last time (0: that share). For the tests, which cut the
    // bands anywhere, and for counting instructions, where timing says nothing.
    void pin_band_share(double share) { pinned_share_ = share; }
    bool begin_run(Surface& target, std::uint64_t key) override;
    void end_run() override;

    // The fill's buffers (edges, crossings), kept between calls.
    struct FillScratch;

 private:
    class BandWorker;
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

    // The run being shared (null when none): its calls, written down as they come and drawn by both
    // threads band by band, the worker's band while the calls are still coming.
    struct SharedRun;
    struct SharedRunSlot;
    Bands bands_ = Bands::Auto;
    std::chrono::microseconds steal_after_{1000};
    std::chrono::microseconds worker_delay_{0};
    double pinned_share_ = 0;
    std::uint64_t bands_taken_ = 0;
    // Runs still to be drawn by one thread since a band was taken over, and how many the next taking
    // over brings.
    int rest_runs_ = 0;
    int backoff_ = 0;  // 0: the first
    Surface* run_target_ = nullptr;
    std::unique_ptr<SharedRun> shared_;

    // Whether a fill, line or disc on `target` is to be written down; any other call first draws what
    // the run holds (draw_run).
    bool writes_down(Surface& target);
    // Writes down a call of the run (its points, if it takes any, thinned as its drawing would thin
    // them) and hands it to the bands.
    void write_down(DrawList::Op op, const Polygon* points, Color color, Color outline = {}, bool closed = false,
                    Point center = {}, double radius = 0);
    // Draws what is left of the run and ends it.
    void draw_run();
    // The worker's part of a shared run, on the worker's canvas.
    void draw_worker_band(SharedRun& run);
    // Every written-down call that reaches the rows of `rows`, in order.
    void draw_band(SharedRun& run, Surface& rows);
    // One written-down call on one band.
    void draw_slot(const SharedRunSlot& slot, Surface& band);

    // polyline's drawing; `thinned`: thinned_ already holds the points thinned.
    void draw_polyline(Surface& target, const Polygon& points, Color color, bool closed, bool thinned);

    // Last, so that its thread is stopped before anything it may read goes.
    std::unique_ptr<BandWorker> worker_;
};
