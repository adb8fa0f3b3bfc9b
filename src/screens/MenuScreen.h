#pragma once

#include "platform/Rect.h"
#include "platform/Surface.h"
#include "screens/MenuLoopManager.h"

// The menu as the game shows it: the quiz-set list, the new-quiz button and, in the free area right
// of the list, "Procvičování", which opens the practice screen. The list and the new-quiz button are
// MenuLoopManager's, drawn and acted upon exactly as there; the practice button comes after them, so
// it never hides or takes a press from anything of theirs.
class MenuScreen : public MenuLoopManager {
 public:
    explicit MenuScreen(const ScreenContext& ctx);

    // As MenuLoopManager::update, and MenuChoice::kPractice when the practice button is pressed.
    MenuChoice update(int scroll_value);

    // Window pixels: right of the scroll track (which ends at items_width + 30), at the top.
    Rect practice_rect{590, 20, 300, 50};

 private:
    Surface label_black_;
    Surface label_white_;
    // A press acts only once the button was seen up on this menu: the press that brought the menu
    // back (the quiz's or the practice screen's back button) may still be held, and it was not meant
    // for whatever lies under it here.
    bool armed_ = false;
};
