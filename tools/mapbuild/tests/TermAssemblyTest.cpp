/*
 * Checks the way from loose named pieces to finished terms: finding the country of a point,
 * joining pieces of one base name, telling namesakes apart and thinning the points of a line. The
 * assembly tests pass assemble_terms a locator holding three square countries, from which come the
 * countries it puts in brackets, and a notes vector in which it reports the pieces it drops.
 * unique_name and simplified need none of this and are called directly.
 */
#include <gtest/gtest.h>

#include "CountryLocator.h"
#include "PlanarMath.h"
#include "TermAssembly.h"

namespace {

Polygon square(double x, double y, double size) {
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
}

// The box has to be taken before the line is moved into parts, because the moved-from line can no
// longer be relied on to hold its points. The name stays empty here; assemble_terms fills it in.
ShapeTerm piece(const std::string& base, Polygon line) {
    ShapeTerm t;
    t.base = base;
    t.box = bounds(line);
    t.parts.push_back(std::move(line));
    return t;
}

// Two neighbours and an enclave: Westland (0..10), Eastland (10..20), and Midland inside Westland.
CountryLocator three_countries() {
    CountryLocator where;
    where.add("Westland", square(0, 0, 10));
    where.add("Eastland", square(10, 0, 10));
    where.add("Midland", square(4, 4, 2));
    return where;
}

TEST(CountryLocator, FindsTheInnermostCountryAndTheNearestOneAtSea) {
    CountryLocator where = three_countries();
    EXPECT_EQ(where.country_at({2, 2}), "Westland");
    EXPECT_EQ(where.country_at({5, 5}), "Midland") << "the enclave, not the country round it";
    EXPECT_EQ(where.country_at({15, 5}), "Eastland");
    EXPECT_EQ(where.country_at({30, 5}), std::nullopt);
    // Eastland ends at x = 20, so this point lies 5 outside it. The nearest search still names a
    // country there, whereas country_at gives nullopt for the point at sea above.
    EXPECT_EQ(where.nearest_country({25, 5}), "Eastland");
    // Most of the line's points lie in Eastland.
    EXPECT_EQ(where.main_country({{{8, 1}, {12, 1}, {14, 1}, {16, 1}, {18, 1}}}), "Eastland");
}

TEST(AssembleTerms, JoinsNearbyPiecesOfOneNameAndKeepsPiecesOfOtherNamesApart) {
    CountryLocator where = three_countries();
    std::vector<std::string> notes;
    // "Dunaj" comes as two stretches that touch (under two source names, both given the Czech name),
    // then a stretch that continues within the join distance.
    std::vector<ShapeTerm> pieces = {piece("Dunaj", {{1, 1}, {3, 1}}), piece("Labe", {{2, 8}, {2, 9}}),
                                     piece("Dunaj", {{3, 1}, {9, 2}}), piece("Dunaj", {{9.3, 2}, {12, 3}})};
    // The gap from (9,2) to (9.3,2) is 0.3, under the join distance of 0.5. Labe stands between
    // the Dunaj pieces in the input, yet Dunaj comes out first because its first piece does.
    std::vector<ShapeTerm> terms = assemble_terms(pieces, 0.5, where, notes);
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_EQ(terms[0].name, "Dunaj");
    // Joining gathers the pieces under one term but keeps each line as a part of its own; the box
    // grows to cover them all, here x from 1 to 12.
    EXPECT_EQ(terms[0].parts.size(), 3u);
    EXPECT_EQ(terms[0].box.min_x, 1);
    EXPECT_EQ(terms[0].box.max_x, 12);
    EXPECT_EQ(terms[1].name, "Labe");
    EXPECT_TRUE(notes.empty());
}

TEST(AssembleTerms, TheLongestNamesakeKeepsThePlainNameTheOthersTheirCountry) {
    CountryLocator where = three_countries();
    struct Case {
        const char* what;
        std::vector<ShapeTerm> pieces;
        std::vector<std::string> names;  // in source order
        std::size_t notes;
    };
    // Length decides. In the second case the pieces measure 1, 8 and 1: the 8 takes the plain
    // name, the 1 in Westland gets its country, and the 1 in Eastland goes because the longest
    // already stands for that country. In the third they measure 1, 8 and 4, so the 4 becomes "Oka
    // (Westland)" and the 1 goes.
    const Case cases[] = {
        {"one in each country",
         {piece("San Juan", {{1, 1}, {2, 1}}), piece("San Juan", {{11, 1}, {19, 1}})},
         {"San Juan (Westland)", "San Juan"},
         0},
        {"a shorter one in the country of the longest goes",
         {piece("San Juan", {{1, 1}, {2, 1}}), piece("San Juan", {{11, 1}, {19, 1}}),
          piece("San Juan", {{11, 8}, {12, 8}})},
         {"San Juan (Westland)", "San Juan"},
         1},
        {"of two lesser ones in one country, the longer stays",
         {piece("Oka", {{1, 1}, {2, 1}}), piece("Oka", {{11, 1}, {19, 1}}), piece("Oka", {{1, 8}, {5, 8}})},
         {"Oka", "Oka (Westland)"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> notes;
        std::vector<ShapeTerm> terms = assemble_terms(c.pieces, 0.5, where, notes);
        std::vector<std::string> names;
        for (const ShapeTerm& t : terms) {
            names.push_back(t.name);
            EXPECT_EQ(t.base, c.pieces.front().base);
            EXPECT_EQ(t.name.find_first_of("0123456789"), std::string::npos) << "no numbers: " << t.name;
        }
        EXPECT_EQ(names, c.names);
        // A dropped piece leaves one note; a name that merely gains its country leaves none.
        EXPECT_EQ(notes.size(), c.notes);
    }
}

TEST(UniqueName, NumbersRepeats) {
    // unique_name adds its result to the set, so the order of these calls matters: the second
    // "Oka" gets (3) only because the first call has stored "Oka (2)".
    std::set<std::string> taken{"Oka"};
    EXPECT_EQ(unique_name("Oka", taken), "Oka (2)");
    EXPECT_EQ(unique_name("Oka", taken), "Oka (3)");
    EXPECT_EQ(unique_name("Volha", taken), "Volha");
    EXPECT_TRUE(taken.contains("Oka (3)"));
}

}  // namespace

TEST(Simplified, DropsOnlyPointsWithinTheToleranceAndKeepsEndsAndRings) {
    struct Case {
        const char* what;
        Polygon in;
        double tolerance;
        Polygon out;
    };
    // In the nested bend, (1, 0.5005) is less than 0.001 from the segment (0,0) to (2,1) and goes,
    // although it is far from the segment between the line's ends. In the ring both ends are the
    // same point, so they span no segment to measure from, and the corners must survive all the
    // same.
    const Case cases[] = {
        {"two points stay", {{0, 0}, {1, 1}}, 1, {{0, 0}, {1, 1}}},
        {"points on the line go", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0.01, {{0, 0}, {3, 0}}},
        {"a bend within the tolerance goes", {{0, 0}, {1, 0.004}, {2, 0}}, 0.005, {{0, 0}, {2, 0}}},
        {"a bend beyond it stays", {{0, 0}, {1, 0.006}, {2, 0}}, 0.005, {{0, 0}, {1, 0.006}, {2, 0}}},
        {"the far point of a nested bend stays, the near one goes",
         {{0, 0}, {1, 0.5005}, {2, 1}, {3, 0}, {4, 0}},
         0.01,
         {{0, 0}, {2, 1}, {3, 0}, {4, 0}}},
        {"a closed ring keeps its shape and its closing point",
         {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 1}, {0, 0}},
         0.01,
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const Polygon out = simplified(c.in, c.tolerance);
        // Exact comparison of doubles works here because the points that stay are input points,
        // carried over unchanged.
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_EQ(out.front(), c.in.front()) << c.what;
        EXPECT_EQ(out.back(), c.in.back()) << c.what;
    }
}
