/*
 * Checks how read_topojson turns the arcs of one named object into features with an id, a name and
 * rings of absolute positions. Geometries refer to arcs by index, so one arc can serve several
 * shapes, and a negative index walks it backwards. The quantised sample covers scaling, deltas and
 * shared arcs, the plain one a topology without a transform, and the last test the errors thrown
 * for unusable input.
 */
#include <gtest/gtest.h>

#include "TopoJson.h"
#include "mapdata/DataError.h"

namespace {

// Two arcs sharing the edge x = 2: a square A (0..2) and a square B (2..4), quantised with scale 0.5
// and offset (10, 20), so a quantised step of 2 is one degree.
const char* kQuantised = R"({
  "type": "Topology",
  "transform": {"scale": [0.5, 0.5], "translate": [10, 20]},
  "objects": {"countries": {"type": "GeometryCollection", "geometries": [
    {"type": "Polygon", "arcs": [[0, 1]], "id": "040", "properties": {"name": "A"}},
    {"type": "MultiPolygon", "arcs": [[[2, -1]], [[3]]], "id": 203, "properties": {"name": "B"}},
    {"type": "Polygon", "arcs": [[3]], "properties": {"name": "No code"}},
    {"type": "Point", "coordinates": [0, 0], "properties": {"name": "Skipped"}}
  ]}},
  "arcs": [
    [[4, 0], [0, 4]],
    [[4, 4], [-4, 0], [0, -4], [4, 0]],
    [[4, 0], [4, 0], [0, 4], [-4, 0]],
    [[20, 20], [2, 0], [0, 2], [-2, 0], [0, -2]]
  ]
})";

TEST(ReadTopoJson, ResolvesDeltaEncodedArcsAndWalksNegativeIndicesBackwards) {
    std::vector<TopoFeature> features = read_topojson(kQuantised, "test.json", "countries");
    ASSERT_EQ(features.size(), 3u) << "the point geometry is skipped";

    EXPECT_EQ(features[0].id, "040");
    EXPECT_EQ(features[0].name, "A");
    ASSERT_EQ(features[0].polygons.size(), 1u);
    // Arc 0 then arc 1, the shared joint kept once: a closed square 12..14 x 20..22.
    Polygon a{{12, 20}, {12, 22}, {10, 22}, {10, 20}, {12, 20}};
    // Arc 0 starts at step (4,0), which is (4 * 0.5 + 10, 0 * 0.5 + 20) = (12,20); its delta (0,4)
    // leads to step (4,4), or (12,22). Arc 1 starts at that same point, which would stand twice in
    // the ring if the joint were not merged.
    EXPECT_EQ(features[0].polygons[0], std::vector<Polygon>{a});

    EXPECT_EQ(features[1].id, "203") << "a numeric id is kept as its digits";
    ASSERT_EQ(features[1].polygons.size(), 2u);
    // Arc 2, then ~0: arc 0 walked from its end, the shared point kept once: the square 12..14.
    Polygon b{{12, 20}, {14, 20}, {14, 22}, {12, 22}, {12, 20}};
    // Index -1 means arc 0 reversed, (12,22) then (12,20), since ~0 is -1. Arc 2 ends at (12,22),
    // so walking arc 0 forwards would not continue the ring.
    EXPECT_EQ(features[1].polygons[0], std::vector<Polygon>{b});
    Polygon island{{20, 30}, {21, 30}, {21, 31}, {20, 31}, {20, 30}};
    EXPECT_EQ(features[1].polygons[1], std::vector<Polygon>{island});

    // A missing id leaves the optional empty, and the feature is still returned.
    EXPECT_FALSE(features[2].id.has_value());
}

TEST(ReadTopoJson, TakesPlainArcsAsAbsolutePositions) {
    // Without a transform the numbers are positions as they stand. Summed as deltas, the second
    // point would be (4.5, 5) instead of (3, 2.5).
    const char* plain = R"({"type": "Topology", "arcs": [[[1.5, 2.5], [3, 2.5], [3, 4], [1.5, 2.5]]],
        "objects": {"land": {"type": "GeometryCollection", "geometries": [
            {"type": "Polygon", "arcs": [[0]], "id": "1"}]}}})";
    std::vector<TopoFeature> features = read_topojson(plain, "plain.json", "land");
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0].polygons[0][0], (Polygon{{1.5, 2.5}, {3, 2.5}, {3, 4}, {1.5, 2.5}}));
    // The geometry has no properties, which gives an empty name and not an error.
    EXPECT_EQ(features[0].name, "");
}

TEST(ReadTopoJson, FaultsNameTheSource) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // The last text has an empty arc list, so index 5 cannot be resolved; the fault is raised
    // during reading, before a feature is returned.
    for (const Case& c :
         {Case{"{", "not JSON"}, Case{R"({"type": "FeatureCollection"})", "not a TopoJSON topology"},
          Case{R"({"type": "Topology", "arcs": [], "objects": {}})", "no object \"countries\""},
          Case{R"({"type": "Topology", "arcs": [],
                                  "objects": {"countries": {"geometries": [{"type": "Polygon", "arcs": [[5]]}]}}})",
               "arc index 5 out of range"}}) {
        try {
            read_topojson(c.text, "atlas.json", "countries");
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const DataError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("atlas.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.fault), std::string::npos) << what;
        }
    }
}

}  // namespace
