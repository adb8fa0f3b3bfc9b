/*
 * Checks the two rules that turn a source name of a lake or a river into its Czech form. Each rule
 * takes one name and gives either a Czech name, which may equal the source, or nullopt when the
 * name is to be left out. The tests are tables of such pairs run through expect_names, grouped by
 * outcome: translated, kept as it stands, left out. Many entries work as pairs across the groups,
 * so a change to a rule that mends one name can break its counterpart in another test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "WaterNames.h"

namespace {

// A name that is kept and a name that is left out are different results: {"Vänern", "Vänern"}
// expects the same text back, while a null czech expects no name at all.
struct Case {
    const char* source;
    const char* czech;  // nullptr: left out
};

// Takes the rule as a plain function pointer, so both rules share one loop. The source is printed
// with each failure, because the line number reported is the same for every entry.
void expect_names(std::optional<std::string> (*rule)(std::string_view), std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const std::optional<std::string> got = rule(c.source);
        // The null test has to come first, since a std::string must not be built from a null
        // pointer. In the other branch value_or shows the name that the rule gave where none was
        // expected.
        if (c.czech)
            EXPECT_EQ(got, std::optional<std::string>(c.czech)) << c.source;
        else
            EXPECT_EQ(got, std::nullopt) << c.source << " became \"" << got.value_or("") << "\"";
    }
}

TEST(CzechLakeName, PutsTheCzechGenericWordFirstBeforeAProperName) {
    // The generic word may stand at either end and is replaced by one Czech word in front. A
    // linking "de" goes with it, so "Lac de Kossou" becomes "jezero Kossou", but "Te" and "San"
    // belong to the proper name and stay. The kind of water decides the Czech word: Lake, Lac,
    // Lago and Lagoa give "jezero", while Reservoir, Represa, Embalse, Presa and Barragem give
    // "přehradní nádrž".
    expect_names(czech_lake_name, {
                                      {"Lake Nipigon", "jezero Nipigon"},
                                      {"Wollaston Lake", "jezero Wollaston"},
                                      {"Clinton-Colden Lake", "jezero Clinton-Colden"},
                                      {"Lake Te Anau", "jezero Te Anau"},
                                      {"Lac Upemba", "jezero Upemba"},
                                      {"Lac de Kossou", "jezero Kossou"},
                                      {"Lago de Izabal", "jezero Izabal"},
                                      {"Lago San Martín", "jezero San Martín"},
                                      {"Lagoa Feia", "jezero Feia"},
                                      {"Lake Manyara", "jezero Manyara"},
                                      {"Smallwood Reservoir", "přehradní nádrž Smallwood"},
                                      {"Réservoir de Caniapiscau", "přehradní nádrž Caniapiscau"},
                                      {"Represa de Sobradinho", "přehradní nádrž Sobradinho"},
                                      {"Embalse de Guri", "přehradní nádrž Guri"},
                                      {"Presa Vicente Guerrero", "přehradní nádrž Vicente Guerrero"},
                                      {"Barragem Itumbiara", "přehradní nádrž Itumbiara"},
                                      // The Russian name already says lake: no second generic word.
                                      {"Lake Topozero", "Topozero"},
                                      {"Umbozero Lake", "Umbozero"},
                                  });
}

TEST(CzechLakeName, LeavesANameWithoutAGenericWordAsItStands) {
    // These names come back unchanged instead of being left out, since nothing in them calls for
    // translation. "Lakeland" guards the word boundary: matching on the first letters alone would
    // cut it to "jezero land".
    expect_names(czech_lake_name, {
                                      {"Vänern", "Vänern"},
                                      {"Tonle Sap", "Tonle Sap"},
                                      {"Mar Chiquita", "Mar Chiquita"},
                                      {"Lough Neagh", "Lough Neagh"},
                                      {"Lakeland", "Lakeland"},  // a generic word only as a whole word
                                  });
}

TEST(CzechLakeName, LeavesOutWhatItCannotNameForSure) {
    // A known generic word is not enough; what is left beside it must also pass as a proper name.
    // "Wollaston Lake" is translated but "Cedar Lake" is not, and "Lago de Izabal" is but "Lago
    // Grande" is not. Generic words of other languages, such as Ozero, Hu or Baraji, lead to no
    // name instead of a translation. "Clinton-Colden Lake" shows that a hyphen inside a word does
    // no harm, whereas the dash between words in the Doirani entry does.
    expect_names(czech_lake_name, {
                                      // English or Romance common words: translated in an atlas, if at all.
                                      {"Cedar Lake", nullptr},
                                      {"Rainy Lake", nullptr},
                                      {"Great Bear Lake", nullptr},
                                      {"Lesser Slave Lake", nullptr},
                                      {"Upper Arrow Lake", nullptr},
                                      {"Lake of the Woods", nullptr},
                                      {"Elephant Butte Reservoir", nullptr},
                                      {"Lago Grande", nullptr},
                                      {"Lac la Martre", nullptr},
                                      {"Lac des Mille Lacs", nullptr},
                                      {"Presa del Infiernillo", nullptr},
                                      // English transcriptions that a Czech atlas writes otherwise.
                                      {"Iken Zhbolat Lake", nullptr},
                                      {"Lake Segozerskoye", nullptr},
                                      {"Novosibirsk Reservoir", nullptr},
                                      {"Ozero Keta", nullptr},
                                      {"Seletskoe ozero", nullptr},
                                      {"Hongze Hu", nullptr},
                                      {"Hulun Nuur", nullptr},
                                      {"Tengiz Köli", nullptr},
                                      {"Danjiangkou Shuiku", nullptr},
                                      {"Keban Baraji", nullptr},
                                      {"Limni Kerkinis", nullptr},
                                      // Parts of a larger lake, dams, several lakes under one name.
                                      {"Georgian Bay", nullptr},
                                      {"North Channel", nullptr},
                                      {"Tarbela Dam", nullptr},
                                      {"Chiputneticook Lakes", nullptr},
                                      {"Yalpug and Kugurlui", nullptr},
                                      {"Iliamna Lake Outlet", nullptr},
                                      // Abbreviations, brackets, code-like and capitals-only names.
                                      {"Lac St.-Jean", nullptr},
                                      {"Masinga Res.", nullptr},
                                      {"J. Strom Thurmond Lake", nullptr},
                                      {"Melvin (Lough)", nullptr},
                                      {"Doirani Lake - Doirani Community", nullptr},
                                      {"Kolimajärvi 52", nullptr},
                                      {"ZUERICH SEE", nullptr},
                                      {"IIJÄRVI", nullptr},
                                      // A generic word and nothing beside it.
                                      {"Lake", nullptr},
                                      {"Dam", nullptr},
                                  });
}

// The Czech words Severní, Jižní, Východní, Západní and Střední have the same form in all three
// genders, so they can be set before a river's name without knowing its gender.
TEST(CzechRiverName, TranslatesTheDirectionsWhoseCzechAdjectiveFitsEveryRiver) {
    // The direction is translated and the rest is kept: "South Platte" becomes "Jižní Platte". A
    // word for an arm wins over a direction, so "East Fork" gives nothing while "East Rapti" gives
    // a name. "North" alone stays, unlike "Lake" alone, which the lake rule leaves out. "Rio
    // Grande" also stays whole, though the same "Grande" makes the lake rule leave out "Lago
    // Grande".
    expect_names(czech_river_name, {
                                       {"North Saskatchewan", "Severní Saskatchewan"},
                                       {"South Platte", "Jižní Platte"},
                                       {"East Fork", nullptr},  // the fork is left out all the same
                                       {"West Dvina", "Západní Dvina"},
                                       {"East Rapti", "Východní Rapti"},
                                       {"Middle Loup", "Střední Loup"},
                                       {"Northampton", "Northampton"},  // a direction only as a whole word
                                       {"North", "North"},              // a name of one word is the name
                                       {"Orinoco", "Orinoco"},          // exonyms are the table's business
                                       {"Rio Grande", "Rio Grande"},
                                   });
}

TEST(CzechRiverName, LeavesOutArmsCanalsAndAdjectivesOfGender) {
    // Great, Little, Big and Upper would need a Czech adjective whose ending follows the gender of
    // the river, as in velký, velká, velké, and the source name does not tell the gender. Words
    // for arms and canals count in other languages too, such as Csatorna, Protoka and Bratul. The
    // entries with a full stop or a slash are left out even where no such word stands in them, as
    // in "St.-Maurice". "Iliamna Lake Outlet" is in the lake list as well, so neither rule may
    // name it.
    expect_names(czech_river_name, {
                                       {"Suez Canal", nullptr},
                                       {"Hindiyah Channel", nullptr},
                                       {"Ferenc Csatorna", nullptr},
                                       {"Bykovskaya Protoka", nullptr},
                                       {"Bratul Sulina", nullptr},
                                       {"Clark Fork", nullptr},
                                       {"Motueka Left Branch", nullptr},
                                       {"Iliamna Lake Outlet", nullptr},
                                       {"N. Fork Kuskokwim", nullptr},
                                       {"St.-Maurice", nullptr},
                                       {"Qotur/Ghotour Chai", nullptr},
                                       {"Great Ouse", nullptr},
                                       {"Little Missouri", nullptr},
                                       {"Big Sioux", nullptr},
                                       {"Upper Iowa", nullptr},
                                   });
}

}  // namespace
