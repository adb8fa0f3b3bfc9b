/*
 * Assigns points and shapes to countries by testing them against stored rings. Adding a ring
 * computes its box and area once, and the point query uses both to skip costly ring tests. The
 * shape query lets sampled points vote through the point query and falls back to the nearest box
 * when none lands in a country.
 */
#include "CountryLocator.h"

#include <algorithm>
#include <limits>
#include <map>

#include "PlanarMath.h"

void CountryLocator::add(const std::string& country, const Polygon& ring) {
    auto it = std::find(countries_.begin(), countries_.end(), country);
    std::size_t index = static_cast<std::size_t>(it - countries_.begin());
    if (it == countries_.end()) countries_.push_back(country);
    entries_.push_back({index, ring, bounds(ring), ring_area(ring)});
}

std::optional<std::string> CountryLocator::country_at(Point p) const {
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
        // Of nested rings the smaller wins whatever the order of adding: with areas 50 and 2
        // around the point, 2 is chosen. Equal areas keep the ring added first.
        if (!e.box.contains(p) || (best && e.area >= best->area)) continue;
        if (ring_contains(e.ring, p)) best = &e;
    }
    if (!best) return std::nullopt;
    return countries_[best->country];
}

std::string CountryLocator::nearest_country(Point p) const {
    if (auto c = country_at(p)) return *c;
    Box point_box;
    point_box.add(p);
    const Entry* best = nullptr;
    double best_gap = std::numeric_limits<double>::infinity();
    for (const Entry& e : entries_) {
        double gap = e.box.gap(point_box);
        if (gap < best_gap) {
            best_gap = gap;
            best = &e;
        }
    }
    // Without any rings the result is an empty string.
    return best ? countries_[best->country] : std::string();
}

std::string CountryLocator::main_country(const std::vector<Polygon>& parts) const {
    std::size_t total = 0;
    for (const Polygon& part : parts) total += part.size();
    if (total == 0) return {};
    // Integer division makes this a rough thinning: 100 points give step 3 and 34 samples, 63 give
    // step 1 and 63.
    std::size_t step = std::max<std::size_t>(1, total / 32);
    std::map<std::string, int> votes;
    std::size_t k = 0;
    for (const Polygon& part : parts) {
        for (const Point& p : part) {
            if (k++ % step != 0) continue;
            if (auto c = country_at(p)) ++votes[*c];
        }
    }
    if (votes.empty()) return nearest_country(bounds(parts).centre());
    // Ties go to the name first in byte order, so the result does not depend on map iteration.
    auto best = std::max_element(votes.begin(), votes.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return best->first;
}
