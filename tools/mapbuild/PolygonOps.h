#pragma once

#include <vector>

#include "geometry/Point.h"

// Boolean operations on shapes given as rings of longitude/latitude degrees, by Debian's Clipper
// (polyclipping) on the grid of 1/10 000 degree that the builder rounds every point to, so that
// points already on the grid stay exactly where they are.
//
// A shape is a list of rings, read by the non-zero rule (rings that overlap unite). Every result is a
// list of closed, simple rings (first point repeated at the end, at least three other points, no edge
// crossing another) WITHOUT holes: the map files hold no holes, so a piece that would enclose one is
// opened by a slit 1/10 000 degree wide from the hole to the piece's edge (rarely, where no slit can
// be made, cut through the hole into pieces that do not enclose it).
namespace polygon_ops {

using Rings = std::vector<Polygon>;

// The clip may be many overlapping rings (the countries as they are): Clipper unites them as it cuts,
// so there is no need to unite them first, which for the whole world's land would only make pieces of
// every sliver between two countries. Passing only the rings whose boxes meet the subject's keeps a
// cut fast.
Rings intersect(const Rings& subject, const Rings& clip);
Rings subtract(const Rings& subject, const Rings& clip);
Rings unite(const Rings& rings);

// The shape moved inward by `by` degrees on every side (mitred corners); what is narrower than twice
// that disappears.
Rings shrink(const Rings& rings, double by);
// The shape moved outward by `by` degrees on every side (mitred corners).
Rings grow(const Rings& rings, double by);

}  // namespace polygon_ops
