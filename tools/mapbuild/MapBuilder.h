#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BuildReport.h"
#include "BuiltMaps.h"
#include "CountryLocator.h"
#include "CountryNames.h"
#include "CzechTowns.h"
#include "ExonymTable.h"
#include "GeoJson.h"
#include "MapSources.h"
#include "MoCatalog.h"
#include "PhysicalFeatures.h"
#include "RiverCourses.h"
#include "ShapeTerm.h"

// Makes the three detail levels, the catalogue and the sample sets from the sources.
//
// High: 1:10m countries; every named river (main file and European supplement) and lake; every
// populated place, and the Czech towns of GeoNames that Natural Earth lacks. Medium: 1:50m countries;
// High's rivers and lakes; the 1:50m places, every capital and the Czech regional capitals. Low:
// 1:110m countries, rivers and lakes; the 1:110m places and every capital.
// Names are made once, at High; a coarser level takes each term's name from High (countries by their
// code, places by matching the 1:10m place, rivers and lakes by name and position), so a term has one
// name at every level and a coarser level never holds a name High lacks.
class MapBuilder {
 public:
    explicit MapBuilder(MapSources sources);

    // Throws FileError or DataError naming the source that failed.
    BuiltMaps build();
    const BuildReport& report() const { return report_; }

 private:
    std::vector<ShapeTerm> country_units(const std::string& file);
    void build_countries(BuiltMaps& maps);
    void build_regions(BuiltMaps& maps);
    std::vector<ShapeTerm> water_pieces(const std::vector<std::string>& files, bool lakes, ExonymTable& table,
                                        std::size_t supplements_from);
    void build_water(BuiltMaps& maps, bool lakes);
    void build_cities(BuiltMaps& maps);
    void build_catalog(BuiltMaps& maps);
    void build_learning_sets(BuiltMaps& maps);
    std::vector<GeoFeature> read_naturalearth(const std::string& file) const;

    MapSources sources_;
    BuildReport report_;
    std::optional<CountryNames> country_names_;
    MoCatalog geonames_;
    ExonymTable river_names_, lake_names_, city_names_;
    RiverCourses river_courses_;
    CountryLocator locator_;
    CzechTowns czech_towns_;
    PhysicalFeatures physical_;
};
