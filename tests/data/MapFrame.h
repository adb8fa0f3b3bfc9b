#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "mapdata/LoadData.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"
#include "screens/ScreenContext.h"
#include "view/MapView.h"

// The repository's maps/; GG_MAPS_DIR points the tests at another folder.
inline const std::filesystem::path kShippedMaps = std::getenv("GG_MAPS_DIR")
                                                      ? std::filesystem::path(std::getenv("GG_MAPS_DIR"))
                                                      : std::filesystem::path(GG_SOURCE_DIR) / "maps";

// The three levels of the built maps as the game holds them (load_level: ranked for thinning where the
// game thins them).
struct ShippedLevels {
    MapData high, medium, low;
};

// Nothing when the maps are missing.
inline ShippedLevels* load_shipped_levels() {
    if (!std::filesystem::is_directory(kShippedMaps / "High_quality")) return nullptr;
    const ResourceRoot root{kShippedMaps.parent_path()};
    return new ShippedLevels{load_level(root, "High_quality"), load_level(root, "Medium_quality"),
                             load_level(root, "Low_quality")};
}

struct View {
    const char* what;
    double lon, lat, scale;
    bool term_creator;  // the term creator shows High from a lower scale than the quiz
};

// One window of the map drawn as a frame draws it; the pixels copied out.
class Frame {
 public:
    Frame(MapData& high, MapData& medium, MapData& low, int width = 1280, int height = 720)
        : screen_(width, height, Surface::Kind::Opaque),
          ctx_{screen_, canvas_, fonts_, input_, random_, ResourceRoot{}},
          view_(ctx_, high, medium, low) {}

    std::vector<std::uint32_t> draw(const View& at) {
        view_.scale = at.scale;
        const Point p = view_.scale_point(at.lon, at.lat);
        view_.position[0] += screen_.width() / 2.0 - p.x;
        view_.position[1] += screen_.height() / 2.0 - p.y;
        view_.draw_base_map(at.term_creator);
        view_.composite_overlay();
        level = view_.map_index;
        std::vector<std::uint32_t> out;
        out.reserve(static_cast<std::size_t>(screen_.width()) * screen_.height());
        const std::uint8_t* rows = screen_.pixels();
        for (int y = 0; y < screen_.height(); ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(rows + static_cast<std::size_t>(y) * screen_.pitch());
            out.insert(out.end(), row, row + screen_.width());
        }
        return out;
    }
    // Map units of a window pixel's centre.
    Point at_pixel(int x, int y) const { return view_.unscale_point({x + 0.5, y + 0.5}); }
    int width() const { return screen_.width(); }
    SurfaceCanvas& canvas() { return canvas_; }
    MapView& view() { return view_; }
    Color pixel(int x, int y) const { return screen_.get_pixel(x, y); }
    int level = -1;

 private:
    Surface screen_;
    SurfaceCanvas canvas_;
    Fonts fonts_;
    InputState input_;
    Random random_{1};
    ScreenContext ctx_;
    MapView view_;
};
