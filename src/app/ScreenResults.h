#pragma once

#include "mapdata/ItemSet.h"
#include "mapdata/MapData.h"

// What the menu's update returns: what was chosen, and with a quiz set its items.
struct MenuChoice {
    static constexpr int kNothing = 0;
    static constexpr int kNewQuiz = 1;   // "Nový kvíz"
    static constexpr int kQuizSet = 2;   // an entry: `items` holds the set's items
    static constexpr int kPractice = 3;  // "Procvičování"
    int code = kNothing;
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
