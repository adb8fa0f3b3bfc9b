#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Box.h"
#include "geometry/Point.h"

// Which country a place or a shape lies in, from the finished country terms. Used to tell apart
// features that share a name ("San Juan (Argentina)").
class CountryLocator {
 public:
    // Adds one outer ring of the named country.
    void add(const std::string& country, const Polygon& ring);

    // The country whose ring holds the point; with rings inside rings (a hole we did not keep), the
    // smallest one. Nothing in the sea.
    std::optional<std::string> country_at(Point p) const;
    // country_at, else the country whose ring's box is closest.
    std::string nearest_country(Point p) const;
    // The country that holds most of up to 32 points spread over the parts; the nearest country to
    // the middle of their box when none holds any.
    std::string main_country(const std::vector<Polygon>& parts) const;

 private:
    struct Entry {
        std::size_t country;
        Polygon ring;
        Box box;
        double area;
    };
    std::vector<std::string> countries_;
    std::vector<Entry> entries_;
};
