#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "geometry/Clip.h"

void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

struct ClipCase {
    std::string name;
    Polygon input;
    double width;
    double height;
    Polygon expected;
};

// Expected rings are worked out by hand pass by pass (left, right, bottom, top); the order of the
// points, where each pass begins and any repeated points are part of what is checked.
const std::vector<ClipCase> kClipCases = {
    {"empty input", {}, 100, 100, {}},
    {"inside with every vertex on the boundary",
     {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
     100,
     100,
     {{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
    {"concave ring inside keeps its order",
     {{10, 20}, {50, 0}, {90, 30}, {40, 100}, {0, 60}, {30, 50}},
     100,
     100,
     {{10, 20}, {50, 0}, {90, 30}, {40, 100}, {0, 60}, {30, 50}}},
    {"square across the left edge",
     {{-10, 10}, {10, 10}, {10, 20}, {-10, 20}},
     100,
     100,
     {{0, 10}, {10, 10}, {10, 20}, {0, 20}}},
    {"square around the view starts at the closing crossing of the last pass",
     {{-10, -10}, {110, -10}, {110, 110}, {-10, 110}},
     100,
     100,
     {{0, 100}, {0, 0}, {100, 0}, {100, 100}}},
    {"width and height are not swapped",
     {{-10, -10}, {300, -10}, {300, 60}, {-10, 60}},
     200,
     50,
     {{0, 50}, {0, 0}, {200, 0}, {200, 50}}},
    {"triangle over a corner repeats that corner",
     {{-50, 50}, {50, 50}, {50, 150}},
     100,
     100,
     {{0, 100}, {0, 100}, {0, 50}, {50, 50}, {50, 100}}},
    {"diamond cut by all four edges",
     {{50, -20}, {120, 50}, {50, 120}, {-20, 50}},
     100,
     100,
     {{0, 30}, {30, 0}, {70, 0}, {100, 30}, {100, 70}, {70, 100}, {30, 100}, {0, 70}}},
    {"touching with one vertex leaves three copies of it",
     {{0, 50}, {-10, 40}, {-10, 60}},
     100,
     100,
     {{0, 50}, {0, 50}, {0, 50}}},
    {"wholly left", {{-30, 10}, {-1, 10}, {-1, 90}}, 100, 100, {}},
    {"wholly right", {{101, 10}, {150, 10}, {150, 90}}, 100, 100, {}},
    {"wholly above y = 0", {{10, -5}, {90, -5}, {50, -0.5}}, 100, 100, {}},
    {"wholly below y = height", {{10, 100.5}, {90, 101}, {50, 200}}, 100, 100, {}},
    {"repeated closing point inside is kept",
     {{10, 10}, {20, 10}, {20, 20}, {10, 10}},
     100,
     100,
     {{10, 10}, {20, 10}, {20, 20}, {10, 10}}},
    {"repeated closing point outside adds nothing",
     {{-10, 10}, {10, 10}, {10, 20}, {-10, 20}, {-10, 10}},
     100,
     100,
     {{0, 10}, {10, 10}, {10, 20}, {0, 20}}},
    // Crossing of (-1, 0)-(48, 49) with x = 0: 0 + 49 * 1 / 49 is exactly 1, whereas taking the
    // ratio 1 / 49 first and then multiplying by 49 comes out one ulp short of 1.
    {"crossing forms the product before dividing",
     {{-1, 0}, {48, 49}, {48, 0}},
     100,
     100,
     {{0, 0}, {0, 1}, {48, 49}, {48, 0}}},
};

TEST(ClipPolygonToScreen, MatchesHandClippedRings) {
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.name);
        const Polygon before = c.input;
        const Polygon result = clip_polygon_to_screen(c.input, c.width, c.height);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(c.input, before) << "the input must not be modified";
    }
}

// Passes run left, right, bottom, top, each on the previous pass's output, so a later crossing is
// interpolated along a segment an earlier pass has already shortened. On these rings that changes
// the last bit of one coordinate, which is how a clipper running its passes in another order shows.
struct PassOrderCase {
    std::string name;
    Polygon input;
    Polygon expected;
    double chained;  // the coordinate as found on the shortened segment
    double direct;   // the same crossing found on the original segment
};

std::vector<PassOrderCase> pass_order_cases() {
    std::vector<PassOrderCase> cases;
    {
        // (0, 110)-(20, -10) is cut at y = 0 first, then (0, 110)-(x_bottom, 0) at y = 100.
        const double x_bottom = 20.0 * (0 - 110) / (-10 - 110);
        const double x_top = x_bottom * (100 - 110) / (0 - 110);
        cases.push_back({"bottom before top",
                         {{-10, -10}, {0, 110}, {20, -10}},
                         {{0, 0}, {0, 100}, {x_top, 100}, {x_bottom, 0}},
                         x_top,
                         20.0 * (100 - 110) / (-10 - 110)});
    }
    {
        // (-10, -10)-(110, 10) is cut at x = 0 first, then (0, y_left)-(110, 10) at x = 100; the bottom
        // pass meets the line y = (x - 50) / 6 at x = 50.
        const double y_left = -10 + 20.0 * (0 - -10) / (110 - -10);
        const double y_right = y_left + (10 - y_left) * (100 - 0) / (110 - 0);
        cases.push_back({"left before right",
                         {{110, 10}, {100, -10}, {-10, -10}},
                         {{50, 0}, {100, y_right}, {100, 0}},
                         y_right,
                         -10 + 20.0 * (100 - -10) / (110 - -10)});
    }
    return cases;
}

TEST(ClipPolygonToScreen, LaterPassesCutWhatEarlierPassesLeft) {
    for (const PassOrderCase& c : pass_order_cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.chained, c.direct) << "the fixture no longer tells the orders apart";
        EXPECT_EQ(clip_polygon_to_screen(c.input, 100, 100), c.expected);
    }
}

// Each crossing lies exactly on its boundary, so a later pass never throws it away again; this
// holds for arbitrary slopes, not only the round numbers of the table above.
TEST(ClipPolygonToScreen, EveryResultPointLiesInTheClosedRectangle) {
    const double width = 640;
    const double height = 480;
    const Polygon star = {{320, -317.3}, {401.7, 120.9}, {977.1, 240.3},  {401.7, 359.1},
                          {320, 813.7},  {238.3, 359.1}, {-333.3, 240.3}, {238.3, 120.9}};
    const Polygon result = clip_polygon_to_screen(star, width, height);
    ASSERT_FALSE(result.empty());
    int on_boundary = 0;
    for (const Point& p : result) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, width);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, height);
        if (p.x == 0 || p.x == width || p.y == 0 || p.y == height) ++on_boundary;
    }
    // The four spikes each leave through one edge and come back: two crossings apiece.
    EXPECT_EQ(on_boundary, 8);
}

}  // namespace
