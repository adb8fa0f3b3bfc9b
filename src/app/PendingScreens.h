#pragma once

#include "app/ScreenResults.h"
#include "mapdata/ItemSet.h"
#include "mapdata/MapData.h"
#include "platform/Event.h"

// Stand-in for the term creator until it is built: it hands control straight back to the set
// creator, so the frame loop runs its real switching with it.
struct PendingTermCreator {
    bool active = true;
    void input(const Event&) {}
    TermCreatorResult update() { return {false, {}}; }
};
