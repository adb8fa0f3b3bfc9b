#include "CzechTowns.h"

#include <geonames.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>
#include <tuple>

#include "PlanarMath.h"
#include "mapdata/DataError.h"
#include "platform/Files.h"

namespace {

// Natural Earth's RANK_MAX classes, read off POP_MAX in ne_10m_populated_places: a class holds the
// populations above the bound before it up to and including its own. Class 0 is "unknown" (no
// people), and class 14 everything above ten million. All but 28 of the 7343 places fit; those are
// New Zealand towns whose population was revised while their class was not.
constexpr double kRankUpTo[] = {0,     200,    1000,   2000,   5000,      10000,     20000,
                                50000, 100000, 200000, 500000, 1'000'000, 5'000'000, 10'000'000};
constexpr int kTopRank = static_cast<int>(std::size(kRankUpTo));

// The layout of a libgeonames record: id, name, admin-1 code, admin-1 name, country code, country
// name, time zone, population, latitude, longitude.
constexpr const char* kRecordType = "(sssssssudd)";

struct CityFree {
    void operator()(GeonamesCity* city) const { geonames_city_free(city); }
};

}  // namespace

std::vector<CzechTowns::Town> CzechTowns::read_geonames(std::string_view alpha2, double min_population) {
    std::vector<Town> towns;
    const gint count = geonames_get_n_cities();
    for (gint i = 0; i < count; ++i) {
        std::unique_ptr<GeonamesCity, CityFree> city(geonames_get_city(i));
        if (!city) continue;
        // The library's type for a record is a GVariant; its getters give no id (our Czech catalogue's
        // key) and translate the name through gettext by the process's locale, so the fields are read
        // here.
        if (!g_variant_is_of_type(city.get(), G_VARIANT_TYPE(kRecordType)))
            throw DataError("libgeonames: record " + std::to_string(i) + " is of type " +
                            g_variant_get_type_string(city.get()) + ", not " + kRecordType);
        const gchar *id = nullptr, *name = nullptr, *admin_code = nullptr, *admin = nullptr, *code = nullptr,
                    *country = nullptr, *zone = nullptr;
        guint32 population = 0;
        gdouble lat = 0, lon = 0;
        g_variant_get(city.get(), "(&s&s&s&s&s&s&sudd)", &id, &name, &admin_code, &admin, &code, &country,
                      &zone, &population, &lat, &lon);
        if (std::string_view(code) != alpha2 || population < min_population) continue;
        Town town;
        town.geonames_id = id;
        town.source_name = name;
        town.at = {round4(lon), round4(lat)};
        town.population = population;
        towns.push_back(std::move(town));
    }
    std::stable_sort(towns.begin(), towns.end(), [](const Town& a, const Town& b) {
        return std::tuple{a.population, b.geonames_id} > std::tuple{b.population, a.geonames_id};
    });
    return towns;
}

int CzechTowns::rank_of(double population) {
    int rank = 0;
    while (rank < kTopRank && population > kRankUpTo[rank]) ++rank;
    return rank;
}

void CzechTowns::name_towns(std::vector<Town>& towns, const MoCatalog& czech) {
    for (Town& town : towns) {
        const std::string* cs = czech.find(town.geonames_id);
        town.name = cs ? *cs : town.source_name;
        town.rank = rank_of(town.population);
    }
}

bool CzechTowns::is_same_town(std::string_view name, std::string_view geonames_id, Point at,
                              const Town& town) {
    // An id alone is not trusted from afar: Natural Earth's ids are not always GeoNames' (its Praha
    // carries another one), and a wrong one must not take a town off the map.
    if (name != town.name && geonames_id != town.geonames_id) return false;
    return std::hypot(at.x - town.at.x, at.y - town.at.y) <= kSameTownGap;
}

CzechTowns::CzechTowns(const TsvTable& regional_capitals) {
    std::set<std::string> seen;
    for (const TsvTable::Row& row : regional_capitals.rows) {
        if (!seen.insert(row.fields.at(0)).second)
            throw DataError(regional_capitals.where(row, "\"" + row.fields[0] + "\" is given twice"));
        capitals_.push_back({row.fields[0], false});
    }
}

std::vector<CzechTowns::Town> CzechTowns::load(const std::filesystem::path& data,
                                               const CountryNames& countries, const MapData& high,
                                               const MoCatalog& czech, BuildReport& report) {
    const std::optional<std::string> czechia = countries.name_for_alpha2(kAlpha2);
    if (!czechia || !high.polygons.contains(*czechia)) {
        report.warn("Czech towns: the map has no country of code " + std::string(kAlpha2) + "; left out");
        return {};
    }
    const std::filesystem::path table = data / kTableFile;
    *this = CzechTowns(TsvTable::parse(read_file(table), table.string(), 2, 2));
    std::vector<Town> towns = read_geonames(kAlpha2, kMinPopulation);
    if (towns.empty())
        report.warn("libgeonames: no town of " + *czechia + " with " + std::to_string(int(kMinPopulation)) +
                    " people or more");
    name_towns(towns, czech);
    return towns;
}

bool CzechTowns::is_regional_capital(std::string_view term, std::string_view alpha2) {
    if (alpha2 != kAlpha2) return false;
    for (Capital& c : capitals_) {
        if (c.name != term) continue;
        c.reached = true;
        return true;
    }
    return false;
}

void CzechTowns::warn_unreached(BuildReport& report) const {
    for (const Capital& c : capitals_)
        if (!c.reached)
            report.warn(std::string(kTableFile) + ": \"" + c.name +
                        "\" is no plain-named Czech place; not on the Medium level");
}
