// What the map says of a quiz set's terms: which terms, where they lie, how prominent they are and the
// prior difficulty that follows from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "learning/TermFacts.h"

namespace {

ShapePart part(std::vector<Point> points) {
    ShapePart p;
    p.bbox = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& q : points) {
        p.bbox[0] = std::min(p.bbox[0], q.x);
        p.bbox[1] = std::min(p.bbox[1], q.y);
        p.bbox[2] = std::max(p.bbox[2], q.x);
        p.bbox[3] = std::max(p.bbox[3], q.y);
    }
    p.points = std::move(points);
    return p;
}

// Cities: a capital of a low population class, two of one class, one smaller. Areas: a square of 4
// and an area in two parts, a triangle of 6 and a clockwise square of 1. Rivers: one of two pieces,
// lengths 5 + 6 and 1; one of 3. A lake the set does not ask for.
MapData tiny_map() {
    MapData map;
    map.points.set("Praha", PointRecord{{14.4, 50.1}, 2, true});
    map.points.set("Brno", PointRecord{{16.6, 49.2}, 7, false});
    map.points.set("Ostrava", PointRecord{{18.3, 49.8}, 7, false});
    map.points.set("Plzeň", PointRecord{{13.4, 49.7}, 3, false});
    map.polygons.set("Čtverec", ShapeRecord{{part({{0, 0}, {2, 0}, {2, 2}, {0, 2}})}});
    map.polygons.set("Dvojdílný", ShapeRecord{{part({{10, 10}, {10, 11}, {11, 11}, {11, 10}}),
                                               part({{0, 0}, {4, 0}, {0, 3}})}});
    map.lines.set("Labe", ShapeRecord{{part({{0, 0}, {3, 4}, {3, 10}}), part({{0, 0}, {0, 1}})}});
    map.lines.set("Vltava", ShapeRecord{{part({{5, 5}, {5, 8}})}});
    map.blue_polygons.set("Lipno", ShapeRecord{{part({{0, 0}, {1, 0}, {1, 1}})}});
    return map;
}

TEST(TermFacts, DistinctTermsOfTheSetThatTheMapHoldsInSetOrder) {
    const MapData map = tiny_map();
    const ItemSet items{{LayerKey::Lines, {"Vltava", "Neexistuje"}},
                        {LayerKey::Points, {"Brno", "Praha", "Brno", "Plzeň", "Ostrava"}},
                        {LayerKey::Polygons, {"Dvojdílný", "Čtverec"}},
                        {LayerKey::NewPolygons, {"Lipno"}}};  // a lake's name, but not in this layer
    const std::vector<TermFact> facts = term_facts(items, map);
    const std::vector<TermRef> expected = {{LayerKey::Lines, "Vltava"},    {LayerKey::Points, "Brno"},
                                           {LayerKey::Points, "Praha"},    {LayerKey::Points, "Plzeň"},
                                           {LayerKey::Points, "Ostrava"},  {LayerKey::Polygons, "Dvojdílný"},
                                           {LayerKey::Polygons, "Čtverec"}};
    ASSERT_EQ(facts.size(), expected.size());
    for (std::size_t i = 0; i < facts.size(); ++i) EXPECT_EQ(facts[i].term, expected[i]) << i;

    EXPECT_TRUE(term_facts(ItemSet{}, map).empty());
    EXPECT_TRUE(term_facts(ItemSet{{LayerKey::Points, {"Neexistuje"}}}, map).empty());
}

TEST(TermFacts, CentreProminenceAndDifficultyOfEachTerm) {
    const MapData map = tiny_map();
    const ItemSet items{{LayerKey::Points, {"Brno", "Praha", "Plzeň", "Ostrava"}},
                        {LayerKey::Polygons, {"Čtverec", "Dvojdílný"}},
                        {LayerKey::Lines, {"Labe"}}};
    struct Expected {
        std::string name;
        Point centre;
        double prominence;  // NAN: a capital's, seen only through its place
        double difficulty;
    };
    // Cities by rank: Praha as the capital first (−1), Brno and Ostrava tied on places 1 and 2 (their
    // mean 1.5 of 0..3 gives 0), Plzeň last (+1). Areas: 7 before 4. A river alone in its layer: 0.
    const Expected expected[] = {
        {"Brno", {16.6, 49.2}, 7, 0},  {"Praha", {14.4, 50.1}, NAN, -1},
        {"Plzeň", {13.4, 49.7}, 3, 1}, {"Ostrava", {18.3, 49.8}, 7, 0},
        {"Čtverec", {1, 1}, 4, 1},     {"Dvojdílný", {2, 1.5}, 7, -1},  // the triangle's box is the larger
        {"Labe", {1.5, 5}, 12, 0},  // 5 + 6 + 1; the box of the longer piece
    };
    const std::vector<TermFact> facts = term_facts(items, map);
    ASSERT_EQ(facts.size(), std::size(expected));
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(facts[i].term.name, e.name);
        EXPECT_DOUBLE_EQ(facts[i].centre.x, e.centre.x);
        EXPECT_DOUBLE_EQ(facts[i].centre.y, e.centre.y);
        if (!std::isnan(e.prominence)) {
            EXPECT_DOUBLE_EQ(facts[i].prominence, e.prominence);
        }
        EXPECT_DOUBLE_EQ(facts[i].difficulty, e.difficulty);
    }
}

TEST(TermFacts, DifficultiesSpreadEvenlyByPlaceWithinEachLayer) {
    MapData map;
    ItemSet items;
    std::vector<std::string> names;
    // Five cities of ranks 6 to 10, listed from the least prominent.
    for (int i = 0; i < 5; ++i) {
        names.push_back("c" + std::to_string(i));
        map.points.set(names.back(), PointRecord{{0, 0}, 6.0 + i, false});
    }
    items.set(LayerKey::Points, names);
    const std::vector<TermFact> facts = term_facts(items, map);
    ASSERT_EQ(facts.size(), 5u);
    // Least prominent first: places 4, 3, 2, 1, 0 of 0..4 → −1 + 2·place/4.
    const double expected[] = {1, 0.5, 0, -0.5, -1};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(facts[i].difficulty, expected[i]) << i;
}

}  // namespace
