/*
 * Checks box_overlap_percent, the area two boxes share as a percentage of box A, box B or their
 * union, against areas worked out by hand. One table pairs boxes with the percentage expected for
 * a given base, the other holds pairs that share no area and so need no expected value. Table rows
 * run under a SCOPED_TRACE, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/BoxOverlap.h"

namespace {

struct OverlapCase {
    std::string name;
    Box a;
    Box b;
    // Only the exact texts "B" and "union" select another base; the rows with "b", "Union" and ""
    // expect the result for A.
    std::string relative_to;
    // A percentage, not a fraction: 50 shared out of a union of 250 is 20.0.
    double expected;
};

const Box kView = {0, 0, 1920, 1080};

// Areas by hand: the view is 1920 * 1080 = 2 073 600; [-100, 0, 100, 100] is 20 000 of which the
// half right of x = 0, 10 000, is shared.
const std::vector<OverlapCase> kOverlapCases = {
    {"half of B in the view", kView, {-100, 0, 100, 100}, "B", 50.0},
    {"same, relative to A", kView, {-100, 0, 100, 100}, "A", 100.0 * 10000 / 2073600},
    {"corners of B given the other way round", kView, {100, 100, -100, 0}, "B", 50.0},
    {"corners of both given the other way round",
     {1920, 1080, 0, 0},
     {100, 100, -100, 0},
     "A",
     100.0 * 10000 / 2073600},
    // A = 10 x 10 = 100, B = 20 x 10 = 200, shared 5 x 10 = 50, union 250.
    {"partial overlap relative to A", {0, 0, 10, 10}, {5, 0, 25, 10}, "A", 50.0},
    {"partial overlap relative to B", {0, 0, 10, 10}, {5, 0, 25, 10}, "B", 25.0},
    {"partial overlap relative to the union", {0, 0, 10, 10}, {5, 0, 25, 10}, "union", 20.0},
    // A = 2 x 2 = 4 inside B = 10 x 10 = 100.
    {"box inside another, relative to itself", {2, 2, 4, 4}, {0, 0, 10, 10}, "A", 100.0},
    {"box inside another, relative to the outer", {2, 2, 4, 4}, {0, 0, 10, 10}, "B", 4.0},
    {"box inside another, relative to the union", {2, 2, 4, 4}, {0, 0, 10, 10}, "union", 4.0},
    {"outer box, relative to the inner", {0, 0, 10, 10}, {2, 2, 4, 4}, "B", 100.0},
    {"unknown text behaves as A", {2, 2, 4, 4}, {0, 0, 10, 10}, "b", 100.0},
    {"the match is case-sensitive", {2, 2, 4, 4}, {0, 0, 10, 10}, "Union", 100.0},
    {"empty text behaves as A", {2, 2, 4, 4}, {0, 0, 10, 10}, "", 100.0},
};

TEST(BoxOverlapPercent, MatchesHandComputedAreas) {
    for (const OverlapCase& c : kOverlapCases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(box_overlap_percent(c.a, c.b, c.relative_to), c.expected);
        // The base parsed from the text must give the same result as the text itself, fallback to
        // A included.
        EXPECT_DOUBLE_EQ(box_overlap_percent(c.a, c.b, overlap_base_from_text(c.relative_to)), c.expected);
    }
}

TEST(BoxOverlapPercent, DefaultsToBoxA) {
    // The boxes differ in area so that a wrong default shows: relative to A this is about 0.48,
    // relative to B it would be 50.
    EXPECT_DOUBLE_EQ(box_overlap_percent(kView, {-100, 0, 100, 100}), 100.0 * 10000 / 2073600);
    EXPECT_DOUBLE_EQ(box_overlap_percent({0, 0, 10, 10}, {5, 0, 25, 10}), 50.0);
}

struct NoOverlapCase {
    std::string name;
    Box a;
    Box b;
};

// Every one of these must come out as exactly 0.0 whatever the base, never as a NaN from a zero area.
const std::vector<NoOverlapCase> kNoOverlapCases = {
    {"shared vertical edge", {0, 0, 10, 10}, {10, 0, 20, 10}},
    {"shared horizontal edge", {0, 0, 10, 10}, {0, 10, 10, 20}},
    {"shared corner only", {0, 0, 10, 10}, {10, 10, 20, 20}},
    {"apart", {0, 0, 10, 10}, {30, 30, 40, 40}},
    {"overlapping in x only", {0, 0, 10, 10}, {5, 20, 15, 30}},
    {"zero-width A inside B", {5, 0, 5, 10}, {0, 0, 10, 10}},
    {"zero-height B inside A", {0, 0, 10, 10}, {2, 5, 8, 5}},
    {"both degenerate to the same point", {3, 3, 3, 3}, {3, 3, 3, 3}},
};

TEST(BoxOverlapPercent, TouchingApartOrFlatBoxesGiveZero) {
    for (const NoOverlapCase& c : kNoOverlapCases) {
        for (const char* relative_to : {"A", "B", "union", "other"}) {
            SCOPED_TRACE(c.name + " relative to " + relative_to);
            // Exact comparison is meant here: a NaN from 0 / 0 equals nothing, so it fails too.
            EXPECT_EQ(box_overlap_percent(c.a, c.b, relative_to), 0.0);
            // Swapping the boxes puts the flat one in the other role, so its zero area is the
            // divisor for "B" as well as for "A".
            EXPECT_EQ(box_overlap_percent(c.b, c.a, relative_to), 0.0);
        }
    }
}

}  // namespace
