#include "PolygonOps.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <polyclipping/clipper.hpp>

#include "PlanarMath.h"
#include "mapdata/DataError.h"

namespace polygon_ops {

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// The builder's grid: every point is rounded to 1/10 000 degree.
constexpr double kGrid = 10000.0;

Paths to_paths(const Rings& rings) {
    Paths paths;
    paths.reserve(rings.size());
    for (const Polygon& ring : rings) {
        Path path;
        path.reserve(ring.size());
        for (const Point& p : ring) {
            const IntPoint q{static_cast<cInt>(std::llround(p.x * kGrid)),
                             static_cast<cInt>(std::llround(p.y * kGrid))};
            if (path.empty() || !(path.back() == q)) path.push_back(q);
        }
        // Clipper's paths are implicitly closed: the repeat of the first point goes.
        if (path.size() > 1 && path.front() == path.back()) path.pop_back();
        if (path.size() < 3) continue;
        // Rings of either direction are one kind of area: under the non-zero rule a clockwise ring
        // would cancel a counter-clockwise one where they overlap.
        if (!ClipperLib::Orientation(path)) ClipperLib::ReversePath(path);
        paths.push_back(std::move(path));
    }
    return paths;
}

// Drawing thins a ring to one point per pixel, keeping the first point in each pixel it comes to: the
// slit's way down would keep its upper end and its way back up its lower, and with only the ends to go
// by, the two sides would part by up to a pixel along the whole slit, a line of the colour beneath.
// With points on both sides at the same heights, every kept point lies on its side's own line. Clipper
// drops such points from what it is given, and a slit may outlive the operation that made it, so
// every long vertical edge of every result gets them.
constexpr double kSlitStep = 0.1;  // degrees: a pixel where Medium is first shown

Polygon with_points_along_vertical_edges(const Polygon& ring) {
    Polygon out;
    out.reserve(ring.size());
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const Point a = ring[i], b = ring[i + 1];
        out.push_back(a);
        if (a.x != b.x || std::abs(b.y - a.y) <= kSlitStep) continue;
        const double step = b.y > a.y ? kSlitStep : -kSlitStep;
        for (double k = std::floor(a.y / kSlitStep) + (step > 0 ? 1 : 0);; k += step > 0 ? 1 : -1) {
            const double y = round4(k * kSlitStep);
            if (step > 0 ? y >= b.y : y <= b.y) break;
            if (y != a.y) out.push_back({a.x, y});
        }
    }
    out.push_back(ring.back());
    return out;
}

Polygon to_ring(const Path& path) {
    Polygon ring;
    ring.reserve(path.size() + 1);
    for (const IntPoint& q : path) ring.push_back({round4(q.X / kGrid), round4(q.Y / kGrid)});
    ring.push_back(ring.front());
    return with_points_along_vertical_edges(ring);
}

struct Extent {
    cInt min_x, min_y, max_x, max_y;
};

Extent extent(const Paths& paths) {
    Extent e{paths.front().front().X, paths.front().front().Y, paths.front().front().X,
             paths.front().front().Y};
    for (const Path& p : paths) {
        for (const IntPoint& q : p) {
            e.min_x = std::min(e.min_x, q.X);
            e.max_x = std::max(e.max_x, q.X);
            e.min_y = std::min(e.min_y, q.Y);
            e.max_y = std::max(e.max_y, q.Y);
        }
    }
    return e;
}

// Clipper gives up (returns false) where it cannot order the crossings of nearly touching edges; run
// the other way, it usually can.
[[noreturn]] void fail() { throw DataError("polygon operation failed (edges Clipper could not order)"); }

bool execute_strictly(ClipperLib::ClipType type, const Paths& subject, const Paths& clip,
                      ClipperLib::PolyTree& tree, ClipperLib::PolyFillType subject_fill) {
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    // A subject of nothing but flat rings (all points on one line) is nothing, not a failure.
    if (!clipper.AddPaths(subject, ClipperLib::ptSubject, true)) return true;
    if (!clip.empty()) clipper.AddPaths(clip, ClipperLib::ptClip, true);
    return clipper.Execute(type, tree, subject_fill, ClipperLib::pftNonZero);
}

// The operation into plain rings first, then one union of those into a tree of strictly simple rings:
// asked of the operation itself, the strict splitting walks every output ring for every split, which
// for the pieces of a coast cut by a country takes minutes.
void run(ClipperLib::ClipType type, const Paths& subject, const Paths& clip, ClipperLib::PolyTree& tree,
         ClipperLib::PolyFillType subject_fill = ClipperLib::pftNonZero) {
    // Clipper reports an operation on nothing as a failure; its result is simply nothing.
    if (subject.empty()) return;
    Paths plain;
    ClipperLib::Clipper clipper;
    if (!clipper.AddPaths(subject, ClipperLib::ptSubject, true)) return;
    if (!clip.empty()) clipper.AddPaths(clip, ClipperLib::ptClip, true);
    if (!clipper.Execute(type, plain, subject_fill, ClipperLib::pftNonZero)) {
        if (!execute_strictly(type, subject, clip, tree, subject_fill)) fail();
        return;
    }
    if (plain.empty()) return;
    if (!execute_strictly(ClipperLib::ctUnion, plain, {}, tree, ClipperLib::pftNonZero)) fail();
}

void collect(const ClipperLib::PolyTree& tree, Rings& out, bool slit = true);

// Twice the area over the perimeter: the width of a long thin ring, the diameter of a round one.
double mean_width(const Path& ring) {
    double perimeter = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const IntPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
        perimeter += std::hypot(static_cast<double>(b.X - a.X), static_cast<double>(b.Y - a.Y));
    }
    return perimeter > 0 ? 2 * std::abs(ClipperLib::Area(ring)) / perimeter : 0;
}

// Holes narrower than this (grid steps; 0.15 pixel at the closest zoom) are filled over: the slivers
// that neighbouring outlines leave between them, which would otherwise each cost a cut of the whole
// shape and show nothing.
constexpr double kFilledHoleWidth = 5;

// Where the vertical line at `x` crosses the edges of `ring`. Halfway between grid columns the line
// meets no point, so every crossing is of one edge's inside.
void add_crossings(const Path& ring, double x, std::vector<double>& ys) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const IntPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
        if ((a.X < x) == (b.X < x)) continue;
        ys.push_back(static_cast<double>(a.Y) + (x - static_cast<double>(a.X)) *
                                                    static_cast<double>(b.Y - a.Y) /
                                                    static_cast<double>(b.X - a.X));
    }
}

// A slit one grid step wide from inside `hole` straight up to where the line leaves the shape: into the
// open, or into another hole, whose own slit goes on up. The slits of all holes together open every hole
// and part nothing, since each climbs from its hole to something higher. What the slit takes away is
// 1/10 000 degree wide, a thirtieth of a pixel at the closest zoom: one ring fills the shape with no
// seam, where pieces cut apart show a line where their antialiased edges meet.
std::optional<Path> slit(const Path& hole, const Paths& shape) {
    const Extent e = extent({hole});
    const cInt cut = (e.min_x + e.max_x) / 2;
    const double x = static_cast<double>(cut) + 0.5;
    std::vector<double> own;
    add_crossings(hole, x, own);
    if (own.size() < 2) return std::nullopt;
    std::sort(own.begin(), own.end());
    const double inside = (own[own.size() - 2] + own.back()) / 2;
    std::vector<double> all;
    for (const Path& ring : shape) add_crossings(ring, x, all);
    std::sort(all.begin(), all.end());
    const auto exit = std::upper_bound(all.begin(), all.end(), own.back());
    if (exit == all.end()) return std::nullopt;
    // Just past the exit, but not through whatever lies beyond it.
    const double beyond = std::next(exit) == all.end() ? 2.0 : std::min(2.0, (*std::next(exit) - *exit) / 2);
    const auto low = static_cast<cInt>(std::floor(inside));
    const auto high = static_cast<cInt>(std::ceil(*exit + beyond));
    return Path{{cut, low}, {cut + 1, low}, {cut + 1, high}, {cut, high}};
}

// One outer ring with its holes, made into rings without holes. First by slits, which keep it one
// piece; what a slit failed to open (a hole no line could leave cleanly) is then cut through along the
// vertical line at the middle of a hole, which opens that hole into both halves, again until none is
// left. Halves share the cut exactly (grid points), so their fills meet without a gap or an overlap.
void add_without_holes(const Path& outer, Paths holes, Rings& out, bool slit_first) {
    // A hole one grid step wide has no line strictly inside it to cut along either.
    std::erase_if(holes, [](const Path& h) {
        const Extent e = extent({h});
        return e.max_x - e.min_x < 2 || mean_width(h) < kFilledHoleWidth;
    });
    if (holes.empty()) {
        Polygon ring = to_ring(outer);
        if (is_usable_ring(ring)) out.push_back(std::move(ring));
        return;
    }
    Paths shape{outer};
    shape.insert(shape.end(), holes.begin(), holes.end());
    if (slit_first) {
        Paths slits;
        for (const Path& hole : holes)
            if (std::optional<Path> s = slit(hole, shape)) slits.push_back(std::move(*s));
        ClipperLib::PolyTree tree;
        // The outer ring and its holes are read even-odd: that is what they mean together.
        run(ClipperLib::ctDifference, shape, slits, tree, ClipperLib::pftEvenOdd);
        collect(tree, out, /*slit=*/false);
        return;
    }
    // The hole in the middle from west to east, so that each half keeps about half of the rest.
    std::sort(holes.begin(), holes.end(), [](const Path& a, const Path& b) {
        const Extent ea = extent({a}), eb = extent({b});
        return ea.min_x + ea.max_x < eb.min_x + eb.max_x;
    });
    const Extent hole = extent({holes[holes.size() / 2]});
    const cInt cut = (hole.min_x + hole.max_x) / 2;
    const Extent all = extent(shape);
    const cInt low = all.min_y - 1, high = all.max_y + 1, left = all.min_x - 1, right = all.max_x + 1;
    for (const Path& half : {Path{{left, low}, {cut, low}, {cut, high}, {left, high}},
                             Path{{cut, low}, {right, low}, {right, high}, {cut, high}}}) {
        ClipperLib::PolyTree tree;
        run(ClipperLib::ctIntersection, shape, {half}, tree, ClipperLib::pftEvenOdd);
        collect(tree, out, /*slit=*/false);
    }
}

void collect_node(const ClipperLib::PolyNode& node, Rings& out, bool slit) {
    // `node` is an outer ring; its children are its holes, whose children are islands in them.
    Paths holes;
    for (const ClipperLib::PolyNode* hole : node.Childs) {
        holes.push_back(hole->Contour);
        for (const ClipperLib::PolyNode* island : hole->Childs) collect_node(*island, out, slit);
    }
    add_without_holes(node.Contour, holes, out, slit);
}

void collect(const ClipperLib::PolyTree& tree, Rings& out, bool slit) {
    for (const ClipperLib::PolyNode* outer : tree.Childs) collect_node(*outer, out, slit);
}

Rings operate(ClipperLib::ClipType type, const Rings& subject, const Rings& clip) {
    ClipperLib::PolyTree tree;
    run(type, to_paths(subject), to_paths(clip), tree);
    Rings out;
    collect(tree, out);
    return out;
}

}  // namespace

Rings intersect(const Rings& subject, const Rings& clip) {
    return operate(ClipperLib::ctIntersection, subject, clip);
}

Rings subtract(const Rings& subject, const Rings& clip) {
    return operate(ClipperLib::ctDifference, subject, clip);
}

Rings unite(const Rings& rings) { return operate(ClipperLib::ctUnion, rings, {}); }

namespace {

Rings offset(const Rings& rings, double by) {
    // Offsetting the union, not each ring: rings that touch or overlap move as one shape.
    ClipperLib::PolyTree united;
    run(ClipperLib::ctUnion, to_paths(rings), {}, united);
    Paths shape;
    ClipperLib::PolyTreeToPaths(united, shape);
    ClipperLib::ClipperOffset offset;
    offset.AddPaths(shape, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    Paths moved;
    offset.Execute(moved, by * kGrid);
    // The offset's rings may overlap one another where the shape narrows: one more union tidies them.
    ClipperLib::PolyTree tree;
    run(ClipperLib::ctUnion, moved, {}, tree);
    Rings out;
    collect(tree, out);
    return out;
}

}  // namespace

Rings shrink(const Rings& rings, double by) { return offset(rings, -by); }

Rings grow(const Rings& rings, double by) { return offset(rings, by); }

}  // namespace polygon_ops
