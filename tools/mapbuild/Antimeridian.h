#pragma once

#include <vector>

#include "geometry/Point.h"

// The sources are on the sphere, where 180° east and 180° west are one meridian. On the flat map an
// edge from 179.9 to -179.9 would sweep across the whole world. Shapes are cut at the antimeridian
// instead, as the 1:10m outlines already are, so that every level puts a coast at the same place: the
// game tests clicks against the High level while it draws a coarser one.

// A ring laid flat: a ring that crosses the antimeridian becomes two rings, the part east of it moved
// to the west edge of the map. A ring that goes round a pole (Antarctica) is opened at its crossing
// and closed along the map's edge at latitude ±90. A ring that lies on the pole line itself encloses
// no land on the flat map and gives nothing. Every point of the result has -180 <= x <= 180.
std::vector<Polygon> flatten_ring(const Polygon& ring);

// A polyline cut the same way into pieces that do not cross the antimeridian.
std::vector<Polygon> flatten_line(const Polygon& line);
