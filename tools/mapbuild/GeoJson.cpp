/*
 * Turns GeoJSON text into GeoFeature records that own their strings, numbers and coordinates.
 * read_geojson parses the text, then passes each feature's properties and geometry to one Reader,
 * whose methods nest as the format does: rings calls positions, which calls position, which calls
 * number. A malformed collection or geometry ends the whole read through fail, which throws with
 * the source name and the current feature's index, while a property of another kind is only passed
 * over.
 */
#include "GeoJson.h"

#include <simdjson.h>

#include <cstdint>

#include "mapdata/DataError.h"

namespace {

class Reader {
 public:
    // Keeps a view, not a copy, so the characters behind `source` must outlive the Reader.
    explicit Reader(std::string_view source) : source_(source) {}

    [[noreturn]] void fail(const std::string& what) const {
        std::string where = std::string(source_) + ": ";
        // SIZE_MAX means no feature has been reached yet, so errors about the whole text carry no
        // index; later ones read like "a.json: feature 3: a position is not an array".
        if (feature_ != SIZE_MAX) where += "feature " + std::to_string(feature_) + ": ";
        throw DataError(where + what);
    }

    void at_feature(std::size_t i) { feature_ = i; }

    simdjson::dom::array array(simdjson::dom::element e, const char* what) const {
        simdjson::dom::array a;
        // simdjson's get returns an error code: true here means failure, and the negated tests
        // further down mean success.
        if (e.get_array().get(a)) fail(std::string(what) + " is not an array");
        return a;
    }

    double number(simdjson::dom::element e) const {
        double d = 0;
        if (!e.get_double().get(d)) return d;
        int64_t i = 0;
        if (!e.get_int64().get(i)) return static_cast<double>(i);
        uint64_t u = 0;
        if (!e.get_uint64().get(u)) return static_cast<double>(u);
        fail("a coordinate is not a number");
    }

    Point position(simdjson::dom::element e) const {
        simdjson::dom::array a = array(e, "a position");
        // Numbers after the second are ignored: [14.4, 50.1, 200] becomes {14.4, 50.1}.
        if (a.size() < 2) fail("a position has fewer than 2 numbers");
        auto it = a.begin();
        double x = number(*it);
        ++it;
        return {x, number(*it)};
    }

    Polygon positions(simdjson::dom::element e) const {
        Polygon out;
        for (simdjson::dom::element p : array(e, "a coordinate list")) out.push_back(position(p));
        return out;
    }

    std::vector<Polygon> rings(simdjson::dom::element e) const {
        std::vector<Polygon> out;
        for (simdjson::dom::element r : array(e, "a polygon")) out.push_back(positions(r));
        return out;
    }

    void geometry(simdjson::dom::element g, GeoFeature& f) const {
        // Has to come before the member lookups, which would fail on null and reject the whole
        // text.
        if (g.is_null()) return;
        std::string_view type;
        if (g["type"].get(type)) fail("geometry has no type");
        simdjson::dom::element c;
        if (g["coordinates"].get(c)) fail("geometry has no coordinates");
        if (type == "Point") {
            f.point = position(c);
        } else if (type == "LineString") {
            f.lines.push_back(positions(c));
        } else if (type == "MultiLineString") {
            for (simdjson::dom::element l : array(c, "coordinates")) f.lines.push_back(positions(l));
        } else if (type == "Polygon") {
            f.polygons.push_back(rings(c));
        } else if (type == "MultiPolygon") {
            for (simdjson::dom::element p : array(c, "coordinates")) f.polygons.push_back(rings(p));
        } else {
            fail("unexpected geometry type " + std::string(type));
        }
    }

    void properties(simdjson::dom::element props, GeoFeature& f) const {
        simdjson::dom::object o;
        // Null or otherwise non-object properties leave both maps empty instead of failing.
        if (props.get_object().get(o)) return;
        for (auto [key, value] : o) {
            std::string_view s;
            double d = 0;
            int64_t i = 0;
            if (!value.get_string().get(s)) {
                // The key and value are copied because simdjson's views point into memory the
                // parser owns. When a key repeats with the same kind of value, emplace keeps the
                // first.
                f.text.emplace(std::string(key), std::string(s));
            } else if (!value.get_double().get(d)) {
                f.numbers.emplace(std::string(key), d);
            } else if (!value.get_int64().get(i)) {
                f.numbers.emplace(std::string(key), static_cast<double>(i));
            }
        }
    }

 private:
    std::string_view source_;
    std::size_t feature_ = SIZE_MAX;
};

}  // namespace

const std::string& GeoFeature::text_of(const std::string& key) const {
    // Static, so the reference returned for an absent key stays valid after the call.
    static const std::string none;
    auto it = text.find(key);
    return it == text.end() ? none : it->second;
}

double GeoFeature::number_of(const std::string& key, double fallback) const {
    auto it = numbers.find(key);
    return it == numbers.end() ? fallback : it->second;
}

std::vector<GeoFeature> read_geojson(std::string_view text, std::string_view source_name) {
    Reader reader(source_name);
    simdjson::dom::parser parser;
    // simdjson may read a little past the end of its input, so the text is copied into a buffer
    // with spare bytes.
    simdjson::padded_string padded(text);
    simdjson::dom::element root;
    if (auto error = parser.parse(padded).get(root))
        reader.fail(std::string("not JSON: ") + simdjson::error_message(error));
    simdjson::dom::element features;
    if (root["features"].get(features)) reader.fail("not a FeatureCollection (no \"features\")");
    std::vector<GeoFeature> out;
    std::size_t index = 0;
    for (simdjson::dom::element feature : reader.array(features, "features")) {
        // Set before anything in the feature is read, so that a failure names this feature.
        reader.at_feature(index);
        GeoFeature f;
        f.index = index++;
        simdjson::dom::element props;
        if (!feature["properties"].get(props)) reader.properties(props, f);
        simdjson::dom::element geometry;
        if (!feature["geometry"].get(geometry)) reader.geometry(geometry, f);
        // A feature without shapes is added too, which keeps f.index equal to its place in the
        // result.
        out.push_back(std::move(f));
    }
    return out;
}
