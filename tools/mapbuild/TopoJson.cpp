/*
 * Turns the text of a TopoJSON topology into features whose rings hold plain coordinates.
 * Geometries refer to their lines by arc index, so the arcs are decoded first into a list that the
 * Decoder keeps, and rings are then joined from it. Features follow the order of the named
 * object's geometries. A malformed part throws DataError through `fail`, so no partial result is
 * returned.
 */
#include "TopoJson.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "mapdata/DataError.h"

namespace {

// A running sum s becomes s * scale + translate: with scale 0.01 and offset -180, the x steps 100
// and 50 give -179 and -178.5.
struct Transform {
    double scale_x = 1, scale_y = 1, translate_x = 0, translate_y = 0;
};

class Decoder {
 public:
    explicit Decoder(std::string_view source) : source_(source) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw DataError(std::string(source_) + ": " + what);
    }

    // simdjson's `get` returns an error code that is zero on success, so `!` means the value was
    // read and a bare condition means it was not.
    double number(simdjson::dom::element e, const char* what) const {
        int64_t i = 0;
        if (!e.get_int64().get(i)) return static_cast<double>(i);
        double d = 0;
        if (e.get_double().get(d)) fail(std::string(what) + " is not a number");
        return d;
    }

    simdjson::dom::element member(simdjson::dom::element e, const char* key) const {
        simdjson::dom::element m;
        if (e[key].get(m)) fail(std::string("missing \"") + key + "\"");
        return m;
    }

    simdjson::dom::array array(simdjson::dom::element e, const char* what) const {
        simdjson::dom::array a;
        if (e.get_array().get(a)) fail(std::string(what) + " is not an array");
        return a;
    }

    // Must run before `ring`, which looks arcs up by their position in `arcs_`; an empty arc is
    // therefore stored too.
    void read_arcs(simdjson::dom::element root) {
        // Optional because absence changes the reading, not just the scaling: without a transform
        // the positions are absolute and are not summed.
        std::optional<Transform> transform;
        simdjson::dom::element t;
        if (!root["transform"].get(t)) {
            Transform tr;
            simdjson::dom::array scale = array(member(t, "scale"), "transform.scale");
            simdjson::dom::array translate = array(member(t, "translate"), "transform.translate");
            if (scale.size() != 2 || translate.size() != 2)
                fail("transform needs two scales and two offsets");
            tr.scale_x = number(scale.at(0).value_unsafe(), "transform.scale");
            tr.scale_y = number(scale.at(1).value_unsafe(), "transform.scale");
            tr.translate_x = number(translate.at(0).value_unsafe(), "transform.translate");
            tr.translate_y = number(translate.at(1).value_unsafe(), "transform.translate");
            transform = tr;
        }
        simdjson::dom::element arcs_element;
        if (root["arcs"].get(arcs_element)) fail("no \"arcs\"");
        std::size_t index = 0;
        for (simdjson::dom::element arc : array(arcs_element, "arcs")) {
            Polygon points;
            // The running sum starts again at zero for each arc, so an arc's first position is a
            // step from the origin.
            double x = 0, y = 0;
            for (simdjson::dom::element position : array(arc, "an arc")) {
                simdjson::dom::array xy = array(position, "an arc position");
                if (xy.size() < 2)
                    fail("arc " + std::to_string(index) + " has a position with fewer than 2 numbers");
                double px = number(xy.at(0).value_unsafe(), "an arc coordinate");
                double py = number(xy.at(1).value_unsafe(), "an arc coordinate");
                if (transform) {
                    // Quantised arcs store each position as the step from the previous one.
                    x += px;
                    y += py;
                    points.push_back({x * transform->scale_x + transform->translate_x,
                                      y * transform->scale_y + transform->translate_y});
                } else {
                    points.push_back({px, py});
                }
            }
            arcs_.push_back(std::move(points));
            ++index;
        }
    }

    // Arcs joined end to start; arc ~i is arc i walked backwards. Consecutive arcs share their joining
    // position, which is kept once.
    Polygon ring(simdjson::dom::element indices) const {
        Polygon out;
        for (simdjson::dom::element e : array(indices, "a ring")) {
            int64_t i = 0;
            if (e.get_int64().get(i)) fail("an arc index is not an integer");
            // ~i maps -1 to 0 and -3 to 2, and is never negative for a negative i, so the upper
            // bound is the only check needed.
            int64_t arc = i >= 0 ? i : ~i;
            if (arc >= static_cast<int64_t>(arcs_.size()))
                fail("arc index " + std::to_string(i) + " out of range");
            const Polygon& points = arcs_[static_cast<std::size_t>(arc)];
            // The first arc keeps its whole length; later ones lose the position they share with
            // the end of `out`. Arcs a b c and c d a give a b c d a, so the closing position
            // stays.
            std::size_t skip = out.empty() ? 0 : 1;
            if (i >= 0) {
                out.insert(out.end(), points.begin() + std::min(skip, points.size()), points.end());
            } else {
                // k is unsigned, so it is tested before it is decremented; going backwards, the
                // shared position is the arc's last one.
                for (std::size_t k = points.size(); k-- > 0;) {
                    if (skip && k == points.size() - 1) continue;
                    out.push_back(points[k]);
                }
            }
        }
        return out;
    }

    std::vector<Polygon> polygon(simdjson::dom::element rings) const {
        std::vector<Polygon> out;
        for (simdjson::dom::element r : array(rings, "a polygon")) out.push_back(ring(r));
        return out;
    }

 private:
    std::string_view source_;
    std::vector<Polygon> arcs_;
};

}  // namespace

std::vector<TopoFeature> read_topojson(std::string_view text, std::string_view source_name,
                                       std::string_view object_name) {
    Decoder decoder(source_name);
    // Elements and the strings read from them point into the parser's memory, so it has to outlive
    // the loop below; features hold copies.
    simdjson::dom::parser parser;
    simdjson::padded_string padded(text);
    simdjson::dom::element root;
    if (auto error = parser.parse(padded).get(root))
        decoder.fail(std::string("not JSON: ") + simdjson::error_message(error));
    std::string_view type;
    if (root["type"].get(type) || type != "Topology") decoder.fail("not a TopoJSON topology");
    decoder.read_arcs(root);

    simdjson::dom::element object;
    // An error of the first lookup carries through the second, so a missing "objects" ends here
    // too.
    if (root["objects"][object_name].get(object))
        decoder.fail("no object \"" + std::string(object_name) + "\"");
    simdjson::dom::element geometries;
    if (object["geometries"].get(geometries)) decoder.fail("object has no \"geometries\"");

    std::vector<TopoFeature> features;
    for (simdjson::dom::element g : decoder.array(geometries, "geometries")) {
        std::string_view gtype;
        if (g["type"].get(gtype)) decoder.fail("a geometry has no type");
        if (gtype != "Polygon" && gtype != "MultiPolygon") continue;
        TopoFeature f;
        simdjson::dom::element id;
        if (!g["id"].get(id)) {
            std::string_view s;
            // A string id keeps its zeros ("040"), while the number 40 becomes "40"; an id of
            // another kind leaves `f.id` unset.
            if (!id.get(s)) {
                f.id = std::string(s);
            } else if (int64_t n = 0; !id.get_int64().get(n)) {
                f.id = std::to_string(n);
            }
        }
        std::string_view name;
        if (!g["properties"]["name"].get(name)) f.name = std::string(name);
        simdjson::dom::element arcs;
        if (g["arcs"].get(arcs)) decoder.fail("geometry \"" + f.name + "\" has no arcs");
        if (gtype == "Polygon") {
            // A Polygon's arcs are a list of rings; a MultiPolygon's are one level deeper, a list
            // of such lists.
            f.polygons.push_back(decoder.polygon(arcs));
        } else {
            for (simdjson::dom::element p : decoder.array(arcs, "multipolygon arcs"))
                f.polygons.push_back(decoder.polygon(p));
        }
        features.push_back(std::move(f));
    }
    return features;
}
