#pragma once

#include <memory>
#include <string>

#include "mapdata/ItemSet.h"
#include "platform/Color.h"
#include "platform/Rect.h"
#include "platform/Surface.h"

struct ScreenContext;
class Font;

// One entry of the menu's list: the set's name and, below it, its region and number of terms.
class QuizButton {
   public:
    QuizButton(const ScreenContext& ctx, std::string name, std::string continent, ItemSet item_l, int height);

    // Draws the entry with its top at `y` and width `w`; false when it is pressed in this frame.
    // A press counts only above `press_bottom` (window pixels): below it the new-quiz button is drawn
    // over the entry, and a press there belongs to the button the player sees.
    bool draw(double y, int w, double press_bottom);

    std::string name;
    ItemSet item_list;
    int item_length = 0;  // every name of every layer, repeats counted
    std::string continent;
    const Font& font;
    Rect rect;
    int text_padding = 7;

   private:
    const ScreenContext& ctx_;
    // The texts never change, so they are rendered once instead of every frame.
    Surface name_surface_;
    Surface info_surface_;
};
