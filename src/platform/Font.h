#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/Color.h"
#include "platform/Surface.h"

// One font file opened at one point size, rendering UTF-8 text antialiased.
class Font {
 public:
    struct Extent {
        int width = 0;
        int height = 0;
    };

    // The file of the installed font that best matches a family name ("Arial", "monospace"), as the
    // system's font configuration resolves it. Throws std::runtime_error when nothing matches.
    static std::filesystem::path find_file(std::string_view family);

    // Throws std::runtime_error naming the file when it cannot be opened as a font.
    Font(const std::filesystem::path& file, int point_size);
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;
    ~Font();

    // The text in the colour on a transparent background (a PerPixelAlpha surface). An empty text
    // gives a surface of zero width and the font's height.
    Surface render(std::string_view text, Color colour) const;
    // The text in the colour on an opaque background of its own (an Opaque surface).
    Surface render_shaded(std::string_view text, Color colour, Color background) const;

    // The size render would give the text, in pixels.
    Extent size(std::string_view text) const;
    // Height of one line, in pixels.
    int height() const;

    const std::filesystem::path& file() const;
    int point_size() const;

 private:
    struct Face;
    std::unique_ptr<Face> face_;
};
