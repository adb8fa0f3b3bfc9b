#include "MapBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "AdminRegions.h"
#include "Antimeridian.h"
#include "PlanarMath.h"
#include "TermAssembly.h"
#include "TopoJson.h"
#include "Transcription.h"
#include "TsvTable.h"
#include "WaterNames.h"
#include "mapdata/DataError.h"
#include "mapdata/Utf8.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLow = 0, kMedium = 1, kHigh = 2;

// Pieces of one river or lake closer than this (degrees, box to box) are one term.
constexpr double kRiverJoinGap = 0.6;
constexpr double kLakeJoinGap = 0.2;
// A coarse feature farther than this from every High term of its name is not the same feature.
constexpr double kCoarseMatchGap = 3.0;
// One pixel at scale 103.3, the largest of the zoom ladder (7 * 1.4^k) at which the quiz still shows
// the Medium level (it switches to High from 120 on); half a pixel at 52.7, where the term creator
// leaves Medium.
constexpr double kMediumTolerance = 1 / 103.3;
// A place keeps its name plain beside namesakes when its rank (population class: each step about
// doubles the people) is this far above all of theirs: Los Angeles beside the Chilean town.
constexpr int kClearlyAboveRank = 2;

// Whitespace runs (the 1:110m names hold line breaks) become one space; the 1:110m abbreviation
// "L. Erie" becomes "Lake Erie", as the other scales write it. A name is an answer the player types:
// the curly and modifier apostrophes of the sources (the Chinese "Š’-ťia-čuang", the Russian soft
// sign) become the straight one a keyboard gives, and the Turkish dotted capital İ, which lower-cases
// to two characters so that a typed "izmir" would never match, becomes I.
std::string tidy_name(std::string_view raw) {
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < raw.size();) {
        const std::size_t from = i;
        const char32_t c = decode_utf8(raw, i);
        if (c == kInvalidUtf8) {  // kept as it is: the table checks report such names
            out += raw[i++];
            space = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        if (c == U'\u2019' || c == U'\u2018' || c == U'\u02BC' || c == U'\u02BB' || c == U'`' ||
            c == U'\u00B4')
            out += '\'';
        else if (c == U'\u0130')
            out += 'I';
        else
            out.append(raw.substr(from, i - from));
    }
    if (out.starts_with("L. ")) out = "Lake " + out.substr(3);
    return out;
}

// The outer ring of one polygon laid flat (two rings when it crosses the antimeridian) and rounded;
// holes are not kept (the map draws later terms over earlier ones instead). Rings that lie on the pole
// line are skipped, so a polygon whose first ring is such a sliver keeps the ring after it.
std::vector<Polygon> outer_rings(const std::vector<Polygon>& rings) {
    for (const Polygon& ring : rings) {
        std::vector<Polygon> flat = flatten_ring(ring);
        if (flat.empty()) continue;
        std::vector<Polygon> out;
        for (const Polygon& piece : flat) {
            Polygon r = rounded(piece);
            if (is_usable_ring(r)) out.push_back(std::move(r));
        }
        return out;
    }
    return {};
}

std::size_t count_characters(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (decode_utf8(s, i) == kInvalidUtf8) return SIZE_MAX;
        ++n;
    }
    return n;
}

TsvTable read_table(const fs::path& file, std::size_t min_fields, std::size_t max_fields) {
    return TsvTable::parse(read_file(file), file.string(), min_fields, max_fields);
}

}  // namespace

MapBuilder::MapBuilder(MapSources sources) : sources_(std::move(sources)) {}

std::vector<GeoFeature> MapBuilder::read_naturalearth(const std::string& file) const {
    fs::path path = sources_.naturalearth / file;
    return read_geojson(read_file(path), path.string());
}

BuiltMaps MapBuilder::build() {
    MoCatalog iso_cs = MoCatalog::parse(read_file(sources_.iso_mo), sources_.iso_mo.string());
    country_names_.emplace(read_file(sources_.iso_json), sources_.iso_json.string(), iso_cs,
                           read_table(sources_.data / "country_names.tsv", 2, 2));
    geonames_ = MoCatalog::parse(read_file(sources_.geonames_mo), sources_.geonames_mo.string());
    river_names_ = ExonymTable(read_table(sources_.data / "river_names.tsv", 2, 3));
    river_courses_ = RiverCourses(read_table(sources_.data / "river_courses.tsv", 4, 5));
    lake_names_ = ExonymTable(read_table(sources_.data / "lake_names.tsv", 2, 3));
    city_names_ = ExonymTable(read_table(sources_.data / "city_names.tsv", 2, 3));

    BuiltMaps maps;
    build_countries(maps);
    // The land is the countries; the physical regions go in front of them and of their regions, the seas
    // after the lakes.
    physical_ = PhysicalFeatures(read_table(sources_.data / PhysicalFeatures::kRegionTable, 2, 3),
                                 read_table(sources_.data / PhysicalFeatures::kSeaTable, 2, 3));
    physical_.take_land(maps.levels[kHigh], maps.levels[kMedium]);
    build_regions(maps);
    physical_.add_regions(maps.levels[kHigh], read_naturalearth(std::string(PhysicalFeatures::kRegionSource)),
                          report_);
    build_water(maps, /*lakes=*/false);
    build_water(maps, /*lakes=*/true);
    physical_.add_seas(maps.levels[kHigh], maps.levels[kMedium],
                       read_naturalearth(std::string(PhysicalFeatures::kSeaSource)), kMediumTolerance,
                       report_);
    build_cities(maps);
    build_catalog(maps);
    build_learning_sets(maps);

    report_.table_names.emplace_back("country_names.tsv", country_names_->table_names());
    report_.table_names.emplace_back("river_names.tsv", river_names_.used());
    report_.table_names.emplace_back("lake_names.tsv", lake_names_.used());
    report_.table_names.emplace_back("city_names.tsv", city_names_.used());
    physical_.report_tables(report_);
    for (const RiverCourses::Row& row : river_courses_.rows())
        if (!row.used)
            report_.warn("river_courses.tsv: \"" + row.source + "\" → \"" + row.czech + "\" reached no line");
    for (const auto& [file, table] :
         {std::pair{"river_names.tsv", &river_names_}, std::pair{"lake_names.tsv", &lake_names_},
          std::pair{"city_names.tsv", &city_names_}}) {
        for (const std::string& source : table->unused())
            report_.warn(std::string(file) + ": \"" + source + "\" matched no feature");
    }
    return maps;
}

// ---- countries ----

std::vector<ShapeTerm> MapBuilder::country_units(const std::string& file) {
    fs::path path = sources_.world_atlas / file;
    std::vector<TopoFeature> units = read_topojson(read_file(path), path.string(), "countries");
    std::vector<ShapeTerm> terms;
    std::unordered_map<std::string, std::size_t> index;
    for (const TopoFeature& unit : units) {
        std::optional<std::string> name = country_names_->name_for(unit);
        if (!name) continue;
        auto [it, fresh] = index.try_emplace(*name, terms.size());
        if (fresh) {
            terms.emplace_back();
            terms.back().name = terms.back().base = *name;
        }
        ShapeTerm& term = terms[it->second];
        for (const std::vector<Polygon>& polygon : unit.polygons) {
            for (Polygon& ring : outer_rings(polygon)) {
                term.box.add(bounds(ring));
                term.parts.push_back(std::move(ring));
            }
        }
    }
    std::erase_if(terms, [](const ShapeTerm& t) { return t.parts.empty(); });
    return terms;
}

void MapBuilder::build_countries(BuiltMaps& maps) {
    std::vector<ShapeTerm> high = country_units("countries-10m.json");
    std::vector<ShapeTerm> medium = country_units("countries-50m.json");
    std::vector<ShapeTerm> low = country_units("countries-110m.json");
    // The 1:10m quantisation leaves the smallest state (Vatican) a ring of two points; such a unit
    // takes its 1:50m outline, so that High holds every country a coarser level has.
    for (const ShapeTerm& t : medium) {
        if (std::none_of(high.begin(), high.end(), [&](const ShapeTerm& h) { return h.name == t.name; })) {
            report_.warn("countries-10m.json: \"" + t.name + "\" has no usable outline; took the 1:50m one");
            high.push_back(t);
        }
    }
    sort_by_decreasing(high, shape_area);
    std::unordered_map<std::string, std::size_t> order;
    for (const ShapeTerm& t : high) {
        order.emplace(t.name, order.size());
        for (const Polygon& ring : t.parts) locator_.add(t.name, ring);
        maps.levels[kHigh].polygons.set(t.name, record_of(t.parts));
    }
    for (auto [level, terms, file] : {std::tuple{kMedium, &medium, "countries-50m.json"},
                                      std::tuple{kLow, &low, "countries-110m.json"}}) {
        std::erase_if(*terms, [&, file = file](const ShapeTerm& t) {
            if (order.contains(t.name)) return false;
            report_.warn(std::string(file) + ": \"" + t.name + "\" is not in the 1:10m outlines; left out");
            return true;
        });
        std::stable_sort(terms->begin(), terms->end(), [&](const ShapeTerm& a, const ShapeTerm& b) {
            return order[a.name] < order[b.name];
        });
        for (const ShapeTerm& t : *terms) maps.levels[level].polygons.set(t.name, record_of(t.parts));
    }
    std::set<std::string> unnamed(country_names_->unnamed().begin(), country_names_->unnamed().end());
    for (const std::string& u : unnamed)
        report_.warn("country outlines: no Czech name for " + u + "; left out");
}

// ---- first-level regions ----

void MapBuilder::build_regions(BuiltMaps& maps) {
    // Medium thins them as it thins rivers, then cuts them to its own country outlines.
    AdminRegions::add(sources_, *country_names_, maps.levels[kHigh], maps.levels[kMedium], kMediumTolerance,
                      report_);
}

// ---- rivers and lakes ----

std::vector<ShapeTerm> MapBuilder::water_pieces(const std::vector<std::string>& files, bool lakes,
                                                ExonymTable& table, std::size_t supplements_from) {
    std::vector<ShapeTerm> pieces;
    std::size_t main_count = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (f == supplements_from) main_count = pieces.size();
        for (const GeoFeature& feature : read_naturalearth(files[f])) {
            std::string name = tidy_name(feature.text_of("name"));
            // An unnamed line is kept only where the course table names it (the Tisa's upper course).
            if (name.empty() && lakes) continue;
            ShapeTerm piece;
            if (lakes) {
                for (const std::vector<Polygon>& polygon : feature.polygons)
                    for (Polygon& ring : outer_rings(polygon)) piece.parts.push_back(std::move(ring));
            } else {
                for (const Polygon& line : feature.lines) {
                    for (const Polygon& stretch : flatten_line(line)) {
                        Polygon l = rounded(stretch);
                        if (l.size() >= 2) piece.parts.push_back(std::move(l));
                    }
                }
            }
            if (!lakes) {
                // Stretches of rivers that the source joined under one name take their own names.
                for (ShapeTerm& stretch :
                     river_courses_.cut(name.empty() ? RiverCourses::kUnnamed : name, piece.parts))
                    pieces.push_back(std::move(stretch));
            }
            if (piece.parts.empty() || name.empty()) continue;
            piece.box = bounds(piece.parts);
            std::optional<ExonymTable::Result> czech = table.lookup(name, piece.box.centre());
            if (czech && czech->drop) continue;
            // Where the table is silent, the name a Czech atlas would print, or none.
            const std::optional<std::string> ruled = czech   ? std::nullopt
                                                     : lakes ? czech_lake_name(name)
                                                             : czech_river_name(name);
            if (!czech && !ruled) continue;
            piece.base = czech ? czech->name : *ruled;
            if (lakes && f >= supplements_from) {
                // The European supplement repeats some lakes of the main file; keep the main outline.
                bool repeat = false;
                for (std::size_t i = 0; i < main_count && !repeat; ++i)
                    repeat = pieces[i].base == piece.base && pieces[i].box.gap(piece.box) == 0;
                if (repeat) continue;
            }
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

void MapBuilder::build_water(BuiltMaps& maps, bool lakes) {
    ExonymTable& table = lakes ? lake_names_ : river_names_;
    std::vector<std::string> high_files =
        lakes ? std::vector<std::string>{"ne_10m_lakes.json", "ne_10m_lakes_europe.json"}
              : std::vector<std::string>{"ne_10m_rivers_lake_centerlines.json", "ne_10m_rivers_europe.json"};
    std::string low_file = lakes ? "ne_110m_lakes.json" : "ne_110m_rivers_lake_centerlines.json";
    const char* layer = lakes ? "lakes" : "rivers";

    std::vector<std::string> notes;
    std::vector<ShapeTerm> high = assemble_terms(water_pieces(high_files, lakes, table, 1),
                                                 lakes ? kLakeJoinGap : kRiverJoinGap, locator_, notes);
    for (const std::string& n : notes) report_.warn(std::string(layer) + ": " + n);
    sort_by_decreasing(high, lakes ? shape_area : shape_length);
    std::set<std::string> taken;
    for (ShapeTerm& t : high) {
        std::string name = unique_name(t.name, taken);
        if (name != t.name)
            report_.warn(std::string(layer) + ": \"" + t.name + "\" taken twice; one is now \"" + name +
                         "\"");
        t.name = name;
    }

    ShapeTable& high_table = lakes ? maps.levels[kHigh].blue_polygons : maps.levels[kHigh].lines;
    for (const ShapeTerm& t : high) high_table.set(t.name, record_of(t.parts));
    // Medium holds the same terms thinned to what it can show: it is drawn below the scale at which
    // the quiz turns to High, so a point that strays at most a pixel there from the thinned line is
    // hardly seen, and drawing a whole continent's rivers at full detail would cost every
    // frame (and every save of a new river) several times over.
    ShapeTable& medium_table = lakes ? maps.levels[kMedium].blue_polygons : maps.levels[kMedium].lines;
    for (const ShapeTerm& t : high) {
        std::vector<Polygon> parts;
        for (const Polygon& part : t.parts) {
            Polygon thin = simplified(part, kMediumTolerance);
            // A lake too small to keep its ring when thinned keeps its outline as it is.
            parts.push_back(lakes && !is_usable_ring(thin) ? part : std::move(thin));
        }
        medium_table.set(t.name, record_of(parts));
    }

    // Low: each coarse feature shows the High term of its name that lies nearest.
    std::vector<std::vector<Polygon>> low_parts(high.size());
    for (const ShapeTerm& piece : water_pieces({low_file}, lakes, table, 1)) {
        std::size_t best = high.size();
        double best_gap = kCoarseMatchGap;
        for (std::size_t i = 0; i < high.size(); ++i) {
            if (high[i].base != piece.base) continue;
            double gap = high[i].box.gap(piece.box);
            if (gap <= best_gap) {
                best_gap = gap;
                best = i;
            }
        }
        if (best == high.size()) {
            report_.warn(low_file + ": \"" + piece.base + "\" has no counterpart in the 1:10m " + layer +
                         "; left out");
            continue;
        }
        low_parts[best].insert(low_parts[best].end(), piece.parts.begin(), piece.parts.end());
    }
    ShapeTable& low_table = lakes ? maps.levels[kLow].blue_polygons : maps.levels[kLow].lines;
    for (std::size_t i = 0; i < high.size(); ++i)
        if (!low_parts[i].empty()) low_table.set(high[i].name, record_of(low_parts[i]));
}

// ---- cities ----

namespace {

struct Place {
    std::string source_name;  // Natural Earth's NAME
    std::string russian;      // Natural Earth's NAME_RU, in Cyrillic
    std::string name;         // Czech base name, then the term name
    std::string alpha2, wikidata;
    std::string geonames_id;  // empty when the place has none
    Point at;
    int rank = 0;
    int scalerank = 0;      // Natural Earth's importance for display: 0 the most important
    double population = 0;  // POP_MAX, 0 when unknown
    bool capital = false;
};

std::vector<Place> read_places(const std::vector<GeoFeature>& features) {
    // National capitals. One place per country is marked "Admin-0 capital" with ADM0CAP 1; where a
    // country has no such mark (Juba), its "Admin-0 capital" counts. Former or unofficial seats
    // (Rangoon, Johannesburg) carry the class but not the mark.
    std::set<std::string> marked_countries;
    for (const GeoFeature& f : features)
        if (f.number_of("ADM0CAP", 0) == 1) marked_countries.insert(f.text_of("ADM0NAME"));
    std::vector<Place> places;
    for (const GeoFeature& f : features) {
        if (!f.point) continue;
        Place p;
        p.source_name = tidy_name(f.text_of("NAME"));
        if (p.source_name.empty()) continue;
        p.russian = f.text_of("NAME_RU");
        p.alpha2 = f.text_of("ISO_A2");
        p.wikidata = f.text_of("wikidataid");
        p.at = {round4(f.point->x), round4(f.point->y)};
        p.rank = static_cast<int>(f.number_of("RANK_MAX", 0));
        p.scalerank = static_cast<int>(f.number_of("SCALERANK", 10));
        p.population = f.number_of("POP_MAX", 0);
        bool national = f.text_of("FEATURECLA") == "Admin-0 capital";
        p.capital =
            national && (f.number_of("ADM0CAP", 0) == 1 || !marked_countries.contains(f.text_of("ADM0NAME")));
        // GeoNames ids come as floats; the catalogue is keyed by the whole number.
        double geonames_id = f.number_of("GEONAMEID", -1);
        if (geonames_id > 0) p.geonames_id = std::to_string(static_cast<long long>(geonames_id));
        places.push_back(std::move(p));
    }
    return places;
}

// The 1:10m place that a coarser set's place is: same name close by, else same Wikidata item close by.
std::optional<std::size_t> find_place(const std::vector<Place>& high, const Place& p) {
    std::optional<std::size_t> best;
    double best_d = 0.1;
    for (int pass = 0; pass < 2 && !best; ++pass) {
        for (std::size_t i = 0; i < high.size(); ++i) {
            bool same = pass == 0 ? high[i].source_name == p.source_name
                                  : !p.wikidata.empty() && high[i].wikidata == p.wikidata;
            if (!same) continue;
            double d = std::hypot(high[i].at.x - p.at.x, high[i].at.y - p.at.y);
            if (d <= best_d) {
                best_d = d;
                best = i;
            }
        }
        best_d = 1.0;
    }
    return best;
}

}  // namespace

void MapBuilder::build_cities(BuiltMaps& maps) {
    std::vector<Place> high = read_places(read_naturalearth("ne_10m_populated_places.json"));

    // One capital per country, the one a Czech atlas shows.
    std::map<std::string, std::string> capital_of;
    const TsvTable capitals = read_table(sources_.data / "capitals.tsv", 2, 2);
    for (const TsvTable::Row& row : capitals.rows) capital_of[row.fields[0]] = row.fields[1];
    std::map<std::string, std::vector<std::size_t>> capitals_in;
    for (std::size_t i = 0; i < high.size(); ++i) {
        const std::optional<std::string> country = country_names_->name_for_alpha2(high[i].alpha2);
        if (!country) continue;
        if (const auto row = capital_of.find(*country); row != capital_of.end())
            high[i].capital = high[i].source_name == row->second;
        if (high[i].capital) capitals_in[*country].push_back(i);
    }
    for (const auto& [country, row_capital] : capital_of)
        if (!capitals_in.contains(country))
            report_.warn("capitals.tsv: no place \"" + row_capital + "\" in " + country);
    for (auto& [country, seats] : capitals_in) {
        if (seats.size() < 2) continue;
        // Two marked seats and no row: the larger stays, and the table should say which is right.
        std::stable_sort(seats.begin(), seats.end(),
                         [&](std::size_t a, std::size_t b) { return high[a].rank > high[b].rank; });
        for (std::size_t k = 1; k < seats.size(); ++k) high[seats[k]].capital = false;
        report_.warn("capitals.tsv: " + country + " has " + std::to_string(seats.size()) +
                     " marked capitals; kept " + high[seats[0]].source_name);
    }

    // Base names: our table of exonyms and fixes; else the Czech transcription, for the places of the
    // languages a Czech atlas transcribes (Russian, Ukrainian and Belarusian from Cyrillic, Chinese from
    // pinyin); else the Czech GeoNames name; else Natural Earth's. The GeoNames names of those places
    // mix Czech transcription with English and German forms (Sochi, Homyel, Ekatěrinburg), so the rule
    // goes first and only a name that is not pinyin (Kashgar) falls back.
    std::map<std::string, std::string> native;
    for (const TsvTable::Row& row : read_table(sources_.data / "cyrillic_names.tsv", 2, 2).rows)
        native.emplace(row.fields[0], row.fields[1]);
    std::set<std::string> native_used;
    std::vector<Place> named;
    for (Place& p : high) {
        std::optional<ExonymTable::Result> czech = city_names_.lookup(p.source_name, p.at);
        if (czech && czech->drop) continue;
        const std::string* cs = p.geonames_id.empty() ? nullptr : geonames_.find(p.geonames_id);
        std::optional<std::string> transcribed;
        if (p.alpha2 == "RU") {
            // A Russian place without its Russian name is known only in an English spelling, which no
            // Czech atlas prints: it stays out unless our table names it.
            if (p.russian.empty() && !czech) {
                report_.warn("cities: \"" + p.source_name + "\" (RU) has no Russian name; left out");
                continue;
            }
            transcribed = transcribe_cyrillic(p.russian, CyrillicLanguage::Russian);
        } else if (p.alpha2 == "UA" || p.alpha2 == "BY") {
            if (auto own = native.find(p.source_name); own != native.end()) {
                native_used.insert(own->first);
                transcribed =
                    transcribe_cyrillic(own->second, p.alpha2 == "UA" ? CyrillicLanguage::Ukrainian
                                                                      : CyrillicLanguage::Belarusian);
            } else if (!czech) {
                report_.warn("cyrillic_names.tsv: no row for \"" + p.source_name + "\" (" + p.alpha2 + ")");
            }
        } else if (p.alpha2 == "CN") {
            transcribed = transcribe_pinyin(p.source_name);
            if (!transcribed && !czech)
                report_.warn("cities: \"" + p.source_name + "\" is not pinyin; kept \"" +
                             (cs ? tidy_name(*cs) : p.source_name) + "\"");
        }
        if (czech) {
            p.name = czech->name;
        } else if (transcribed) {
            p.name = tidy_name(*transcribed);
        } else if (cs) {
            p.name = tidy_name(*cs);
        } else {
            p.name = p.source_name;
        }
        named.push_back(std::move(p));
    }
    high = std::move(named);
    for (const auto& [source, cyrillic] : native)
        if (!native_used.contains(source))
            report_.warn("cyrillic_names.tsv: \"" + source + "\" matched no place of Ukraine or Belarus");

    // The Czech towns that Natural Earth lacks join here, so the rules below treat them as any place.
    czech_towns_.join(high, sources_.data, *country_names_, maps.levels[kHigh], geonames_, report_);

    // The same city listed twice (a few are, under two spellings) keeps its more prominent entry.
    std::map<std::string, std::vector<std::size_t>> by_name;
    for (std::size_t i = 0; i < high.size(); ++i) by_name[high[i].name].push_back(i);
    std::vector<bool> dropped(high.size(), false);
    for (auto& [name, members] : by_name) {
        for (std::size_t a = 0; a < members.size(); ++a) {
            for (std::size_t b = a + 1; b < members.size(); ++b) {
                std::size_t i = members[a], j = members[b];
                if (dropped[i] || dropped[j]) continue;
                if (std::hypot(high[i].at.x - high[j].at.x, high[i].at.y - high[j].at.y) > 0.25) continue;
                bool keep_i =
                    high[i].capital != high[j].capital ? high[i].capital : high[i].rank >= high[j].rank;
                dropped[keep_i ? j : i] = true;
                report_.warn("cities: \"" + name + "\" listed twice close together; kept one");
            }
        }
        std::erase_if(members, [&](std::size_t i) { return dropped[i]; });
    }

    // Places that share a name: the best-known keeps the plain name, the others are told apart by
    // their country's Czech name. A player types the name of the capital, or of the city the world
    // knows, as it stands; a number or a region in English would be an answer nobody could guess.
    for (auto& [name, members] : by_name) {
        if (members.size() < 2) continue;
        std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
            return std::tuple{high[a].capital, high[a].rank, -high[a].scalerank, high[a].population} >
                   std::tuple{high[b].capital, high[b].rank, -high[b].scalerank, high[b].population};
        });
        // A record that repeats another's population under the same name is a copy of it, placed in
        // the wrong state (or country) by the source: the one shown at fewer scales goes.
        for (std::size_t a = 0; a < members.size(); ++a) {
            for (std::size_t b = 0; b < members.size(); ++b) {
                const Place &pa = high[members[a]], &pb = high[members[b]];
                if (a == b || dropped[members[a]] || dropped[members[b]] || pa.population <= 0 ||
                    pa.population != pb.population)
                    continue;
                const bool a_goes = std::tuple{pa.capital, -pa.scalerank, pa.rank, b} <
                                    std::tuple{pb.capital, -pb.scalerank, pb.rank, a};
                if (!a_goes) continue;
                report_.warn("cities: \"" + name + "\" at " + std::to_string(pa.at.x) + " " +
                             std::to_string(pa.at.y) + " repeats the population of another; left out");
                dropped[members[a]] = true;
            }
        }
        std::erase_if(members, [&](std::size_t i) { return dropped[i]; });
        if (members.size() < 2) continue;
        const Place &first = high[members[0]], &second = high[members[1]];
        // Clearly the best-known: a capital; or a population class two steps above the rest; or
        // shown at more scales and at least twice as large (Barcelona beside the Venezuelan city,
        // Birmingham in England beside the one in Alabama).
        const bool plain = first.capital || first.rank >= second.rank + kClearlyAboveRank ||
                           (first.scalerank < second.scalerank && first.population >= 2 * second.population);
        std::set<std::string> countries;  // the countries a name of the group already stands for
        for (std::size_t k = 0; k < members.size(); ++k) {
            Place& p = high[members[k]];
            const std::optional<std::string> listed = country_names_->name_for_alpha2(p.alpha2);
            const bool listed_on_map = listed && maps.levels[kHigh].polygons.contains(*listed);
            const std::string country = listed_on_map ? *listed : locator_.nearest_country(p.at);
            if (k == 0 && plain) {
                countries.insert(country);
                continue;
            }
            // A namesake whose record places it in one state while its point lies in another is a
            // stray copy of the other; and without Czech names of regions, a second namesake in one
            // country cannot be told apart truly: both go.
            const std::optional<std::string> ground = locator_.country_at(p.at);
            const bool stray = listed_on_map && ground && *ground != *listed;
            if (stray || !countries.insert(country).second) {
                report_.warn("cities: \"" + name + "\" in " + country +
                             (stray ? " lies in " + *ground : " has a better-known namesake there") +
                             "; left out");
                dropped[members[k]] = true;
                continue;
            }
            p.name = name + " (" + country + ")";
        }
        // Namesakes in the same country left out, the one that stays needs no qualifier.
        std::erase_if(members, [&](std::size_t i) { return dropped[i]; });
        if (members.size() == 1) high[members[0]].name = name;
    }

    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < high.size(); ++i)
        if (!dropped[i]) order.push_back(i);
    // Most prominent first: the set creator lists its search hits in file order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return high[a].rank > high[b].rank; });
    auto record = [](const Place& p) { return PointRecord{p.at, static_cast<double>(p.rank), p.capital}; };
    for (std::size_t i : order) maps.levels[kHigh].points.set(high[i].name, record(high[i]));

    for (auto [level, file] : {std::pair{kMedium, "ne_50m_populated_places.json"},
                               std::pair{kLow, "ne_110m_populated_places.json"}}) {
        std::vector<bool> chosen(high.size(), false);
        for (std::size_t i = 0; i < high.size(); ++i) chosen[i] = high[i].capital;
        // Medium shows the seats of the Czech regions too: a Czech learner zooms in on Czechia long
        // before the map switches to High.
        if (level == kMedium) {
            for (std::size_t i : order)
                if (czech_towns_.is_regional_capital(high[i].name, high[i].alpha2)) chosen[i] = true;
            czech_towns_.warn_unreached(report_);
        }
        for (const Place& p : read_places(read_naturalearth(file))) {
            std::optional<std::size_t> i = find_place(high, p);
            if (!i) {
                report_.warn(std::string(file) + ": \"" + p.source_name +
                             "\" has no 1:10m counterpart; left out");
                continue;
            }
            chosen[*i] = true;
        }
        for (std::size_t i : order)
            if (chosen[i]) maps.levels[level].points.set(high[i].name, record(high[i]));
    }
}

// ---- catalogue and sets ----

void MapBuilder::build_catalog(BuiltMaps& maps) {
    const MapData& high = maps.levels[kHigh];
    auto names = [](const auto& table) {
        TermCatalog::Names out;
        for (const auto& [name, record] : table) out.push_back(name);
        return out;
    };
    // The order the set creator writes the keys of a set in.
    maps.catalog.entries = {{"polygons", names(high.polygons)},
                            {"blue_polygons", names(high.blue_polygons)},
                            {"points", names(high.points)},
                            {"lines", names(high.lines)},
                            {"new_polygons", {}}};
}

void MapBuilder::build_learning_sets(BuiltMaps& maps) {
    fs::path folder = sources_.data / "learning_sets";
    std::vector<std::string> files = list_directory(folder);
    std::sort(files.begin(), files.end());
    const MapData& high = maps.levels[kHigh];
    for (const std::string& file : files) {
        if (!file.ends_with(".json")) continue;
        std::string name = file.substr(0, file.size() - 5);
        if (count_characters(name) > 24)
            throw DataError((folder / file).string() + ": a set name has at most 24 characters");
        LearningSet set = read_learning_set(folder / file);
        for (const auto& [key, list] : set.items) {
            for (const std::string& term : list)
                if (!high.contains(key, term))
                    throw DataError((folder / file).string() + ": \"" + term + "\" is not a " +
                                    std::string(layer_key_name(key)) + " term of the High level");
        }
        maps.learning_sets.emplace_back(name, std::move(set));
    }
}
