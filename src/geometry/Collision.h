#pragma once

#include <vector>

#include "geometry/Point.h"

// Hit tests of a circle (a click's reach) against map geometry. A distance exactly equal to the
// radius is a hit. The functions assume no frame; callers pass surface pixels.

// The polygon is a closed ring (the last point joins the first); a hit when the centre lies inside
// it by the even-odd rule or any edge comes within the radius. One point acts as a point test; none
// is never hit.
bool circle_polygon_collision(const Point& circle_center, double circle_radius,
                              const Polygon& polygon_points);

// The polyline is open: no segment joins the last point back to the first. Fewer than two points
// are never hit.
bool circle_polyline_collision(const Point& circle_center, double circle_radius,
                               const std::vector<Point>& line_points);

bool circle_point_collision(const Point& circle_center, double circle_radius, const Point& point_pos);
