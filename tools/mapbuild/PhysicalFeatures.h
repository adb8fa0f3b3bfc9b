#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "BuildReport.h"
#include "ExonymTable.h"
#include "GeoJson.h"
#include "PolygonOps.h"
#include "ShapeTerm.h"
#include "TsvTable.h"
#include "mapdata/MapData.h"

// The land of one level: its country rings, each with its box so that a feature meets only the rings
// near it. The polygon operations read overlapping rings as one area, so the rings are the land as they
// are: uniting all of them first takes Clipper minutes (joining the borders of thousands of rings),
// cutting one feature by the few rings near it a moment.
class Land {
 public:
    Land() = default;
    // Every ring of every term of the table (the level's countries), each thinned by `tolerance` degrees
    // and moved `inset` degrees inward (and by the tolerance, so that no point comes nearer the outline
    // drawn than `inset`).
    explicit Land(const ShapeTable& countries, double tolerance = 0, double inset = 0);

    // The rings whose box meets the box of one of `rings`: a feature that the antimeridian cuts in two
    // meets the land at both edges of the map, not all the land between.
    polygon_ops::Rings near(const polygon_ops::Rings& rings) const;

 private:
    polygon_ops::Rings rings_;
    std::vector<Box> boxes_;
};

// Physical regions (mountain ranges and highlands, lowlands and basins, deserts, islands, peninsulas) and
// seas (seas, gulfs, straits) from Natural Earth's geography polygons, each under the Czech name our
// tables give it. Natural Earth names them in English or locally, in capitals or abbreviated ("Tatra
// Mts.", "CARPATHIAN MOUNTAINS"): a feature without a row in our table never reaches the map.
//
// A physical region is a "polygons" term of the High level only, put before every country. It is cut to
// the land of the countries, each country part moved kInset inward, so the countries drawn over it hide
// its fill and its antialiased outline everywhere, along inland borders too (where two countries'
// antialiased edges meet, what lies under them shows a little): the base map looks as it did, and only
// a mode that highlights the term shows it, with a narrow gap along each border it crosses. Features
// that share a Czech name make one term (an island group in several polygons).
//
// A sea is a "blue_polygons" term of High and Medium, cut to the sea of its level (the level's countries
// taken away), so that no sea is drawn over land. It first grows by kSeaOverlap into its neighbours:
// seas that only met would show their meeting as a line of the ocean's colour, their antialiased edges
// each covering part of a pixel, and each outline thinned to the pixel its own way. Both levels take the
// features of the 1:10m file: the 1:50m one holds the very same outlines, but only of the larger seas, and
// Medium would show the smaller ones within them (the Alboran, Ligurian and Cretan seas, the Kattegat) as
// holes in the water colour.
class PhysicalFeatures {
 public:
    // Degrees. The term creator shows the High level from 60 pixels a degree on (the quiz from 120), where
    // 0.04° is 2.4 pixels: room for the region's antialiased outline (a pixel) and for the part of a pixel
    // by which drawing thins each outline, the region's outward and the coast's inward. 0.02° (1.2
    // pixels there) let outlines show along coasts at 60 pixels a degree; 0.03° left single pixels.
    // Narrower land (a small island, a thin cape) shrinks away, and the term keeps what is left.
    static constexpr double kInset = 0.04;
    // Degrees: the High seas and regions follow the coasts thinned by this much, 0.6 pixel at the
    // closest zoom, rather than every point of the source's coasts.
    static constexpr double kHighTolerance = 0.002;
    // Degrees: a physical region shows only as a highlight, whose outline may be coarser (1.2 pixels
    // where the quiz shows High, 3 at the closest zoom); its points are most of a layer file's bytes,
    // which the game reads all at once.
    static constexpr double kRegionTolerance = 0.01;

    // Degrees, for High and Medium: more than a pixel where each level is first shown (60 and 10 pixels
    // a degree), and enough to reach the coast in the bays where the marine outlines stop short of the
    // countries' coasts. At the closest zoom a neighbour's highlight reaches 15 pixels into the sea,
    // which is no answer anyone gives there.
    static constexpr double kSeaOverlap[2] = {0.05, 0.15};

    static constexpr std::string_view kRegionTable = "physical_names.tsv";
    static constexpr std::string_view kSeaTable = "sea_names.tsv";
    static constexpr std::string_view kRegionSource = "ne_10m_geography_regions_polys.json";
    static constexpr std::string_view kSeaSource = "ne_10m_geography_marine_polys.json";

    PhysicalFeatures() = default;
    // Rows of both tables: Natural Earth's name <tab> Czech name [<tab> west south east north], as
    // ExonymTable reads them. Throws DataError naming the file and line of a malformed row.
    PhysicalFeatures(const TsvTable& region_names, const TsvTable& sea_names);

    // Takes the land of both levels from their "polygons" tables, which must hold the countries alone:
    // a region within a country would add no land, but its borders would cut the physical regions.
    void take_land(const MapData& high, const MapData& medium);

    // Puts the named regions of `features` before every term of the High level's "polygons". A region
    // whose name the table already holds (a country: an island that is also a state; a country's region)
    // is left out, and so is one of which nothing is left inland; `report` says so.
    void add_regions(MapData& high, const std::vector<GeoFeature>& features, BuildReport& report);

    // Appends the named seas of `features` to the "blue_polygons" of both levels. A name the High table
    // already holds (a lake) is left out, and so is a sea of which nothing is left off the land at High;
    // `report` says so.
    // Medium's seas are thinned by `medium_tolerance` first, as its coasts are.
    void add_seas(MapData& high, MapData& medium, const std::vector<GeoFeature>& features,
                  double medium_tolerance, BuildReport& report);

    // The rows that named a term, and a warning for each row that named none.
    void report_tables(BuildReport& report) const;

 private:
    ExonymTable region_names_, sea_names_;
    Land high_land_, medium_land_, high_inland_;
};

// `terms` before every term of `table`, in their order, marked covered: the caller has cut them inside
// the terms that follow. The table's own terms keep their place. A term whose name the table holds
// already is left out: the table's record stays, where it is, as it was.
void put_in_front(ShapeTable& table, const std::vector<ShapeTerm>& terms);
