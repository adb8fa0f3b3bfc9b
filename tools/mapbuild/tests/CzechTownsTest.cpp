// The Czech towns from GeoNames: their rank classes, their Czech names whatever the locale, how they
// join the Natural Earth places, and the regional capitals' table.
#include <gtest/gtest.h>
#include <libintl.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CzechTowns.h"
#include "MapSources.h"
#include "MoBytes.h"
#include "mapdata/DataError.h"
#include "platform/Files.h"

namespace {

// The builder's place record as far as the merge sees it.
struct TestPlace {
    // CzechTowns::merge and join both accept a vector of this local type, so they are generic over
    // the place record and reach its fields by name; a renamed field here stops the tests from
    // building.
    std::string source_name, name, alpha2, geonames_id;
    Point at;
    int rank = 0, scalerank = 0;
    double population = 0;
    bool capital = false;
};

// The rank is derived from the population by rank_of, so a test that checks a merged town's rank
// also relies on the class bounds tested below.
CzechTowns::Town town(std::string id, std::string name, Point at, double population) {
    CzechTowns::Town t;
    t.geonames_id = std::move(id);
    // Assignment runs right to left: the text is moved into name and then copied to source_name,
    // so both start equal.
    t.source_name = t.name = std::move(name);
    t.at = at;
    t.population = population;
    t.rank = CzechTowns::rank_of(population);
    return t;
}

// The cases pair the last population of a class with the first of the next: 5000 still gives 4 and
// 5001 gives 5. Zero has a class to itself, and 35676000 lies far past the last bound to show that
// the top class is open-ended.
TEST(CzechTowns, RankClassesEndAtNaturalEarthsBoundsInclusive) {
    // Each bound is a population Natural Earth gives the lower class (Meander River: 200, rank 1;
    // Atqasuk: 201, rank 2; Subotica: 100 000, rank 8).
    struct Case {
        double population;
        int rank;
    };
    for (const Case& c :
         {Case{0, 0},        Case{1, 1},        Case{200, 1},       Case{201, 2},       Case{1000, 2},
          Case{1001, 3},     Case{2000, 3},     Case{2001, 4},      Case{5000, 4},      Case{5001, 5},
          Case{10000, 5},    Case{10001, 6},    Case{15000, 6},     Case{20000, 6},     Case{20001, 7},
          Case{50000, 7},    Case{50001, 8},    Case{100000, 8},    Case{100001, 9},    Case{200000, 9},
          Case{200001, 10},  Case{500000, 10},  Case{500001, 11},   Case{1000000, 11},  Case{1000001, 12},
          Case{5000000, 12}, Case{5000001, 13}, Case{10000000, 13}, Case{10000001, 14}, Case{35676000, 14}})
        EXPECT_EQ(CzechTowns::rank_of(c.population), c.rank) << c.population;
}

// Natural Earth's Praha (an id that is not GeoNames' one) and Zlín's neighbour Otrokovice are there;
// GeoNames brings Praha, Plzeň under its English name, Kladno, and a Most far from a Most elsewhere.
class CzechTownsMerge : public ::testing::Test {
 protected:
    // The whole vector is assigned, not appended to, so a second call puts the starting list back;
    // the table-driven test below relies on that.
    void SetUp() override {
        places = {place("Prague", "Praha", "4548393", {14.466, 50.0833}, 12, true),
                  place("Pizen", "Plzeň", "3068160", {13.36, 49.7404}, 9, false),
                  place("Most", "Most", "", {25.0, 42.5}, 7, false),
                  place("Zlín", "Zlín", "3061369", {17.65, 49.2304}, 9, false)};
    }
    // The country code "XX" is a marker: a test that still finds it knows the merge left the
    // record alone, while "CZ" shows a record made from a GeoNames town. Population and scalerank
    // stay zero.
    static TestPlace place(std::string source, std::string name, std::string id, Point at, int rank,
                           bool capital) {
        TestPlace p;
        p.source_name = std::move(source);
        p.name = std::move(name);
        p.alpha2 = "XX";
        p.geonames_id = std::move(id);
        p.at = at;
        p.rank = rank;
        p.capital = capital;
        return p;
    }
    // A place matches when its name is equal and it lies less than one degree away on both axes,
    // which keeps the two places called Most apart. The pointer leads into places, so it is valid
    // only until that vector changes; null means no match.
    const TestPlace* find(const std::string& name, Point near) const {
        for (const TestPlace& p : places)
            if (p.name == name && std::abs(p.at.x - near.x) < 1 && std::abs(p.at.y - near.y) < 1) return &p;
        return nullptr;
    }
    std::size_t count(const std::string& name) const {
        std::size_t n = 0;
        for (const TestPlace& p : places) n += p.name == name;
        return n;
    }
    std::vector<TestPlace> places;
};

// merge returns how many towns it joined to a place already listed. A joined town leaves the list
// as long as it was, and any other town adds one record, so both numbers are checked for each
// case.
TEST_F(CzechTownsMerge, ATownBothSourcesHoldStaysOneTerm) {
    struct Case {
        const char* why;
        CzechTowns::Town town;
        bool merged;
    };
    // The name or the id has to agree, and the two points have to be close. Praha differs by
    // 0.0452 degrees in longitude and joins by name; Otrokovice is 0.1106 from Zlín, well within
    // the gap, yet stays separate because neither name nor id agrees. The gap lies between the
    // 0.24 and 0.26 of the two Zlín cases.
    const Case cases[] = {
        {"the same name close by, another id", town("3067696", "Praha", {14.4208, 50.088}, 1165581), true},
        {"the same id close by, another name", town("3068160", "Plzeň (město)", {13.3776, 49.7475}, 164180),
         true},
        {"the same name just within the gap", town("1", "Zlín", {17.65 + 0.24, 49.2304}, 78759), true},
        {"the same name just beyond the gap", town("2", "Zlín", {17.65 + 0.26, 49.2304}, 78759), false},
        {"the same id far away: an id alone is not trusted",
         town("3068160", "Plzeň", {16.0, 49.7404}, 164180), false},
        {"close by under another name and id", town("3064897", "Otrokovice", {17.5394, 49.2093}, 18857),
         false},
        {"a namesake far away", town("3070291", "Most", {13.6362, 50.503}, 67905), false},
    };
    for (const Case& c : cases) {
        // GoogleTest calls SetUp once per test, not once per case. Without this call the Zlín
        // added by the fourth case would still be in the list for the cases after it.
        SetUp();
        const std::size_t before = places.size();
        EXPECT_EQ(CzechTowns::merge(places, std::vector{c.town}), c.merged ? 1u : 0u) << c.why;
        EXPECT_EQ(places.size(), before + (c.merged ? 0 : 1)) << c.why;
    }
}

// One call covers both outcomes: Praha joins the listed place and must not change it, while Kladno
// matches nothing and is built from the GeoNames town.
TEST_F(CzechTownsMerge, TheNaturalEarthPlaceStaysAsItIsAndANewTownTakesGeoNamesData) {
    CzechTowns::merge(places, std::vector{town("3067696", "Praha", {14.4208, 50.088}, 1165581),
                                          town("3073699", "Kladno", {14.1029, 50.1473}, 70003)});
    ASSERT_EQ(count("Praha"), 1u);
    // find may return null, so the count is asserted first. The reference stays valid because
    // nothing changes places after the merge.
    const TestPlace& praha = *find("Praha", {14.466, 50.0833});
    // The comparison is exact on purpose: GeoNames puts the town at 14.4208, 50.088, so a position
    // taken over from there would show.
    EXPECT_EQ(praha.at, (Point{14.466, 50.0833}));
    EXPECT_TRUE(praha.capital);
    EXPECT_EQ(praha.geonames_id, "4548393");
    EXPECT_EQ(praha.alpha2, "XX");

    const TestPlace* kladno = find("Kladno", {14.1, 50.15});
    ASSERT_NE(kladno, nullptr);
    EXPECT_EQ(kladno->alpha2, "CZ") << "its country names it if it has a namesake";
    EXPECT_EQ(kladno->geonames_id, "3073699");
    // 70003 falls between 50001 and 100000, which is class 8.
    EXPECT_EQ(kladno->rank, 8);
    EXPECT_EQ(kladno->population, 70003);
    EXPECT_EQ(kladno->scalerank, CzechTowns::kUnshownScalerank)
        << "a namesake Natural Earth shows outranks it";
    EXPECT_FALSE(kladno->capital);
}

// The two lie 0.1 degrees apart, close enough to join a listed place of the same name. Both
// survive, so a town is compared with the places listed before the call and not with towns added
// by it.
TEST_F(CzechTownsMerge, TwoGeoNamesTownsOfOneNameStayTwo) {
    CzechTowns::merge(places, std::vector{town("10", "Kostelec", {15.0, 50.0}, 20000),
                                          town("11", "Kostelec", {15.1, 50.0}, 16000)});
    EXPECT_EQ(count("Kostelec"), 2u) << "the builder's rule for a name listed twice decides between them";
}

// The catalogue is keyed by GeoNames id, not by name. It has no entry for 3073699, so Kladno takes
// its source name.
TEST(CzechTownsNames, TheCatalogueNamesATownByItsIdElseGeoNamesOwnNameStands) {
    const MoCatalog czech = MoCatalog::parse(make_mo({{"3067696", "Praha"}, {"3068160", "Plzeň"}}), "cs.mo");
    std::vector<CzechTowns::Town> towns(3);
    // The tuples hold pointers, so the assignments reach the vector's own elements. Name and rank
    // are left unset here: what is checked afterwards was filled in by name_towns.
    for (auto& [t, id, name, population] : {std::tuple{&towns[0], "3067696", "Prague", 1165581.0},
                                            std::tuple{&towns[1], "3073699", "Kladno", 70003.0},
                                            std::tuple{&towns[2], "3068160", "Pilsen", 20000.0}}) {
        t->geonames_id = id;
        t->source_name = name;
        t->population = population;
    }
    CzechTowns::name_towns(towns, czech);
    EXPECT_EQ(towns[0].name, "Praha");
    EXPECT_EQ(towns[1].name, "Kladno");
    EXPECT_EQ(towns[2].name, "Plzeň");
    EXPECT_EQ(towns[0].source_name, "Prague") << "the source name is kept for messages and matching";
    EXPECT_EQ(towns[0].rank, 12);
    // 20000 is the inclusive upper bound of class 6; one person more would give 7.
    EXPECT_EQ(towns[2].rank, 6);
}

// The library's own getter answers "Prag" to a German process: the reader must not.
TEST(CzechTownsGeoNames, ReadsTheSameTownsAndNamesWhateverTheLocale) {
    const std::vector<CzechTowns::Town> plain = CzechTowns::read_geonames("CZ", CzechTowns::kMinPopulation);
    ASSERT_FALSE(plain.empty()) << "libgeonames holds no Czech town";

    // With a null locale setlocale only reports the current one. The text is copied because a
    // later setlocale call may overwrite the buffer it returns.
    const std::string old_locale = std::setlocale(LC_ALL, nullptr);
    const char* old_language = std::getenv("LANGUAGE");
    // setenv may invalidate the pointer from getenv, hence the copy. The optional keeps an unset
    // variable apart from one set to an empty text, so that each is restored as it was.
    const std::optional<std::string> kept_language =
        old_language ? std::optional<std::string>(old_language) : std::nullopt;
    ::setenv("LANGUAGE", "de", 1);
    // gettext ignores LANGUAGE in the plain C locale, so another locale has to be set first.
    // dgettext returns the id itself when it has no translation; any other answer proves that the
    // German catalogue is in use.
    const bool german = std::setlocale(LC_ALL, "C.UTF-8") != nullptr &&
                        std::string(dgettext("geonames", "3067696")) != "3067696";
    const std::vector<CzechTowns::Town> in_german =
        CzechTowns::read_geonames("CZ", CzechTowns::kMinPopulation);
    // The locale and the variable belong to the whole process. They are restored before the skip
    // and the assertions, since those can leave the test early and later tests would then run in
    // German.
    std::setlocale(LC_ALL, old_locale.c_str());
    if (kept_language)
        ::setenv("LANGUAGE", kept_language->c_str(), 1);
    else
        ::unsetenv("LANGUAGE");
    if (!german) GTEST_SKIP() << "no German GeoNames catalogue to translate with here";

    // The sizes must agree before the loop indexes both lists. Comparing by index also demands the
    // same order.
    ASSERT_EQ(in_german.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(in_german[i].geonames_id, plain[i].geonames_id);
        EXPECT_EQ(in_german[i].source_name, plain[i].source_name);
    }
}

// This test reads the installed GeoNames data through the default MapSources paths, so it checks
// rules that hold for the entire list, not fixed counts.
TEST(CzechTownsGeoNames, EveryTownIsCzechLargeEnoughAndNamedInCzech) {
    std::vector<CzechTowns::Town> towns = CzechTowns::read_geonames("CZ", CzechTowns::kMinPopulation);
    const MapSources debian;
    CzechTowns::name_towns(towns,
                           MoCatalog::parse(read_file(debian.geonames_mo), debian.geonames_mo.string()));
    std::map<std::string, std::string> names;
    for (std::size_t i = 0; i < towns.size(); ++i) {
        const CzechTowns::Town& t = towns[i];
        EXPECT_GE(t.population, CzechTowns::kMinPopulation) << t.name;
        // The first town has no predecessor. Equal populations are allowed next to each other.
        if (i > 0) {
            EXPECT_LE(t.population, towns[i - 1].population) << "most populous first: " << t.name;
        }
        // Czechia's box: 12.09–18.86 E, 48.55–51.06 N.
        EXPECT_TRUE(t.at.x > 12.0 && t.at.x < 19.0 && t.at.y > 48.5 && t.at.y < 51.1) << t.name;
        // emplace returns false for a key already present, so a source name listed twice fails
        // here instead of silently replacing the first.
        EXPECT_TRUE(names.emplace(t.source_name, t.name).second) << "twice: " << t.source_name;
    }
    // The two whose GeoNames name is the English exonym.
    EXPECT_EQ(names["Prague"], "Praha");
    // operator[] creates an empty text for a missing key, so a town that is absent fails the
    // comparison and does not throw.
    EXPECT_EQ(names["Pilsen"], "Plzeň");
    EXPECT_EQ(names["Karlovy Vary"], "Karlovy Vary");
}

TEST(CzechTownsGeoNames, OnlyTheAskedCountrysTownsOfTheAskedSize) {
    std::set<std::string> czech;
    for (const CzechTowns::Town& t : CzechTowns::read_geonames("CZ", 15000)) czech.insert(t.geonames_id);
    const std::vector<CzechTowns::Town> slovak = CzechTowns::read_geonames("SK", 15000);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(slovak.empty());
    for (const CzechTowns::Town& t : slovak) EXPECT_FALSE(czech.contains(t.geonames_id)) << t.source_name;
    EXPECT_TRUE(CzechTowns::read_geonames("CZ", 1e9).empty()) << "no town has a billion people";
}

TEST(CzechTownsRegionalCapitals, ARowIsReachedOnlyByAPlainCzechTerm) {
    CzechTowns table(
        TsvTable::parse("# seats\nBrno\tJihomoravský kraj\nKarlovy Vary\tKarlovarský kraj\n"
                        "Jihlava\tKraj Vysočina\n",
                        "capitals.tsv", 2, 2));
    EXPECT_TRUE(table.is_regional_capital("Brno", "CZ"));
    EXPECT_FALSE(table.is_regional_capital("Jihlava", "XX")) << "a namesake abroad is not the seat";
    EXPECT_FALSE(table.is_regional_capital("Jihlava (Česko)", "CZ")) << "only the plain name";
    EXPECT_FALSE(table.is_regional_capital("Praha", "CZ"));
    BuildReport report;
    // Only Brno was reached. The refused questions about Jihlava do not count as reaching its row,
    // so it is reported as well, after Karlovy Vary because the warnings follow the table's order.
    table.warn_unreached(report);
    ASSERT_EQ(report.warnings.size(), 2u);
    EXPECT_NE(report.warnings[0].find("\"Karlovy Vary\""), std::string::npos) << report.warnings[0];
    EXPECT_NE(report.warnings[1].find("\"Jihlava\""), std::string::npos) << report.warnings[1];
}

TEST(CzechTownsRegionalCapitals, ANameGivenTwiceIsAFaultOfItsLine) {
    try {
        CzechTowns(TsvTable::parse("Brno\ta\nZlín\tb\nBrno\tc\n", "capitals.tsv", 2, 2));
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("capitals.tsv: line 3"), std::string::npos) << e.what();
    }
}

TEST(CzechTownsJoin, AMapWithoutCzechiaGetsNoTownsAndReadsNoTable) {
    const MoCatalog iso_cs = MoCatalog::parse(make_mo({{"Czechia", "Česko"}}), "iso.mo");
    // The code CZ leads to "Czechia" in the ISO list and from there to "Česko" in the catalogue;
    // join needs that Czech name to look for the country on the map.
    const CountryNames countries(R"({"3166-1": [{"alpha_2": "CZ", "name": "Czechia", "numeric": "203"}]})",
                                 "iso.json", iso_cs, TsvTable::parse("", "c.tsv", 2, 2));
    MapData high;
    std::vector<TestPlace> places(1);
    places[0].name = "Hlavní Město";
    BuildReport report;
    CzechTowns towns;
    // The folder does not exist: reading the table would throw.
    towns.join(places, "no such folder", countries, high, MoCatalog{}, report);
    EXPECT_EQ(places.size(), 1u);
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(report.warnings[0].find("no country of code CZ"), std::string::npos) << report.warnings[0];

    ShapeRecord czechia;
    czechia.geometry.push_back({{{12, 48}, {19, 48}, {19, 51}, {12, 48}}, {12, 48, 19, 51}});
    // The key must equal the Czech name that the country list gives for CZ. Once it is present,
    // the same call gets past the early return and fails on the missing folder.
    high.polygons.set("Česko", czechia);
    EXPECT_THROW(towns.join(places, "no such folder", countries, high, MoCatalog{}, report), FileError)
        << "with Czechia on the map the table is required";
}

}  // namespace
