#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/Thinning.h"

namespace {

double distance_to_segment(const Point& p, const Point& a, const Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len_sq = dx * dx + dy * dy;
    double t = len_sq > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len_sq : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// Douglas-Peucker as the textbook has it, recursively, for one tolerance: marks what it keeps
// strictly between `first` and `last` (indices into a path whose last index may stand for point 0).
void textbook_keep(const Polygon& path, std::size_t first, std::size_t last, double tolerance,
                   std::vector<bool>& keep) {
    if (last - first < 2) return;
    const Point& a = path[first];
    const Point& b = path[last % path.size()];
    double far_d = -1;
    std::size_t far = first + 1;
    for (std::size_t i = first + 1; i < last; ++i) {
        const double d = distance_to_segment(path[i], a, b);
        if (d > far_d) {
            far_d = d;
            far = i;
        }
    }
    if (far_d <= tolerance) return;
    keep[far] = true;
    textbook_keep(path, first, far, tolerance, keep);
    textbook_keep(path, far, last, tolerance, keep);
}

// Lines: from end to end. Rings: the first point, the one farthest from it and the last stay, and the
// pieces between them are thinned.
std::vector<bool> textbook(const Polygon& path, bool ring, double tolerance) {
    const std::size_t n = path.size();
    std::vector<bool> keep(n, false);
    keep[0] = keep[n - 1] = true;
    if (!ring) {
        textbook_keep(path, 0, n - 1, tolerance, keep);
        return keep;
    }
    std::size_t far = 1;
    for (std::size_t i = 1; i < n; ++i)
        if (std::hypot(path[i].x - path[0].x, path[i].y - path[0].y) >
            std::hypot(path[far].x - path[0].x, path[far].y - path[0].y))
            far = i;
    keep[far] = true;
    textbook_keep(path, 0, far, tolerance, keep);
    textbook_keep(path, far, n - 1, tolerance, keep);
    return keep;
}

// A wandering path with detail at every size, as a coast or a river has: steps of random direction
// whose length varies, so that some points stand far off the line and many close to it.
Polygon wander(std::mt19937& rng, std::size_t n) {
    std::uniform_real_distribution<double> angle(0, 6.283185307179586), len(0.001, 0.05);
    Polygon path{{0, 0}};
    double heading = angle(rng);
    for (std::size_t i = 1; i < n; ++i) {
        heading += (angle(rng) - 3.14159) * 0.6;
        const double step = len(rng) * (i % 37 == 0 ? 10 : 1);
        path.push_back({path.back().x + step * std::cos(heading), path.back().y + step * std::sin(heading)});
    }
    return path;
}

Polygon blob(std::mt19937& rng, std::size_t n) {
    std::uniform_real_distribution<double> noise(-0.08, 0.08);
    Polygon ring;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
        const double r = 1 + 0.3 * std::sin(5 * a) + 0.1 * std::sin(23 * a) + noise(rng);
        ring.push_back({3 + r * std::cos(a), -2 + r * std::sin(a)});
    }
    return ring;
}

}  // namespace

// The one claim the drawing rests on: keeping the points ranked above t is Douglas-Peucker with
// tolerance t, for every t at once, for lines and rings (the triangle rule aside: the random rings are
// round, so their farthest point is never their last).
TEST(ThinningRanks, KeepingWhatRanksAboveATolerance_IsDouglasPeuckerWithIt) {
    std::mt19937 rng(20261218);
    for (int trial = 0; trial < 40; ++trial) {
        const bool ring = trial % 2 == 1;
        const std::size_t n = 3 + static_cast<std::size_t>(trial) * 23;
        const Polygon path = ring ? blob(rng, n) : wander(rng, n);
        const std::vector<float> ranks = thinning_ranks(path, ring);
        ASSERT_EQ(ranks.size(), path.size());
        for (double tolerance : {0.0003, 0.0021, 0.0107, 0.0333, 0.091, 0.257, 1.13}) {
            const std::vector<bool> want = textbook(path, ring, tolerance);
            std::size_t kept = 0;
            for (std::size_t i = 0; i < path.size(); ++i) {
                kept += want[i];
                EXPECT_EQ(ranks[i] > tolerance, want[i])
                    << (ring ? "ring" : "line") << " of " << n << " points, point " << i << ", tolerance "
                    << tolerance << ", rank " << ranks[i];
            }
            if (tolerance == 1.13 && n > 100) {
                EXPECT_LT(kept, n / 4) << "a coarse tolerance drops most points";
            }
        }
    }
}

TEST(ThinningRanks, AnchorsAndShortPathsAreKeptAtEveryTolerance) {
    constexpr float kAlways = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        Polygon path;
        bool ring;
        std::vector<float> want;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, false, {}},
        {"one point", {{1, 1}}, true, {kAlways}},
        {"two points of a line", {{0, 0}, {5, 5}}, false, {kAlways, kAlways}},
        // The middle point lies on the line: at any tolerance it goes.
        {"straight line", {{0, 0}, {1, 0}, {2, 0}}, false, {kAlways, 0, kAlways}},
        {"bent line", {{0, 0}, {1, 2}, {2, 0}}, false, {kAlways, 2, kAlways}},
        // The first corner, the one farthest from it and the last always; the one between by its
        // distance to the diagonal from the first to the farthest.
        {"ring", {{0, 0}, {2, -1}, {4, 4}, {0, 1}}, true, {kAlways, static_cast<float>(3 / std::sqrt(2.0)), kAlways, kAlways}},
        // The farthest point is the last: the point farthest from the segment between them stays too,
        // so the ring keeps a triangle; the others rank below it, one by its distance to a segment's
        // end.
        {"ring whose farthest point is its last",
         {{0, 0}, {1, 0.1}, {2, 0.5}, {1, 0.6}, {4, 4}},
         true,
         {kAlways, static_cast<float>(0.3 / std::sqrt(4.25)), kAlways, static_cast<float>(std::sqrt(1.01)), kAlways}},
        // Repeated points stand on their own anchor: distance nothing.
        {"repeated point", {{0, 0}, {0, 0}, {4, 0}}, false, {kAlways, 0, kAlways}},
    };
    for (const Case& c : cases) {
        const std::vector<float> ranks = thinning_ranks(c.path, c.ring);
        ASSERT_EQ(ranks.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < ranks.size(); ++i) EXPECT_FLOAT_EQ(ranks[i], c.want[i]) << c.name << " " << i;
    }
}

// A point never outranks the point whose split brought it: what a coarser thinning keeps, a finer one
// keeps too, so zooming in only ever adds points.
TEST(ThinningRanks, AFinerToleranceKeepsEverythingACoarserOneKept) {
    std::mt19937 rng(7);
    const Polygon path = wander(rng, 3000);
    const std::vector<float> ranks = thinning_ranks(path, false);
    std::size_t before = path.size() + 1;
    for (double tolerance : {0.001, 0.004, 0.016, 0.064, 0.256}) {
        std::size_t kept = 0;
        for (float r : ranks) kept += r > tolerance;
        EXPECT_LT(kept, before);
        before = kept;
        const std::vector<bool> coarse = textbook(path, false, tolerance * 4);
        for (std::size_t i = 0; i < path.size(); ++i)
            if (coarse[i]) {
                EXPECT_GT(ranks[i], tolerance) << i;
            }
    }
}
