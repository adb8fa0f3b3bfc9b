#pragma once

#include <string>

#include "platform/Color.h"
#include "platform/Rect.h"
#include "platform/Surface.h"

struct ScreenContext;
class Font;

// The menu's "Nový kvíz" button along the bottom of the window.
class NewButton {
   public:
    explicit NewButton(const ScreenContext& ctx);

    // Draws the button at the bottom with width `w`; false when it is pressed in this frame.
    bool draw(int w);

    std::string text = "Nový kvíz";
    const Font& font;
    int height = 50;
    Rect rect{0, 0, 10, 50};

   private:
    const ScreenContext& ctx_;
    // Both looks of the label, rendered once.
    Surface label_black_;
    Surface label_white_;
};
