#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "platform/Color.h"

// Random inks and coordinates for the canvas tests that compare two ways of drawing the same shapes.

// Mostly opaque; otherwise any alpha, a faint one (1 to 3) or 254, where rounding shows.
inline Color random_color(std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    Color c{static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
            static_cast<std::uint8_t>(byte(rng)), 255};
    const int pick = byte(rng) % 4;
    if (pick == 1) c.a = static_cast<std::uint8_t>(byte(rng));
    if (pick == 2) c.a = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 3)(rng));
    if (pick == 3) c.a = 254;
    return c;
}

// Coordinates that land where rounding decides: pixel centres and corners, a hair to either side of
// them, 1/256 steps, and plain random positions, reaching `margin` pixels beyond the extent; with
// `far_off`, now and then very far away.
inline double awkward_coordinate(std::mt19937& rng, int extent, double margin = 6, bool far_off = false) {
    std::uniform_real_distribution<double> anywhere(-margin, extent + margin);
    const double whole = std::floor(anywhere(rng));
    switch (std::uniform_int_distribution<int>(0, far_off ? 7 : 5)(rng)) {
        case 0:
            return whole + 0.5;
        case 1:
            return whole;
        case 2:
            return whole + 0.5 + 1e-9;
        case 3:
            return whole + 0.5 - 1e-12;
        case 4:
            return whole + 1.0 / 256 * std::uniform_int_distribution<int>(0, 255)(rng);
        case 5:
            if (far_off && rng() % 8 == 0)
                return (rng() % 2 ? 1 : -1) * std::uniform_real_distribution<double>(1e5, 1e9)(rng);
            [[fallthrough]];
        default:
            return anywhere(rng);
    }
}
