#pragma once

#include <vector>

#include "Box.h"
#include "geometry/Point.h"

// Plain planar arithmetic on longitude/latitude degrees. Areas and lengths in square degrees and
// degrees: good enough to order terms and to pick the country a feature mostly lies in.

Box bounds(const Polygon& points);
Box bounds(const std::vector<Polygon>& parts);

// Area enclosed by a ring (closed or not), never negative.
double ring_area(const Polygon& ring);
double polyline_length(const Polygon& line);

// Even-odd test; points on the boundary may go either way.
bool ring_contains(const Polygon& ring, Point p);

// Rounded to 4 decimals (about 11 m on the ground), never negative zero.
double round4(double v);

// The points rounded to 4 decimals with repeats of the previous point dropped.
Polygon rounded(const Polygon& points);

// A ring worth keeping: at least 3 points apart from a closing repeat of the first, enclosing some area.
bool is_usable_ring(const Polygon& ring);

// The line thinned by Douglas-Peucker: every dropped point lies within `tolerance` of the kept line,
// and the first and last points always stay. A closed ring (first point repeated at the end) stays
// closed.
Polygon simplified(const Polygon& points, double tolerance);
// Each ring simplified; one too small to keep its shape when thinned stays as it is. No tolerance, no
// change.
std::vector<Polygon> thinned(const std::vector<Polygon>& rings, double tolerance);
