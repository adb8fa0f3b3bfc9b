#pragma once

#include <cstdint>
#include <span>

// The game's icon (packaging/cz.zemepis.Zemepis.svg) as the window shows it: rendered at build time
// and built into the binary, so the window has its icon wherever the game runs from, installed or
// straight from the build folder.
struct WindowIconPixels {
    int width = 0;
    int height = 0;
    // Straight (not premultiplied) red, green, blue and alpha bytes, row by row from the top.
    std::span<const std::uint8_t> rgba;
};

WindowIconPixels window_icon_pixels();
