#pragma once

#include <vector>

#include "app/ScreenResults.h"
#include "screens/ScreenContext.h"
#include "ui/NewButton.h"
#include "ui/QuizButton.h"

// The first screen: every saved quiz set as an entry, a scroll bar when they do not fit above the
// new-quiz button, and "Nový kvíz".
class MenuLoopManager {
   public:
    explicit MenuLoopManager(const ScreenContext& ctx);

    // One frame. `scroll_value` is the frame's wheel input (+1 per notch away from the user).
    MenuChoice update(int scroll_value);

    const ScreenContext& ctx;
    int button_height = 70;
    std::vector<QuizButton> maps;
    NewButton new_b;
    int items_width = 500;
    double scroll_pos = 0;  // top of the scroll bar, window pixels
    bool active = true;
};
