#include "platform/WindowIcon.h"

// Generated at build time by packaging/png_to_rgba.py from the icon's 64 px rendering.
#include "window_icon_rgba.h"

WindowIconPixels window_icon_pixels() {
    static_assert(sizeof(kWindowIconRgba) == std::size_t{4} * kWindowIconWidth * kWindowIconHeight);
    return {kWindowIconWidth, kWindowIconHeight,
            std::span<const std::uint8_t>(kWindowIconRgba, sizeof(kWindowIconRgba))};
}
