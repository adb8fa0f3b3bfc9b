#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "BuildReport.h"
#include "CountryNames.h"
#include "MoCatalog.h"
#include "TsvTable.h"
#include "geometry/Point.h"
#include "mapdata/MapData.h"

// The Czech towns that Natural Earth lacks (it has a dozen; a Czech learner is asked for Kladno, Most
// and Karlovy Vary too), from the GeoNames data built into Debian's libgeonames, and the regional
// capitals that the Medium level shows beside the national ones.
//
// Every town of kMinPopulation people or more joins the 1:10m places before their namesakes are told
// apart, so it goes through the same rules as a Natural Earth place. A town Natural Earth already
// has stays that one place: the same GeoNames id, or the same Czech name, within kSameTownGap.
class CzechTowns {
 public:
    static constexpr std::string_view kAlpha2 = "CZ";
    static constexpr double kMinPopulation = 15000;
    // Degrees. Natural Earth's point and GeoNames' point of one town lie a few kilometres apart (Praha:
    // 0.05°); the next town of the same name is much farther. The builder drops a second listing of a
    // name closer than this too, so a town this close is one whichever rule sees it.
    static constexpr double kSameTownGap = 0.25;
    // Natural Earth's SCALERANK for places it shows at no scale: a town only GeoNames knows.
    static constexpr int kUnshownScalerank = 10;
    // Our table of the regional capitals, in the data folder: Czech name <tab> region(s).
    static constexpr std::string_view kTableFile = "czech_regional_capitals.tsv";

    struct Town {
        std::string geonames_id;
        std::string source_name;  // GeoNames' own name: a Czech place's local name, or an exonym
        std::string name;         // Czech
        Point at;
        double population = 0;
        int rank = 0;  // on the scale of Natural Earth's RANK_MAX
    };

    // The towns of a country with at least `min_population` people, from the data libgeonames holds,
    // most populous first; `name` and `rank` are left empty. Read from the records themselves, not
    // through the library's getters, which translate the name by the locale of the process.
    // Throws DataError when the records are not laid out as this reader knows them.
    static std::vector<Town> read_geonames(std::string_view alpha2, double min_population);

    // The class of Natural Earth's RANK_MAX that a population falls in.
    static int rank_of(double population);

    // Gives each town its Czech name (the Czech GeoNames catalogue by id, else GeoNames' own name,
    // which for a Czech place is the local one) and its rank.
    static void name_towns(std::vector<Town>& towns, const MoCatalog& czech);

    // Whether a place (a Natural Earth one, by its Czech name, GeoNames id and point) is the town.
    static bool is_same_town(std::string_view name, std::string_view geonames_id, Point at, const Town& town);

    // Appends to `places` each town that is none of them already; returns how many were. `Place` is
    // the builder's place record (source_name, name, alpha2, geonames_id, at, rank, scalerank,
    // population, capital).
    template <class Place>
    static std::size_t merge(std::vector<Place>& places, const std::vector<Town>& towns);

    CzechTowns() = default;
    // Rows: [Czech name, region]. Throws DataError naming the file and line of a name given twice.
    explicit CzechTowns(const TsvTable& regional_capitals);

    // When the map has Czechia: reads the regional capitals' table from `data` and merges the named
    // towns into `places`. Without Czechia (a made-up world) it leaves both alone and says so.
    template <class Place>
    void join(std::vector<Place>& places, const std::filesystem::path& data, const CountryNames& countries,
              const MapData& high, const MoCatalog& czech, BuildReport& report);

    // Whether the term (the finished name of a place of that country) is a row of the table; the rows
    // it answers are remembered for warn_unreached.
    bool is_regional_capital(std::string_view term, std::string_view alpha2);
    // A warning for each row that no plain-named Czech place answered.
    void warn_unreached(BuildReport& report) const;

 private:
    // The towns to merge, named and ranked; none when the map lacks Czechia.
    std::vector<Town> load(const std::filesystem::path& data, const CountryNames& countries,
                           const MapData& high, const MoCatalog& czech, BuildReport& report);

    struct Capital {
        std::string name;
        bool reached = false;
    };
    std::vector<Capital> capitals_;
};

template <class Place>
std::size_t CzechTowns::merge(std::vector<Place>& places, const std::vector<Town>& towns) {
    // Towns are matched against the places that were there before: two GeoNames towns are never one.
    const std::size_t known = places.size();
    std::size_t merged = 0;
    for (const Town& town : towns) {
        bool same = false;
        for (std::size_t i = 0; i < known && !same; ++i)
            same = is_same_town(places[i].name, places[i].geonames_id, places[i].at, town);
        if (same) {
            ++merged;
            continue;
        }
        Place p;
        p.source_name = town.source_name;
        p.name = town.name;
        p.alpha2 = std::string(kAlpha2);
        p.geonames_id = town.geonames_id;
        p.at = town.at;
        p.rank = town.rank;
        p.scalerank = kUnshownScalerank;
        p.population = town.population;
        p.capital = false;
        places.push_back(std::move(p));
    }
    return merged;
}

template <class Place>
void CzechTowns::join(std::vector<Place>& places, const std::filesystem::path& data,
                      const CountryNames& countries, const MapData& high, const MoCatalog& czech,
                      BuildReport& report) {
    merge(places, load(data, countries, high, czech, report));
}
