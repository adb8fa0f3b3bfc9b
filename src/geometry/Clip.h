#pragma once

#include "geometry/Point.h"

// Clips a closed ring to the rectangle [0, screen_width] x [0, screen_height], boundaries included.
// The result may be empty, and may repeat a point or enclose no area where the ring only touches
// the rectangle; callers draw it as it comes.
Polygon clip_polygon_to_screen(const Polygon& polygon, double screen_width, double screen_height);
