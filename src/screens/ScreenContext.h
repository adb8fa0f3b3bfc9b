#pragma once

#include "platform/ResourcePath.h"

class Surface;
class Canvas;
class Fonts;
class Random;
struct InputState;

// What every screen is given at construction and keeps: where it draws, how, and the frame's
// injected input. The frame loop refreshes `input` once per frame before the updates run.
struct ScreenContext {
    Surface& screen;  // the window surface; its size is the window's current size
    Canvas& canvas;
    Fonts& fonts;
    const InputState& input;
    Random& random;
    ResourceRoot root;
};
