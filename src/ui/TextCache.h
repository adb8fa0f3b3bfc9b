#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/Color.h"
#include "platform/Surface.h"

class Font;

// Rendered texts carried from one frame to the next, for screens that draw the same labels and list
// rows every frame: rasterising dozens of texts per frame costs milliseconds, looking them up does not.
// A text that was not drawn in the previous frame is dropped, so the cache never holds more than about
// two frames' worth of texts, however much the player types or scrolls.
class TextCache {
 public:
    // The text rendered in the font and colour on a transparent background. The surface stays valid
    // until the second next_frame() after this call.
    const Surface& render(const Font& font, std::string_view text, Color colour);

    // Call once at the start of every frame.
    void next_frame();

 private:
    using Key = std::tuple<const Font*, std::uint32_t, std::string>;  // colour packed as 0xAARRGGBB
    using Map = std::map<Key, Surface, std::less<>>;

    Map current_;   // texts drawn in this frame
    Map previous_;  // texts drawn in the previous frame and not yet in this one
};
