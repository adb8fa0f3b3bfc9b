#include "geometry/Thinning.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

double segment_distance_sq(const Point& p, const Point& a, const Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len_sq = dx * dx + dy * dy;
    double t = 0;
    if (len_sq > 0) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len_sq, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

// Ranks the points strictly between `first` and `last` (indices into `points`, `last` may be
// points.size() for a ring's closing point, which is points[0]), none above `bound`.
void rank_chain(const Polygon& points, std::size_t first, std::size_t last, float bound,
                std::vector<float>& ranks) {
    struct Chain {
        std::size_t first, last;
        float bound;
    };
    thread_local std::vector<Chain> todo;
    todo.assign(1, {first, last, bound});
    const std::size_t n = points.size();
    while (!todo.empty()) {
        const Chain c = todo.back();
        todo.pop_back();
        if (c.last - c.first < 2) continue;
        const Point& a = points[c.first];
        const Point& b = points[c.last % n];
        double far_sq = -1;
        std::size_t far = c.first + 1;
        for (std::size_t i = c.first + 1; i < c.last; ++i) {
            const double d = segment_distance_sq(points[i], a, b);
            if (d > far_sq) {
                far_sq = d;
                far = i;
            }
        }
        // Thinning with a tolerance at or above the chain's bound has dropped the whole chain already.
        const float rank = std::min(static_cast<float>(std::sqrt(far_sq)), c.bound);
        ranks[far] = rank;
        todo.push_back({c.first, far, rank});
        todo.push_back({far, c.last, rank});
    }
}

}  // namespace

std::vector<float> thinning_ranks(const Polygon& points, bool ring, const std::vector<bool>* fixed) {
    constexpr float kAlways = std::numeric_limits<float>::infinity();
    const std::size_t n = points.size();
    std::vector<float> ranks(n, kAlways);
    if (n < 3) return ranks;
    std::size_t far = n - 1;
    if (ring) {
        double far_sq = -1;
        for (std::size_t i = 1; i < n; ++i) {
            const double dx = points[i].x - points[0].x, dy = points[i].y - points[0].y;
            if (dx * dx + dy * dy > far_sq) {
                far_sq = dx * dx + dy * dy;
                far = i;
            }
        }
    }
    std::vector<std::size_t> anchors{0};
    for (std::size_t i = 1; i < n; ++i)
        if (i == far || i == n - 1 || (fixed && (*fixed)[i])) anchors.push_back(i);
    // A ring closes back to its first point.
    if (ring) anchors.push_back(n);
    for (std::size_t k = 0; k + 1 < anchors.size(); ++k)
        rank_chain(points, anchors[k], anchors[k + 1], kAlways, ranks);
    if (ring && anchors.size() == 3) {
        // The farthest point was the last: the first split of the one chain stays as well.
        std::size_t top = 0;
        for (std::size_t i = 1; i + 1 < n; ++i)
            if (top == 0 || ranks[i] > ranks[top]) top = i;
        ranks[top] = kAlways;
    }
    return ranks;
}

std::uint8_t rank_code(double rank) {
    if (!(rank > 0)) return 0;
    if (std::isinf(rank)) return 255;
    // rank = m 2^e with m in [0.5, 1): floor(4 log2 rank) = 4 (e - 1) + the quarter octave of 2m.
    int e = 0;
    const double m2 = 2 * std::frexp(rank, &e);
    const int quarter = m2 < 1.189207115002721 ? 0 : m2 < 1.4142135623730951 ? 1 : m2 < 1.681792830507429 ? 2 : 3;
    return static_cast<std::uint8_t>(std::clamp(4 * (e - 1) + quarter + 128, 1, 254));
}

std::vector<std::uint8_t> rank_codes(const std::vector<float>& ranks) {
    std::vector<std::uint8_t> codes(ranks.size());
    for (std::size_t i = 0; i < ranks.size(); ++i) codes[i] = rank_code(ranks[i]);
    return codes;
}
