#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "geometry/Point.h"
#include "mapdata/MapData.h"
#include "platform/Event.h"
#include "platform/Surface.h"
#include "screens/ScreenContext.h"
#include "ui/InputCapture.h"

// The world map on an off-screen surface placed on the window at an offset: the map-to-surface
// transform, wheel zoom and right-button drag, the clamp that keeps the map covering the view, the
// choice of detail level, the enumerations of what lies in view, and the drawing of the base map.
// The quiz screen derives from it (and the term creator from the quiz), so its members are theirs.
class MapView {
 public:
    // Positions, sizes and the scale are floating point; the map surface's place on the window is in
    // whole pixels, as are pointer positions.
    using Pair = std::array<double, 2>;
    using Offset = std::array<int, 2>;
    using Bbox = std::array<double, 4>;  // [min_x, min_y, max_x, max_y]

    // Detail-level thresholds: `scale` from which the medium and the high level are used.
    static constexpr double QUIZ_MEDIUM_FROM = 10;
    static constexpr double QUIZ_HIGH_FROM = 120;
    static constexpr double TERM_CREATOR_MEDIUM_FROM = 10;
    static constexpr double TERM_CREATOR_HIGH_FROM = 60;

    // The levels come finest first, as the frame loop holds them, and are kept coarsest first.
    MapView(const ScreenContext& ctx, MapData& high, MapData& medium, MapData& low);

    // What a visitor of the shape enumerations gets: the part's points in surface pixels (valid only
    // during the call; copy them to keep them) and the term's name. Returning false stops the walk.
    using PartVisitor = std::function<bool(const Polygon& points, const std::string& name)>;
    // For the points: position in surface pixels, name, rank, capital flag.
    using PointVisitor =
        std::function<bool(const Point& position, const std::string& name, double rank, bool capital)>;

    // Map units to surface pixels (y flips: map north is surface up).
    Point scale_point(double x, double y) const;
    Point scale_point(const Point& p) const { return scale_point(p.x, p.y); }
    Polygon scale_points(const Polygon& points) const;
    // The same into a buffer the caller reuses (its old content is replaced).
    void scale_points(const Polygon& points, Polygon& out) const;
    // A map-unit bbox to surface pixels, again ordered [min_x, min_y, max_x, max_y].
    Bbox scale_bbox(const Bbox& bbox) const;
    // Surface pixels to map units; the exact inverse of scale_point.
    Point unscale_point(const Point& point) const;

    // One window event: zoom, clamp, drag, clamp, text capture, resize (in that order).
    void input(const Event& event);
    void clamp_position();
    // Sets `map_index` from `scale`: level 1 from `medium_from`, level 2 from `high_from`.
    void choose_map_index(double medium_from, double high_from);

    // The features of map_data[map_index] in view, one at a time, in table order. Each returns false
    // when the visitor stopped it early.
    bool get_visible_polygons(const PartVisitor& visit) const;
    bool get_visible_lines(const PartVisitor& visit) const;
    bool get_visible_water_bodeys(const PartVisitor& visit) const;
    bool get_visible_custom_polygons(const PartVisitor& visit) const;
    // Two passes: first the capitals and the points prominent enough for this level, then every point
    // in view, so the first ones come twice.
    bool get_visible_points(const PointVisitor& visit) const;

    // The start of each frame of the quiz (term_creator false) or the term creator (true): clear both
    // surfaces, choose the detail level with that screen's thresholds, draw the layers (one run of the
    // canvas, which may keep it while the view and data stay: Canvas::begin_run); the term creator
    // also draws the user-drawn areas.
    void draw_base_map(bool term_creator);
    // The pieces of draw_base_map, in its order.
    void clear_surfaces();
    void draw_layers();
    void draw_custom_polygons();
    // The end of each frame: the overlay onto the map surface, then the map surface onto the window
    // where this frame's draw_base_map placed it, unless the map was drawn on the window's own pixels.
    void composite_overlay();

    // Whether a window pixel lies in the map area (the map surface's rectangle at screen_offset).
    bool in_map_area(int x, int y) const;

    ScreenContext ctx;
    Surface& screen;             // the window surface; its current size is the window's
    Offset screen_offset{0, 0};  // window pixel of the map surface's top-left corner
    // The map surface, window-sized, opaque, redrawn every frame. Where the window's layout allows, it is
    // laid straight onto the window's pixels at `screen_offset` (Surface::placed_view), which spares
    // drawing what a shifted map hides and copying up to 8 MB a frame; otherwise it is an off-screen
    // surface that composite_overlay copies onto the window. draw_base_map places it, so either way a
    // frame shows the map at the offset it was drawn for, and an offset the screen moves later in the
    // frame shows from the next one. Whatever a screen draws on `screen` in the map's rectangle in
    // between would lie under the map only while the map is off-screen, so the screens draw there
    // only on the map surface.
    Surface draw_surface;
    // Whether the map may be drawn on the window's own pixels. Both ways give the same picture for
    // every screen (but for a few levels in the fringe of a wide stroke on a map cut at the window's
    // left, see SurfaceCanvas); the tests turn it off to compare with the copying way.
    bool draw_on_window = true;
    std::array<MapData*, 3> map_data;  // low, medium, high; owned by the frame loop
    int map_index = 0;
    Pair position{900, 900};  // surface pixel of the map origin
    double scale = 7;         // surface pixels per map unit
    static constexpr double MAX_SCALE = 300;
    static constexpr double MIN_SCALE = 5;
    static constexpr double SCALE_STEP = 1.4;
    // Drag anchor: the pointer in window pixels at the last drag step; none while no drag is under way.
    std::optional<Offset> mouse_pos;
    Pair original_map_size{400, 400};  // map units, centred on the origin
    Surface highlight_surface;         // overlay, per-pixel alpha, shown at alpha 100
    InputCapture input_capture;

 private:
    // Points draw_surface at the window or at map_surface_, as described there.
    void place_map_surface();
    bool map_on_window() const;

    // The off-screen map surface, window-sized; kept while the map is on the window, so that switching
    // between the two ways allocates nothing, and its size is the map's either way.
    Surface map_surface_;
    // Where this frame's map lies on the window.
    Offset drawn_offset_{0, 0};

    // thin_to > 0 (map units) leaves out the points of a ranked part that rank below it (rank_code).
    // skip_covered leaves out the parts of covered records that are drawn whole (not cut to the
    // window): what covers them hides all their pixels. A part cut to the window is outlined along
    // the window's edge, which nothing covers, so it stays.
    bool visible_parts(const ShapeTable& table, bool area, bool clip, const PartVisitor& visit,
                       double thin_to = 0, bool skip_covered = false) const;
    void scale_points(const ShapePart& part, double thin_to, Polygon& out) const;
    // A sum of everything draw_layers depends on, for Canvas::begin_run.
    std::uint64_t layers_key() const;
    static Surface make_overlay(int width, int height);
};
