/*
 * Checks the tables that give map features their Czech names, from raw text to finished lookup.
 * Text is split into rows by TsvTable, and ExonymTable and CountryNames are built on those rows,
 * the latter also on an ISO country list and a catalogue from make_mo. Lookups run first in each
 * test, because the lists of used, unused and unnamed entries depend on what was asked before.
 */
#include <gtest/gtest.h>

#include <string>

#include "CountryNames.h"
#include "ExonymTable.h"
#include "MoBytes.h"
#include "MoCatalog.h"
#include "TsvTable.h"
#include "mapdata/DataError.h"

namespace {

// Returns an empty string when nothing is thrown, so a missing error fails the caller's search for
// its message. Exceptions of other types pass through.
std::string error_of(auto&& make) {
    try {
        make();
    } catch (const DataError& e) {
        return e.what();
    }
    return "";
}

TEST(TsvTable, SkipsCommentsAndBlankLinesAndKeepsLineNumbers) {
    TsvTable t = TsvTable::parse(
        "# comment\n\nDanube\tDunaj\r\nElbe\tLabe\t\n#x\tno\nMorava\tVelká Morava\t19 42 23 46", "rivers.tsv",
        2, 3);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0].line, 3u);
    EXPECT_EQ(t.rows[0].fields, (std::vector<std::string>{"Danube", "Dunaj"}))
        << "a CR before the line end is dropped";
    EXPECT_EQ(t.rows[1].fields, (std::vector<std::string>{"Elbe", "Labe"}))
        << "a trailing tab adds no column";
    EXPECT_EQ(t.rows[2].line, 6u);
    EXPECT_EQ(t.rows[2].fields.size(), 3u);
}

TEST(TsvTable, FaultsNameTheFileAndLine) {
    struct Case {
        std::string text;
        std::string fault;
    };
    // In turn: one field where two are required, four where three are allowed, an empty key, and a
    // byte that is not valid UTF-8. Columns count from 1, so after "a" and the tab the bad byte is
    // in column 3.
    for (const Case& c : {Case{"a\tb\n\nlonely\n", "rivers.tsv: line 3: expected 2 to 3"},
                          Case{"a\tb\tc\td\n", "rivers.tsv: line 1: expected 2 to 3"},
                          Case{"\tb\n", "rivers.tsv: line 1: the first field is empty"},
                          Case{"a\t\xff\n", "rivers.tsv: line 1, column 3"}}) {
        std::string what = error_of([&] { TsvTable::parse(c.text, "rivers.tsv", 2, 3); });
        EXPECT_NE(what.find(c.fault), std::string::npos) << "got: " << what;
    }
}

TEST(ExonymTable, ABoxedRowWinsInsideItsBoxAndTheUnboxedRowElsewhere) {
    // A box reads west, south, east, north, in the same x and y order as the centre. A "-" in
    // place of the name means the feature is to be dropped.
    ExonymTable table(TsvTable::parse(
        "Morava\tVelká Morava\t19 42 23 46\nDrau\tDráva\nDrau\t-\t-30 60 -10 70\nRhne\tRhôna\n", "t.tsv", 2,
        3));
    struct Case {
        const char* source;
        Point centre;
        bool found;
        bool drop;
        const char* czech;
    };
    // The second Morava lies outside the only box and has no unboxed row to fall back on, so
    // nothing is found. The second Drau lies inside its box, so the drop row wins over Dráva and
    // comes back as a result with an empty name.
    for (const Case& c :
         {Case{"Morava", {21.4, 43.7}, true, false, "Velká Morava"},
          Case{"Morava", {17.1, 49.1}, false, false, ""}, Case{"Drau", {14.8, 46.6}, true, false, "Dráva"},
          Case{"Drau", {-18.8, 64.6}, true, true, ""}, Case{"Rhne", {6.4, 46.4}, true, false, "Rhôna"},
          Case{"Elbe", {13, 51}, false, false, ""}}) {
        std::optional<ExonymTable::Result> r = table.lookup(c.source, c.centre);
        ASSERT_EQ(r.has_value(), c.found) << c.source;
        if (!r) continue;
        EXPECT_EQ(r->drop, c.drop) << c.source;
        EXPECT_EQ(r->name, c.czech) << c.source;
    }
    // The drop row gives no name and so is missing here, yet having matched it does not count as
    // unused below.
    EXPECT_EQ(table.used(), (std::vector<std::pair<std::string, std::string>>{
                                {"Morava", "Velká Morava"}, {"Drau", "Dráva"}, {"Rhne", "Rhôna"}}));
    EXPECT_TRUE(table.unused().empty());
}

TEST(ExonymTable, RefusesTwoUnboxedRowsForOneNameAndABadBox) {
    EXPECT_NE(
        error_of([] { ExonymTable(TsvTable::parse("a\tb\na\tc\n", "t.tsv", 2, 3)); }).find("t.tsv: line 2"),
        std::string::npos);
    EXPECT_NE(
        error_of([] { ExonymTable(TsvTable::parse("a\tb\t1 2 x 4\n", "t.tsv", 2, 3)); }).find("four numbers"),
        std::string::npos);
    EXPECT_NE(
        error_of([] { ExonymTable(TsvTable::parse("a\tb\t5 0 1 1\n", "t.tsv", 2, 3)); }).find("four numbers"),
        std::string::npos)
        << "west beyond east";
}

TEST(ExonymTable, ReportsRowsThatNamedNothing) {
    // Both rows give the same Czech name, so use has to be tracked by the source name.
    ExonymTable table(TsvTable::parse("Danube\tDunaj\nDonau\tDunaj\n", "t.tsv", 2, 3));
    table.lookup("Donau", {12, 48});
    EXPECT_EQ(table.unused(), std::vector<std::string>{"Danube"});
}

// iso-codes' list and Czech catalogue in miniature.
const char* kIsoJson = R"({"3166-1": [
    {"alpha_2": "CZ", "name": "Czechia", "numeric": "203", "official_name": "Czech Republic"},
    {"alpha_2": "BO", "name": "Bolivia, Plurinational State of", "common_name": "Bolivia", "numeric": "068"},
    {"alpha_2": "US", "name": "United States", "numeric": "840", "official_name": "United States of America"},
    {"alpha_2": "CY", "name": "Cyprus", "numeric": "196"},
    {"alpha_2": "AQ", "name": "Antarctica", "numeric": "010"}
]})";

MoCatalog iso_cs() {
    std::vector<std::pair<std::string, std::string>> e = {
        {"Bolivia", "Bolívie"},
        {"Bolivia, Plurinational State of", "Mnohonárodní stát Bolívie"},
        {"Cyprus", "Kypr"},
        {"Czechia", "Česko"},
        {"United States", "Spojené státy"}};
    return MoCatalog::parse(make_mo(e), "iso.mo");
}

TEST(CountryNames, NamesUnitsFromIsoCodesUnlessTheTableSaysOtherwise) {
    // A row's key is either a numeric code or an outline's name. "=196" borrows the name of the
    // country with that code, and "-" leaves the unit out.
    TsvTable table = TsvTable::parse(
        "840\tSpojené státy americké\nKosovo\tKosovo\nAkrotiri\t=196\nSpratly Is.\t-\n010\t-\n",
        "countries.tsv", 2, 2);
    CountryNames names(kIsoJson, "iso.json", iso_cs(), table);
    struct Case {
        std::optional<std::string> id;
        const char* outline_name;
        std::optional<std::string> expected;
    };
    for (const Case& c : {
             Case{"203", "Czechia", "Česko"},
             Case{"068", "Bolivia", "Bolívie"},  // the common name's translation
             Case{"840", "United States of America", "Spojené státy americké"},  // our override
             Case{std::nullopt, "Kosovo", "Kosovo"},           // no code, named by the table
             Case{std::nullopt, "Akrotiri", "Kypr"},           // merged into Cyprus
             Case{std::nullopt, "Spratly Is.", std::nullopt},  // left out
             Case{"010", "Antarctica", std::nullopt},          // a coded unit left out
             Case{std::nullopt, "Atlantis", std::nullopt},     // unknown: left out and reported
         }) {
        TopoFeature unit;
        unit.id = c.id;
        unit.name = c.outline_name;
        EXPECT_EQ(names.name_for(unit), c.expected) << c.outline_name;
    }
    // Units left out by a "-" row are not reported; only a unit that nothing accounts for is.
    EXPECT_EQ(names.unnamed(), std::vector<std::string>{"Atlantis"});
    // The override is keyed by 840, so the two-letter code has to lead to the numeric one before
    // the table is consulted.
    EXPECT_EQ(names.name_for_alpha2("US"), "Spojené státy americké");
    EXPECT_EQ(names.name_for_alpha2("CZ"), "Česko");
    EXPECT_EQ(names.name_for_alpha2("XX"), std::nullopt);
}

// The error must point at the second of the two rows.
TEST(CountryNames, RefusesAKeyListedTwice) {
    TsvTable table = TsvTable::parse("840\tA\n840\tB\n", "countries.tsv", 2, 2);
    std::string what = error_of([&] { CountryNames(kIsoJson, "iso.json", iso_cs(), table); });
    EXPECT_NE(what.find("countries.tsv: line 2"), std::string::npos) << what;
}

}  // namespace
