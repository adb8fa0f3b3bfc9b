#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Canvas.h"
#include "platform/DrawList.h"
#include "platform/Surface.h"

// The game's canvas: passes every call on to the canvas that draws (SurfaceCanvas), except that a
// frame which would draw exactly what the frame before it drew is not drawn at all, and says so, so
// that the window is not presented again either. A player spends most of a quiz thinking; the frames
// go on at their pace (events handed out, screens updated, timers running), only their drawing rests.
//
// Each frame's calls are summed up in a 64-bit hash as they come: the operation, its colours, points
// and sizes bit for bit, and the surfaces drawn on and from. A surface drawn on is known by its
// object, its pixels and its place on them; a surface only drawn from is known by what it holds too:
// a small one (a text) by its pixels, a large one by its stamp (Surface::stamp), which any write made
// outside this canvas renews. Two frames with the same hash
// draw the same pixels when every surface they draw on is filled whole by its first call of the
// frame: then nothing a surface held before the frame shows through. A frame with a surface not so
// filled, or written outside the canvas after the canvas drew on it, is always drawn.
//
// While frames keep coming out the same, the next one is written down (DrawList) instead of drawn,
// and at its end drawn only if its hash differs. Whatever would make a written-down call draw other
// pixels later than now — a write outside the canvas to a surface it names, or such a surface being
// destroyed or given other pixels — first draws what was written down, and the rest of that frame is
// drawn as it comes. Once a frame differs, the frames are drawn as they come (with only the hash
// added) until one comes out the same again, so that a drag or a zoom costs what it cost before.
class FrameRecorder final : public Canvas, private Surface::WriteObserver {
 public:
    // Draws with `draws` (which must outlive this). Becomes the surfaces' write observer for its life;
    // make one at a time.
    explicit FrameRecorder(Canvas& draws);
    ~FrameRecorder() override;
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    void begin_frame();
    // Ends the frame: draws what was written down, unless the frame equals the one before. Returns
    // whether the pixels drawn may differ from the last frame's, i.e. whether the window needs to be
    // presented. The first frame always does.
    bool end_frame();
    // Makes the next end_frame report a change whatever the frame draws.
    void force_change() { force_ = true; }

    // Off, every call is passed on as it comes and every frame counts as changed: drawing as without
    // this canvas.
    void set_enabled(bool on) { enabled_ = on; }

    // Frames ended, and of those, frames not drawn at all.
    std::uint64_t frames() const { return frames_; }
    std::uint64_t frames_not_drawn() const { return frames_not_drawn_; }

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
    // The base map's run: kept once it came twice in a row under one key, then drawn from what was
    // kept (when the frame is drawn at all) while the key stays.
    bool begin_run(Surface& target, std::uint64_t key) override;
    void end_run() override;

 private:
    bool surface_written(const Surface& surface) override;
    void surface_read(const Surface& surface) override;
    void surface_released(const Surface& surface) override;

    // Before a call: hashes the target and notes whether this frame's first call on it fills it whole.
    void note_target(Surface& target, bool fills_whole);
    // Makes the call on the list while writing down, on the drawing canvas otherwise.
    template <class Call>
    void pass(const Call& call);
    // Draws what was written down and passes the rest of the frame on as it comes.
    void flush();
    // Draws what was written down, the kept run where it belongs.
    void replay_written();
    // Draws the kept run on `target`, as a run of the drawing canvas.
    void replay_run(Surface& target);
    // Ends the drawing canvas's run that this frame's run passed on, if one is open.
    void end_passed_run();
    // Whether a call on `target` lies in the open run (which the key sums up); a call a run may not
    // hold breaks it.
    bool in_run(const Surface& target, bool blit = false);
    bool referenced(const Surface& surface) const;

    void mix(std::uint64_t word);
    void mix(const Surface& surface);
    void mix(Color color);
    void mix(double value);
    void mix(const Rect& rect);
    void mix(const Polygon& points);
    // A blit's source by what it holds: its pixels when small, its stamp otherwise.
    void mix_content(const Surface& surface);

    Canvas& draws_;
    DrawList list_;
    bool enabled_ = true;
    bool writing_down_ = false;  // this frame's calls go to list_
    bool drawing_ = false;       // draws_ is at work for us: its writes are ours
    bool force_ = false;
    bool same_as_before_ = false;  // the last frame ended as the one before it
    bool last_comparable_ = false;
    std::uint64_t last_hash_ = 0;
    std::uint64_t hash_ = 0;
    // This frame's surfaces drawn on, with whether each was filled whole first; and whether one of them
    // was written outside the canvas after the canvas drew on it.
    struct Target {
        const Surface* surface;
        bool filled_first;
    };
    std::vector<Target> targets_;
    bool written_outside_ = false;
    // The surfaces named by the calls written down (targets and sources).
    std::vector<const Surface*> named_;

    // The run: the calls kept, under which key; the key of this frame's run and of the last frame's.
    static constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);
    DrawList run_calls_;
    bool run_valid_ = false;
    std::uint64_t run_key_ = 0;
    std::uint64_t this_run_key_ = 0, last_run_key_ = 0;
    bool run_seen_ = false;       // this frame has had its run
    bool run_open_ = false;       // between begin_run and end_run, the calls being made
    bool run_capturing_ = false;  // ... and kept
    bool run_broken_ = false;     // this frame's run held what a run may not
    bool passed_run_ = false;     // the drawing canvas has a run open for this frame's run
    Surface* run_target_ = nullptr;
    // Where in the calls written down the kept run is to be drawn; kNoRun when it is not.
    std::size_t run_at_ = kNoRun;
    std::uint64_t frames_ = 0, frames_not_drawn_ = 0;
};
