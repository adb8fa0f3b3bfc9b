// Renders whole maps the way the quiz does and writes them as PNG files to look at; checks the
// pixels that the map data says must be sea or land.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "geometry/Collision.h"
#include "mapdata/LoadData.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"
#include "screens/ScreenContext.h"
#include "view/MapView.h"

namespace fs = std::filesystem;

namespace {

constexpr Color kSea{100, 100, 255};
constexpr Color kLand{100, 155, 100};
// A sample pixel is judged only when nothing drawn with an edge (outline, river, town) comes this
// close to its centre (surface pixels).
constexpr double kClearance = 3;

struct Shape {
    Polygon points;
    MapView::Bbox box;  // surface pixels
};

Shape shape_of(const Polygon& points) {
    Shape s{points, {points[0].x, points[0].y, points[0].x, points[0].y}};
    for (const Point& p : points) {
        s.box[0] = std::min(s.box[0], p.x);
        s.box[1] = std::min(s.box[1], p.y);
        s.box[2] = std::max(s.box[2], p.x);
        s.box[3] = std::max(s.box[3], p.y);
    }
    return s;
}

bool near_box(const Shape& s, const Point& p, double reach) {
    return p.x >= s.box[0] - reach && p.x <= s.box[2] + reach && p.y >= s.box[1] - reach &&
           p.y <= s.box[3] + reach;
}

// What the current view of a level must show, worked out from the enumerations with the hit tests
// rather than from the drawing.
struct Expectation {
    std::vector<Shape> countries, rivers, lakes;
    std::vector<std::pair<Point, double>> towns;  // centre, radius

    explicit Expectation(const MapView& v) {
        v.get_visible_polygons([&](const Polygon& pts, const std::string&) {
            countries.push_back(shape_of(pts));
            return true;
        });
        v.get_visible_lines([&](const Polygon& pts, const std::string&) {
            rivers.push_back(shape_of(pts));
            return true;
        });
        v.get_visible_water_bodeys([&](const Polygon& pts, const std::string&) {
            lakes.push_back(shape_of(pts));
            return true;
        });
        v.get_visible_points([&](const Point& p, const std::string&, double, bool capital) {
            towns.emplace_back(p, capital ? 2 + v.map_index * 1.5 : 1 + v.map_index / 2.0);
            return true;
        });
    }

    // kLand, kSea, or nothing when the pixel is near an edge or in a lake.
    std::optional<Color> at(const Point& p) const {
        for (const auto& [centre, radius] : towns)
            if (circle_point_collision(p, radius + kClearance, centre)) return std::nullopt;
        for (const Shape& r : rivers)
            if (near_box(r, p, kClearance) && circle_polyline_collision(p, kClearance, r.points))
                return std::nullopt;
        for (const Shape& l : lakes)
            if (near_box(l, p, kClearance) && circle_polygon_collision(p, kClearance, l.points))
                return std::nullopt;
        bool land = false;
        for (const Shape& c : countries) {
            if (!near_box(c, p, kClearance)) continue;
            Polygon ring = c.points;
            ring.push_back(c.points.front());
            if (circle_polyline_collision(p, kClearance, ring)) return std::nullopt;
            if (circle_polygon_collision(p, 0, c.points)) land = true;
        }
        return land ? kLand : kSea;
    }
};

struct Source {
    std::string name;
    fs::path root;
};

class MapRenderDemo : public ::testing::TestWithParam<Source> {
 protected:
    void SetUp() override {
        const Source& s = GetParam();
        if (!fs::is_directory(s.root / "maps" / "High_quality")) GTEST_SKIP() << "no maps below " << s.root;
        const ResourceRoot root{s.root};
        low = load_data(root, "Low_quality");
        medium = load_data(root, "Medium_quality");
        high = load_data(root, "High_quality");
        out_dir = fs::path(GG_BINARY_DIR) / "map_render_demo";
        fs::create_directories(out_dir);
    }

    // Draws one quiz frame of the view, writes it, and checks every 23rd pixel that can be judged.
    void render_and_check(MapView& v, const std::string& what, int want_level, bool shows_sea) {
        v.draw_base_map(false);
        v.composite_overlay();
        EXPECT_EQ(v.map_index, want_level) << what;
        const fs::path file = out_dir / (GetParam().name + "_" + what + ".png");
        screen.save_png(file);
        std::cout << "[ rendered ] " << file.string() << " at scale " << v.scale << "\n";

        const Expectation expect(v);
        int sea = 0, land = 0;
        for (int y = 5; y < screen.height(); y += 23) {
            for (int x = 5; x < screen.width(); x += 23) {
                const auto want = expect.at({x + 0.5, y + 0.5});
                if (!want) continue;
                (*want == kLand ? land : sea)++;
                const Color got = screen.get_pixel(x, y);
                EXPECT_EQ(got, *want) << what << " at " << x << ", " << y << " got (" << +got.r << ", "
                                      << +got.g << ", " << +got.b << ")";
            }
        }
        if (shows_sea) {
            EXPECT_GT(sea, 0) << what;
        }
        EXPECT_GT(land, 0) << what;
    }

    Surface screen{1920, 1080, Surface::Kind::Opaque};
    SurfaceCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random{1};
    MapData low, medium, high;
    fs::path out_dir;
};

TEST_P(MapRenderDemo, StartViewAndCentralEurope) {
    ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{GetParam().root}};
    MapView v(ctx, high, medium, low);
    ASSERT_EQ(v.scale, 7);
    ASSERT_EQ(v.position, (MapView::Pair{900, 900}));
    render_and_check(v, "start", 0, true);

    // Zoom in with the wheel over Prague, which stays under the pointer.
    const Point prague = v.scale_point(14.42, 50.09);
    const int px = static_cast<int>(prague.x), py = static_cast<int>(prague.y);
    const Point under_pointer = v.unscale_point({double(px), double(py)});
    auto wheel_in = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            Event e = Event::wheel(1);
            e.pointer.x = px;
            e.pointer.y = py;
            v.input(e);
        }
    };
    wheel_in(6);  // 52.7: medium
    render_and_check(v, "central_europe_medium", 1, true);
    wheel_in(3);  // 144.6: high; Bohemia, no coast in sight
    render_and_check(v, "central_europe_high", 2, false);
    const Point still_under = v.unscale_point({double(px), double(py)});
    EXPECT_NEAR(still_under.x, under_pointer.x, 1e-9);
    EXPECT_NEAR(still_under.y, under_pointer.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Maps, MapRenderDemo,
                         ::testing::Values(Source{"fixture", GG_FIXTURES_DIR},
                                           Source{"repository", GG_SOURCE_DIR}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
