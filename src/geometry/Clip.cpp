#include "geometry/Clip.h"

#include <utility>

namespace {

// Named as in a y-up frame: in surface pixels "bottom" is the line y = 0 at the top of the view.
enum class ClipEdge { Left, Right, Bottom, Top };

struct ClipRect {
    double width;
    double height;
};

bool inside(const Point& p, ClipEdge edge, const ClipRect& rect) {
    switch (edge) {
        case ClipEdge::Left:
            return p.x >= 0;
        case ClipEdge::Right:
            return p.x <= rect.width;
        case ClipEdge::Bottom:
            return p.y >= 0;
        case ClipEdge::Top:
            return p.y <= rect.height;
    }
    return false;
}

// Only called with exactly one end inside, so the divisor is never zero. The coordinate across the
// edge is the boundary value itself, so the crossing lies exactly on the edge and later passes keep it.
Point intersect(const Point& p1, const Point& p2, ClipEdge edge, const ClipRect& rect) {
    if (p1.x == p2.x && p1.y == p2.y) return p1;
    switch (edge) {
        case ClipEdge::Left:
            return {0, p1.y + (p2.y - p1.y) * (0 - p1.x) / (p2.x - p1.x)};
        case ClipEdge::Right:
            return {rect.width, p1.y + (p2.y - p1.y) * (rect.width - p1.x) / (p2.x - p1.x)};
        case ClipEdge::Bottom:
            return {p1.x + (p2.x - p1.x) * (0 - p1.y) / (p2.y - p1.y), 0};
        case ClipEdge::Top:
            return {p1.x + (p2.x - p1.x) * (rect.height - p1.y) / (p2.y - p1.y), rect.height};
    }
    return p1;
}

// One Sutherland-Hodgman pass. The output starts with what the first input point contributes
// (the crossing on the closing segment, then the point), which fixes where the result begins.
void clip_edge(const Polygon& input, ClipEdge edge, const ClipRect& rect, Polygon& output) {
    output.clear();
    if (input.empty()) return;
    // Each point adds at most itself and one crossing.
    output.reserve(2 * input.size());
    const Point* prev = &input.back();
    bool prev_inside = inside(*prev, edge, rect);
    for (const Point& curr : input) {
        const bool curr_inside = inside(curr, edge, rect);
        if (curr_inside) {
            if (!prev_inside) output.push_back(intersect(*prev, curr, edge, rect));
            output.push_back(curr);
        } else if (prev_inside) {
            output.push_back(intersect(*prev, curr, edge, rect));
        }
        prev = &curr;
        prev_inside = curr_inside;
    }
}

}  // namespace

Polygon clip_polygon_to_screen(const Polygon& polygon, double screen_width, double screen_height) {
    const ClipRect rect{screen_width, screen_height};
    // Two buffers passed back and forth: the first pass reads the caller's points directly, so the
    // input is never copied or modified.
    Polygon result;
    Polygon scratch;
    clip_edge(polygon, ClipEdge::Left, rect, result);
    for (ClipEdge edge : {ClipEdge::Right, ClipEdge::Bottom, ClipEdge::Top}) {
        if (result.empty()) break;
        clip_edge(result, edge, rect, scratch);
        std::swap(result, scratch);
    }
    return result;
}
