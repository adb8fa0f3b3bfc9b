#include "learning/TermFacts.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace {

// The difficulties of one layer span [−kSpread/2, +kSpread/2] log-odds: the best-known term of a set
// starts at 73 % for a player of prior skill 0, the least known at 27 %; the player's own answers soon
// outweigh this guess.
constexpr double kSpread = 2.0;

// A capital ranks above every city, whatever the city's population class.
constexpr double kCapitalRank = 1e6;

// Map units squared, of one closed ring (the last point joins the first).
double shoelace_area(const std::vector<Point>& ring) {
    double twice = 0;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % n];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

double polyline_length(const std::vector<Point>& line) {
    double length = 0;
    for (std::size_t i = 1; i < line.size(); ++i)
        length += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    return length;
}

double box_area(const std::array<double, 4>& b) { return (b[2] - b[0]) * (b[3] - b[1]); }

TermFact shape_fact(LayerKey key, const std::string& name, const ShapeRecord& shape) {
    TermFact fact{TermRef{key, name}, Point{}, 0, 0};
    const ShapePart* largest = nullptr;
    for (const ShapePart& part : shape.geometry) {
        if (!largest || box_area(part.bbox) > box_area(largest->bbox)) largest = &part;
        fact.prominence += key == LayerKey::Lines ? polyline_length(part.points) : shoelace_area(part.points);
    }
    if (largest)
        fact.centre =
            Point{(largest->bbox[0] + largest->bbox[2]) / 2, (largest->bbox[1] + largest->bbox[3]) / 2};
    return fact;
}

// Gives the facts at `members` (one layer's) their difficulties by place in prominence, most prominent
// first; a run of equal prominence shares the mean of its places.
void rank_difficulties(std::vector<TermFact>& facts, std::vector<std::size_t> members) {
    const std::size_t n = members.size();
    if (n == 1) {
        facts[members[0]].difficulty = 0;
        return;
    }
    std::stable_sort(members.begin(), members.end(),
                     [&](std::size_t a, std::size_t b) { return facts[a].prominence > facts[b].prominence; });
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first;
        while (last + 1 < n && facts[members[last + 1]].prominence == facts[members[first]].prominence)
            ++last;
        const double place = (static_cast<double>(first) + static_cast<double>(last)) / 2;
        const double d = -kSpread / 2 + kSpread * place / static_cast<double>(n - 1);
        for (std::size_t i = first; i <= last; ++i) facts[members[i]].difficulty = d;
        first = last + 1;
    }
}

}  // namespace

std::vector<TermFact> term_facts(const ItemSet& items, const MapData& high) {
    std::vector<TermFact> facts;
    for (const auto& [key, names] : items) {
        std::vector<std::size_t> members;
        std::set<std::string, std::less<>> seen;
        for (const std::string& name : names) {
            if (!seen.insert(name).second) continue;
            if (key == LayerKey::Points) {
                const PointRecord* p = high.points.find(name);
                if (!p) continue;
                facts.push_back(TermFact{TermRef{key, name}, p->geometry,
                                         p->capital ? p->rank + kCapitalRank : p->rank, 0});
            } else {
                const ShapeRecord* s = high.shapes(key)->find(name);
                if (!s) continue;
                facts.push_back(shape_fact(key, name, *s));
            }
            members.push_back(facts.size() - 1);
        }
        if (!members.empty()) rank_difficulties(facts, std::move(members));
    }
    return facts;
}
