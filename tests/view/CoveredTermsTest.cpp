// A covered term lies under the terms its layer draws after it. The base map leaves out the parts of
// it that it would draw whole and draws the parts it cuts to the window, whose outline runs along the
// window's edge where nothing covers it. The modes find a covered term like any other.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ViewTestSupport.h"

namespace {

using Kind = RecordingCanvas::Kind;

// A ring of 40 points (enough to be cut to the window when mostly off it) about (x, y).
ShapeRecord ring_record(double x, double y, double radius, bool covered) {
    ShapePart part;
    for (int i = 0; i < 40; ++i) {
        const double a = i * 2 * M_PI / 40;
        part.points.push_back({x + radius * std::cos(a), y + radius * std::sin(a)});
    }
    part.bbox = {x - radius, y - radius, x + radius, y + radius};
    ShapeRecord record;
    record.geometry.push_back(part);
    record.covered = covered;
    return record;
}

TEST(CoveredTerms, TheBaseMapSkipsOnlyThePartsItWouldDrawWhole) {
    struct Case {
        const char* what;
        bool covered;
        bool cut;            // the ring lies mostly off the window, so the base map cuts it to the window
        std::size_t filled;  // fills the base map draws
    };
    const Case cases[] = {
        {"a term drawn whole", false, false, 1},
        {"a covered term drawn whole is left out", true, false, 0},
        {"a term cut to the window", false, true, 1},
        {"a covered term cut to the window is drawn", true, true, 1},
    };
    // At scale 20 the window (1920 x 1080) shows 96 x 54 map units about (14, 50).
    for (const Case& c : cases) {
        ViewRig rig;
        const ShapeRecord ring =
            c.cut ? ring_record(14 + 520, 50, 500, c.covered) : ring_record(14, 50, 10, c.covered);
        rig.medium.polygons.set("Pohoří", ring);
        rig.view.scale = 20;
        rig.view.position = {960 - 14 * 20, 540 + 50 * 20};
        rig.view.draw_base_map(false);
        ASSERT_EQ(rig.view.map_index, 1) << c.what;
        EXPECT_EQ(rig.canvas.calls_of(Kind::FillPolygon).size(), c.filled) << c.what;
        std::vector<std::string> found;
        rig.view.get_visible_polygons([&](const Polygon&, const std::string& name) {
            found.push_back(name);
            return true;
        });
        EXPECT_EQ(found, std::vector<std::string>{"Pohoří"}) << c.what << ": the modes still find it";
    }
}

}  // namespace
