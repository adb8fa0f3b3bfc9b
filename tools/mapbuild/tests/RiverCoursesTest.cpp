/*
 * Checks that RiverCourses cuts named stretches out of a joined source line according to the rows
 * of a tab-separated table. Each table is parsed from a string; cut() then gets a source name and
 * a vector of parts that it also changes. The returned terms and the changed vector are therefore
 * checked together, followed by the used mark on the rows. Malformed rows have to throw DataError
 * while the table is being built.
 */
#include <gtest/gtest.h>

#include "RiverCourses.h"
#include "mapdata/DataError.h"

namespace {

RiverCourses courses(const std::string& text) {
    return RiverCourses(TsvTable::parse(text, "courses.tsv", 4, 5));
}

// A source line from (0,0) east to (10,0): two rivers joined end to end, with a stretch between
// them that no row names.
Polygon joined_line() {
    Polygon line;
    for (int x = 0; x <= 10; ++x) line.push_back({static_cast<double>(x), 0});
    return line;
}

// Empty stretches mean that no row applies, so both parts must still be there. When a row does cut
// the joined line, the whole line leaves the vector, unnamed middle included, and one part is
// left.
struct CutCase {
    const char* what;
    std::string table;
    std::string source;
    std::vector<std::pair<std::string, Polygon>> stretches;  // base name, points
    std::size_t parts_left;
};

TEST(RiverCourses, CutsTheStretchesItsRowsReachAndDropsTheRestOfThatLine) {
    const CutCase cases[] = {
        {"two rivers and an unnamed middle",
         "Joined\tHorní\t0 0\t3 0\nJoined\tDolní\t6.005 0.003\t10 0\n",
         "Joined",
         {{"Horní", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}}, {"Dolní", {{6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}}}},
         1},
        {"a row given against the line's direction keeps the line's direction",
         "Joined\tCelá\t10 0\t0 0\n",
         "Joined",
         {{"Celá", joined_line()}},
         1},
        {"a place farther than the tolerance reaches nothing",
         "Joined\tHorní\t0 0\t3 0.05\n",
         "Joined",
         {},
         2},
        {"rows of another source name do not apply", "Other\tHorní\t0 0\t3 0\n", "Joined", {}, 2},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        RiverCourses table = courses(c.table);
        // The second part lies far away: no row reaches it, and it stays for the usual naming.
        std::vector<Polygon> parts = {joined_line(), {{50, 50}, {51, 51}}};
        const std::vector<ShapeTerm> got = table.cut(c.source, parts);
        ASSERT_EQ(got.size(), c.stretches.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].base, c.stretches[i].first);
            ASSERT_EQ(got[i].parts.size(), 1u);
            EXPECT_EQ(got[i].parts[0], c.stretches[i].second);
            // The start is a point of the line, not the row's own position: 6.005 0.003 lies about
            // 0.006 from (6,0), so Dolní starts at exactly 6, while 3 0.05 is 0.05 off and matches
            // nothing.
            EXPECT_EQ(got[i].box.min_x, c.stretches[i].second.front().x);
        }
        EXPECT_EQ(parts.size(), c.parts_left);
        EXPECT_EQ(parts.back(), (Polygon{{50, 50}, {51, 51}}));
        for (const RiverCourses::Row& row : table.rows()) EXPECT_EQ(row.used, !c.stretches.empty());
    }
}

TEST(RiverCourses, MalformedRowsNameTheLine) {
    for (const std::string text :
         {"A\tB\t1 2\t3\n", "A\tB\t1 2\tx y\n", "A\t-\t1 2\t3 4\n", "A\tB\t1 2 3\t3 4\n"}) {
        try {
            courses("# comment\n" + text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find("courses.tsv: line 2"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
