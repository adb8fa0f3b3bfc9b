#pragma once

#include "mapdata/ItemSet.h"
#include "mapdata/MapData.h"

// What the menu's update returns: code 0 nothing chosen, 1 "Nový kvíz", 2 a quiz set chosen (its items).
struct MenuChoice {
    int code = 0;
    ItemSet items;
};

// What the set creator's update returns.
struct CreatorResult {
    bool keep_going = true;          // false: the set creator closes this frame
    bool open_term_creator = false;  // with keep_going false: "Nový pojem" rather than save/discard
};

// What the term creator's update returns: false closes it; `changes` flags the layer files it rewrote.
struct TermCreatorResult {
    bool keep_going = true;
    ChangeMask changes{};
};
