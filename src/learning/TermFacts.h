#pragma once

#include <cstddef>
#include <vector>

#include "geometry/Point.h"
#include "mapdata/ItemSet.h"
#include "mapdata/MapData.h"

// What the map says of each distinct term of a quiz set, for the learner model and the question
// choice: where it lies and how hard it is likely to be before the player answered it.
struct TermFact {
    TermRef term;
    Point centre;           // map units: a point's position, a shape's box centre (largest part's)
    double prominence = 0;  // larger = better known to most people; comparable within a layer only
    double difficulty = 0;  // the prior difficulty d of the learner model (log-odds), set-relative
};

// One entry per distinct term of `items` that `high` holds, in the order of the set (layers in the
// set's order, names in list order, repeats dropped). Terms the map lacks are left out.
//
// Prominence: a country's, region's or water body's area, a river's length, a city's rank with a
// capital counted as the most prominent. Difficulty is set-relative: within each layer of the set the
// terms are ordered by prominence and the most prominent gets −kSpread/2, the least +kSpread/2,
// linearly by their place in that order (a layer of one term gets 0).
std::vector<TermFact> term_facts(const ItemSet& items, const MapData& high);
