#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Point.h"

// Douglas-Peucker once for every tolerance: a point's rank is the largest tolerance at which the
// thinning keeps it, so the points with a rank above t are what Douglas-Peucker with tolerance t keeps,
// and a drawing can thin to any tolerance by comparing ranks. Distances are to the kept segment, in the
// units of the points. Some points rank as infinity, kept at every tolerance:
// - an open line's two ends;
// - a ring's (its last point joined to its first) first and last points, since an outline drawn open
//   must keep its ends, and the point farthest from the first, so that a small island never thins to
//   a line, which would fill nothing (when the farthest is the last, the point farthest from the
//   segment between the two);
// - the points `fixed` marks (when given, one flag per point). The path is thinned between them piece
//   by piece, so a boundary two rings share, given as the same points fixed in both, stays the same in
//   both at every tolerance.
std::vector<float> thinning_ranks(const Polygon& points, bool ring, const std::vector<bool>* fixed = nullptr);

// A rank in a byte, for keeping one per point of a whole level: a quarter of an octave a step
// (floor(4 log2 rank) + 128, within 1 to 254), 0 for nothing, 255 for infinity. Thinning to tolerance
// t keeps the points whose code is at least t's: every point it leaves out ranks below t, and it
// keeps no point that ranks below 0.84 t.
std::uint8_t rank_code(double rank);
std::vector<std::uint8_t> rank_codes(const std::vector<float>& ranks);
