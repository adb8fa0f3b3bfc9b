#include "PolygonOps.h"

#include <algorithm>
#include <cmath>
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

Polygon to_ring(const Path& path) {
    Polygon ring;
    ring.reserve(path.size() + 1);
    for (const IntPoint& q : path) ring.push_back({round4(q.X / kGrid), round4(q.Y / kGrid)});
    ring.push_back(ring.front());
    return ring;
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

void run(ClipperLib::ClipType type, const Paths& subject, const Paths& clip, ClipperLib::PolyTree& tree) {
    // Clipper reports an operation on nothing as a failure; its result is simply nothing.
    if (subject.empty()) return;
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    if (!clip.empty()) clipper.AddPaths(clip, ClipperLib::ptClip, true);
    if (!clipper.Execute(type, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
        throw DataError("polygon operation failed (coordinates out of range)");
}

void collect(const ClipperLib::PolyTree& tree, Rings& out);

// One outer ring with its holes, made into pieces without holes: cut through a hole along the vertical
// line at the middle of its extent, which opens that hole into both halves; again until none is left.
// Halves share the cut exactly (grid points), so their fills meet without a gap or an overlap.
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

void add_without_holes(const Path& outer, Paths holes, Rings& out) {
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
    const Extent hole = extent({holes.front()});
    const cInt cut = (hole.min_x + hole.max_x) / 2;
    Paths shape{outer};
    shape.insert(shape.end(), holes.begin(), holes.end());
    const Extent all = extent(shape);
    const cInt low = all.min_y - 1, high = all.max_y + 1, left = all.min_x - 1, right = all.max_x + 1;
    for (const Path& half : {Path{{left, low}, {cut, low}, {cut, high}, {left, high}},
                             Path{{cut, low}, {right, low}, {right, high}, {cut, high}}}) {
        ClipperLib::PolyTree tree;
        // The outer ring and its holes are read even-odd: that is what they mean together.
        ClipperLib::Clipper clipper;
        clipper.StrictlySimple(true);
        clipper.AddPaths(shape, ClipperLib::ptSubject, true);
        clipper.AddPath(half, ClipperLib::ptClip, true);
        if (!clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd,
                             ClipperLib::pftNonZero))
            throw DataError("polygon operation failed (coordinates out of range)");
        collect(tree, out);
    }
}

void collect_node(const ClipperLib::PolyNode& node, Rings& out) {
    // `node` is an outer ring; its children are its holes, whose children are islands in them.
    Paths holes;
    for (const ClipperLib::PolyNode* hole : node.Childs) {
        holes.push_back(hole->Contour);
        for (const ClipperLib::PolyNode* island : hole->Childs) collect_node(*island, out);
    }
    add_without_holes(node.Contour, holes, out);
}

void collect(const ClipperLib::PolyTree& tree, Rings& out) {
    for (const ClipperLib::PolyNode* outer : tree.Childs) collect_node(*outer, out);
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

Rings shrink(const Rings& rings, double by) {
    // Offsetting the union, not each ring: rings that touch or overlap move in as one shape.
    ClipperLib::PolyTree united;
    run(ClipperLib::ctUnion, to_paths(rings), {}, united);
    Paths shape;
    ClipperLib::PolyTreeToPaths(united, shape);
    ClipperLib::ClipperOffset offset;
    offset.AddPaths(shape, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    Paths moved;
    offset.Execute(moved, -by * kGrid);
    // The offset's rings may overlap one another where the shape narrows: one more union tidies them.
    ClipperLib::PolyTree tree;
    run(ClipperLib::ctUnion, moved, {}, tree);
    Rings out;
    collect(tree, out);
    return out;
}

}  // namespace polygon_ops
