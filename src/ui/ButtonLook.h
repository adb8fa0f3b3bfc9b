#pragma once

#include "platform/Color.h"

// The look every text button of the quiz, the set creator and the term creator shares: a filled
// rectangle with a 4-pixel outline whose colour tells the pointer's state.
inline constexpr Color kButtonFill{120, 100, 100};
inline constexpr Color kButtonHover{140, 140, 160};   // outline while the pointer is over it
inline constexpr Color kButtonActing{100, 100, 200};  // outline in the frame in which a press acts
inline constexpr int kButtonOutline = 4;

inline Color button_outline(bool hovered, bool acting) {
    if (acting) return kButtonActing;
    return hovered ? kButtonHover : kBlack;
}

class Canvas;
class Surface;
struct InputState;
struct Rect;

// Draws a text button in the shared look, its label's top-left at (label_x, label_y), and tells
// whether a press acts on it in this frame: the pointer inside with the left button held, unless
// `latched` says this press has already acted (the outline then shows plain hover).
bool draw_text_button(Canvas& canvas, Surface& target, const Rect& rect, const Surface& label, int label_x,
                      int label_y, const InputState& input, bool latched = false);
