#include "view/MapView.h"

#include <algorithm>

#include "geometry/BoxOverlap.h"
#include "geometry/Clip.h"
#include "geometry/Thinning.h"
#include "platform/Canvas.h"
#include "platform/HashMix.h"

namespace {

constexpr Color kSea{100, 100, 255};
constexpr Color kTransparent{0, 0, 0, 0};
constexpr Color kLand{100, 155, 100};
constexpr Color kRiver{60, 60, 200};
constexpr Color kWater{60, 60, 220};
constexpr Color kCapital{209, 49, 245};
constexpr Color kCustomArea{100, 100, 100};
constexpr Color kOutline{0, 0, 0};

// Country parts with more points than this may be clipped; smaller ones cost less to draw whole.
constexpr std::size_t kClipFromPoints = 30;
// Clip only when less than this share (percent) of the part's scaled box lies in view.
constexpr double kClipBelowPercent = 10;
// Area parts narrower or lower than this (surface pixels) are not worth drawing.
constexpr double kMinAreaSpan = 2;
// The base map draws a ranked level thinned to this many surface pixels: every point it leaves out
// lies within this distance of the line it draws. At a level's coarsest scales this drops most of the
// points; at its finest, where the level's own thinning is near a pixel, few.
constexpr double kThinToPixels = 0.5;
// Outside a capital, the rank a point needs to come in the first pass at levels 0 and 1.
constexpr std::array<double, 2> kFirstPassRank = {9, 8};

}  // namespace

MapView::MapView(const ScreenContext& context, MapData& high, MapData& medium, MapData& low)
    : ctx(context),
      screen(context.screen),
      draw_surface(Surface::view(nullptr)),
      map_data{&low, &medium, &high},
      highlight_surface(make_overlay(context.screen.width(), context.screen.height())),
      map_surface_(context.screen.width(), context.screen.height(), Surface::Kind::Opaque) {
    draw_surface = Surface::view(map_surface_.sdl());
}

Surface MapView::make_overlay(int width, int height) {
    Surface overlay(width, height, Surface::Kind::PerPixelAlpha);
    overlay.set_alpha_mod(100);
    return overlay;
}

Point MapView::scale_point(double x, double y) const {
    return {x * scale + position[0], -y * scale + position[1]};
}

Polygon MapView::scale_points(const Polygon& points) const {
    Polygon out;
    scale_points(points, out);
    return out;
}

void MapView::scale_points(const Polygon& points, Polygon& out) const {
    out.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) out[i] = scale_point(points[i].x, points[i].y);
}

void MapView::scale_points(const ShapePart& part, double thin_to, Polygon& out) const {
    if (part.ranks.size() != part.points.size() || thin_to <= 0) {
        scale_points(part.points, out);
        return;
    }
    const std::uint8_t least = rank_code(thin_to);
    out.resize(part.points.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < part.points.size(); ++i) {
        out[kept] = scale_point(part.points[i].x, part.points[i].y);
        kept += part.ranks[i] >= least;
    }
    out.resize(kept);
}

MapView::Bbox MapView::scale_bbox(const Bbox& bbox) const {
    return {bbox[0] * scale + position[0], -bbox[3] * scale + position[1], bbox[2] * scale + position[0],
            -bbox[1] * scale + position[1]};
}

Point MapView::unscale_point(const Point& point) const {
    return {(point.x - position[0]) / scale, -((point.y - position[1]) / scale)};
}

bool MapView::in_map_area(int x, int y) const {
    return x >= screen_offset[0] && x < screen_offset[0] + draw_surface.width() && y >= screen_offset[1] &&
           y < screen_offset[1] + draw_surface.height();
}

void MapView::input(const Event& event) {
    // The window frees its surface when it takes a new size, before this frame's events come here; a
    // view of the old one must go before anything reads it (compared by address, not read).
    if (map_on_window() && draw_surface.underlying() != screen.sdl())
        draw_surface = Surface::view(map_surface_.sdl());

    const PointerState& pointer = event.pointer;
    if (event.type == Event::Type::MouseWheel && in_map_area(pointer.x, pointer.y)) {
        const double mouse_x = pointer.x - screen_offset[0];
        const double mouse_y = pointer.y - screen_offset[1];
        // One event is one step whatever its amount; a step past a limit is refused, never shortened,
        // so the scale stays on the ladder 7 * 1.4^k.
        if (event.wheel_y > 0 && scale * SCALE_STEP <= MAX_SCALE) {
            position = {mouse_x - (mouse_x - position[0]) * SCALE_STEP,
                        mouse_y - (mouse_y - position[1]) * SCALE_STEP};
            scale *= SCALE_STEP;
        } else if (event.wheel_y < 0 && scale / SCALE_STEP >= MIN_SCALE) {
            position = {mouse_x - (mouse_x - position[0]) / SCALE_STEP,
                        mouse_y - (mouse_y - position[1]) / SCALE_STEP};
            scale /= SCALE_STEP;
        }
    }
    clamp_position();

    // The drag follows the polled pointer on every event, not only on motion; while the pointer is out
    // of the map area the anchor stays, so coming back moves the map by the whole way since.
    if (pointer.right) {
        if (in_map_area(pointer.x, pointer.y)) {
            if (mouse_pos) {
                position[0] += pointer.x - (*mouse_pos)[0];
                position[1] += pointer.y - (*mouse_pos)[1];
            }
            mouse_pos = Offset{pointer.x, pointer.y};
        }
    } else {
        mouse_pos.reset();
    }
    clamp_position();

    input_capture.handle_event(event);

    if (event.type == Event::Type::WindowResized) {
        map_surface_ = Surface(event.width, event.height, Surface::Kind::Opaque);
        draw_surface = Surface::view(map_surface_.sdl());
        highlight_surface = make_overlay(event.width, event.height);
    }
}

void MapView::clamp_position() {
    const double W = screen.width();
    const double H = screen.height();
    const double map_width = original_map_size[0] * scale;
    const double map_height = original_map_size[1] * scale;
    const double min_x = W - map_width / 2;
    const double max_x = map_width / 2 - screen_offset[0];
    const double min_y = H - map_height / 2 + screen_offset[1];
    const double max_y = map_height / 2;
    // Upper bound first, lower bound last: when the map is narrower than the window the lower bound
    // wins and the map's eastern (southern) edge meets the window's.
    position[0] = std::max(min_x, std::min(position[0], max_x));
    position[1] = std::max(min_y, std::min(position[1], max_y));
}

void MapView::choose_map_index(double medium_from, double high_from) {
    map_index = scale < medium_from ? 0 : scale < high_from ? 1 : 2;
}

// Culls each part by its stored bbox before touching its points; `area` adds the minimum size,
// `clip` the cutting of large, mostly hidden country parts to the view.
bool MapView::visible_parts(const ShapeTable& table, bool area, bool clip, const PartVisitor& visit,
                            double thin_to, bool skip_covered) const {
    const double W = screen.width();
    const double H = screen.height();
    const Box view{0, 0, W, H};
    Polygon points;  // reused by every part of this walk
    for (const auto& [name, record] : table) {
        for (const ShapePart& part : record.geometry) {
            const Bbox box = scale_bbox(part.bbox);
            if (box[2] < 0 || box[0] > W || box[3] < 0 || box[1] > H) continue;
            if (area && (box[2] - box[0] < kMinAreaSpan || box[3] - box[1] < kMinAreaSpan)) continue;
            const bool cut = clip && part.points.size() > kClipFromPoints &&
                             box_overlap_percent(view, box, OverlapBase::B) < kClipBelowPercent;
            if (skip_covered && record.covered && !cut) continue;
            scale_points(part, thin_to, points);
            if (cut) {
                points = clip_polygon_to_screen(points, W, H);
                if (points.size() < 3) continue;
            }
            if (!visit(points, name)) return false;
        }
    }
    return true;
}

bool MapView::get_visible_polygons(const PartVisitor& visit) const {
    return visible_parts(map_data[map_index]->polygons, true, true, visit);
}

bool MapView::get_visible_lines(const PartVisitor& visit) const {
    return visible_parts(map_data[map_index]->lines, false, false, visit);
}

bool MapView::get_visible_water_bodeys(const PartVisitor& visit) const {
    return visible_parts(map_data[map_index]->blue_polygons, true, false, visit);
}

bool MapView::get_visible_custom_polygons(const PartVisitor& visit) const {
    return visible_parts(map_data[map_index]->new_polygons, true, false, visit);
}

bool MapView::get_visible_points(const PointVisitor& visit) const {
    const PointTable& table = map_data[map_index]->points;
    for (int pass = 0; pass < 2; ++pass) {
        // The window size is read at the start of each pass.
        const double W = screen.width();
        const double H = screen.height();
        for (const auto& [name, record] : table) {
            const Point p = scale_point(record.geometry);
            if (p.x < 0 || p.x > W || p.y < 0 || p.y > H) continue;
            if (pass == 0 && map_index < 2 && !record.capital && record.rank < kFirstPassRank[map_index])
                continue;
            if (!visit(p, name, record.rank, record.capital)) return false;
        }
    }
    return true;
}

void MapView::clear_surfaces() {
    ctx.canvas.fill(draw_surface, kSea);
    ctx.canvas.fill(highlight_surface, kTransparent);
}

void MapView::draw_layers() {
    Canvas& canvas = ctx.canvas;
    const MapData& data = *map_data[map_index];
    // Ranked parts are drawn thinned (the enumerations for the modes give every point).
    const double thin_to = kThinToPixels / scale;
    // Country outlines are open: a clipped part's closing segment would run across the view.
    visible_parts(
        data.polygons, true, true,
        [&](const Polygon& points, const std::string&) {
            canvas.fill_and_outline(draw_surface, points, kLand, kOutline);
            return true;
        },
        thin_to, /*skip_covered=*/true);
    visible_parts(
        data.lines, false, false,
        [&](const Polygon& points, const std::string&) {
            canvas.polyline(draw_surface, points, kRiver, false);
            return true;
        },
        thin_to);
    visible_parts(
        data.blue_polygons, true, false,
        [&](const Polygon& points, const std::string&) {
            canvas.fill_polygon(draw_surface, points, kWater);
            return true;
        },
        thin_to);
    get_visible_points([&](const Point& p, const std::string&, double, bool capital) {
        if (capital)
            canvas.disc(draw_surface, p, 2 + map_index * 1.5, kCapital);
        else
            canvas.disc(draw_surface, p, 1 + map_index / 2.0, kOutline);
        return true;
    });
}

void MapView::draw_custom_polygons() {
    Canvas& canvas = ctx.canvas;
    get_visible_custom_polygons([&](const Polygon& points, const std::string&) {
        canvas.fill_polygon(highlight_surface, points, kCustomArea);
        canvas.polyline(draw_surface, points, kOutline, false);
        return true;
    });
}

void MapView::place_map_surface() {
    // The canvas draws on the window's pixels only in the layout it draws the map surface in. The map
    // keeps its own size, which differs from the window's for the moment between a resize and its
    // event: what would lie off the window is not drawn, as it would not be copied.
    const bool on_window = draw_on_window && screen.layout() == Surface::Layout::Xrgb32;
    drawn_offset_ = screen_offset;
    if (on_window) {
        // Made anew every frame: the window's pixels may have moved since the last.
        draw_surface = Surface::placed_view(screen.sdl(), screen_offset[0], screen_offset[1],
                                            map_surface_.width(), map_surface_.height());
    } else if (draw_surface.sdl() != map_surface_.sdl()) {
        draw_surface = Surface::view(map_surface_.sdl());
    }
}

bool MapView::map_on_window() const { return draw_surface.sdl() != map_surface_.sdl(); }

void MapView::draw_base_map(bool term_creator) {
    place_map_surface();
    clear_surfaces();
    if (term_creator)
        choose_map_index(TERM_CREATOR_MEDIUM_FROM, TERM_CREATOR_HIGH_FROM);
    else
        choose_map_index(QUIZ_MEDIUM_FROM, QUIZ_HIGH_FROM);
    if (!ctx.canvas.begin_run(draw_surface, layers_key())) {
        draw_layers();
        ctx.canvas.end_run();
    }
    if (term_creator) draw_custom_polygons();
}

// Everything draw_layers reads: the level's tables (by their object and generation), the view and the
// window's size. A change to draw_layers that reads anything else must add it here, or a canvas that
// keeps the run would draw a stale map.
std::uint64_t MapView::layers_key() const {
    const MapData& data = *map_data[map_index];
    std::uint64_t h = kHashSeed;
    h = hash_step(h, reinterpret_cast<std::uintptr_t>(&data));
    h = hash_step(h, data.generation);
    h = hash_step(h, static_cast<std::uint64_t>(map_index));
    h = hash_step(h, position[0]);
    h = hash_step(h, position[1]);
    h = hash_step(h, scale);
    h = hash_step(h, static_cast<double>(screen.width()));
    return hash_step(h, static_cast<double>(screen.height()));
}

void MapView::composite_overlay() {
    ctx.canvas.blit(draw_surface, highlight_surface, 0, 0);
    if (!map_on_window()) ctx.canvas.blit(screen, draw_surface, drawn_offset_[0], drawn_offset_[1]);
}
