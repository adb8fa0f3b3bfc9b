// Checks the maps/ folder that the game ships (built by tools/mapbuild, or the small test world laid
// out in its place): every file in the layout the game reads and writes, every promise the game relies
// on without checking it, and byte-stable rewrites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TableNames.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonValue.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LoadData.h"
#include "mapdata/MapData.h"
#include "mapdata/Utf8.h"
#include "platform/Files.h"
#include "platform/LowerCase.h"
#include "platform/ResourcePath.h"

namespace fs = std::filesystem;

namespace {

// The repository's maps/; GG_MAPS_DIR points the test at another folder (a fresh build to look at
// before it replaces maps/).
const fs::path kMaps =
    std::getenv("GG_MAPS_DIR") ? fs::path(std::getenv("GG_MAPS_DIR")) : fs::path(GG_SOURCE_DIR) / "maps";

std::string missing_maps_message() { return kMaps.string() + " is missing: run `make maps` first"; }

// load_data reads "maps/<level>/..." below a root, so the folder must be called maps.
ResourceRoot maps_root() { return ResourceRoot{kMaps.parent_path()}; }

// The first member name that an object repeats, anywhere in the value, with the path to it.
std::string find_duplicate_member(const json::Value& v, const std::string& path) {
    if (v.is_array()) {
        const json::Array& a = v.as_array();
        for (std::size_t i = 0; i < a.size(); ++i) {
            std::string found = find_duplicate_member(a[i], path + "[" + std::to_string(i) + "]");
            if (!found.empty()) return found;
        }
    } else if (v.is_object()) {
        std::set<std::string> seen;
        for (const auto& [name, member] : v.as_object()) {
            if (!seen.insert(name).second) return path + ": \"" + name + "\" given twice";
            std::string found = find_duplicate_member(member, path + "/" + name);
            if (!found.empty()) return found;
        }
    }
    return {};
}

std::size_t first_non_ascii(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) > 0x7f) return i;
    return std::string::npos;
}

std::vector<std::string> member_names(const json::Value& object) {
    std::vector<std::string> names;
    for (const auto& [name, value] : object.as_object()) names.push_back(name);
    return names;
}

bool is_xy(const json::Value& v) {
    return v.is_array() && v.as_array().size() == 2 && v.as_array()[0].is_number() &&
           v.as_array()[1].is_number();
}

// Faults of one shape record, each a line naming the term and the part.
void check_shape_record(const std::string& term, const json::Value& record, bool lines,
                        std::vector<std::string>& faults) {
    auto fault = [&](const std::string& what) { faults.push_back("\"" + term + "\": " + what); };
    if (!record.is_object()) return fault("record is not an object");
    const json::Value* geometry = record.find("geometry");
    if (!geometry || !geometry->is_array() || geometry->as_array().empty())
        return fault("\"geometry\" is not a non-empty array of parts");
    std::size_t index = 0;
    for (const json::Value& part : geometry->as_array()) {
        std::string at = "part " + std::to_string(index++) + ": ";
        if (!part.is_object()) {
            fault(at + "not an object");
            continue;
        }
        std::vector<std::string> keys = member_names(part);
        if (keys.size() < 2 || keys[0] != "points" || keys[1] != "bbox")
            fault(at + "keys do not start with \"points\", \"bbox\"");
        const json::Value* points = part.find("points");
        const json::Value* bbox = part.find("bbox");
        if (!points || !points->is_array() || !bbox || !bbox->is_array()) {
            fault(at + "\"points\" or \"bbox\" is not an array");
            continue;
        }
        const json::Array& pts = points->as_array();
        std::size_t needed = lines ? 2 : 3;
        if (pts.size() < needed)
            fault(at + std::to_string(pts.size()) + " points; a " + (lines ? "line" : "ring") + " needs " +
                  std::to_string(needed));
        double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
        bool all_xy = true;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            if (!is_xy(pts[i])) {
                all_xy = false;
                break;
            }
            double x = pts[i].as_array()[0].as_double();
            double y = pts[i].as_array()[1].as_double();
            min_x = std::min(min_x, x), min_y = std::min(min_y, y);
            max_x = std::max(max_x, x), max_y = std::max(max_y, y);
            if (std::abs(x) > 200 || std::abs(y) > 200) fault(at + "point outside the map square (±200)");
            if (i > 0) {
                // An edge wider than half the map sweeps across the world; only the closing edge of a
                // polar ring runs along the map's bottom or top.
                double px = pts[i - 1].as_array()[0].as_double(), py = pts[i - 1].as_array()[1].as_double();
                bool along_pole = std::abs(y) >= 90 && std::abs(py) >= 90;
                if (std::abs(x - px) > 180 && !along_pole) fault(at + "an edge sweeps across the map");
            }
        }
        if (!all_xy) {
            fault(at + "a point is not an [x, y] pair of numbers");
            continue;
        }
        const json::Array& b = bbox->as_array();
        bool numbers =
            b.size() == 4 && b[0].is_number() && b[1].is_number() && b[2].is_number() && b[3].is_number();
        if (!numbers || b[0].as_double() != min_x || b[1].as_double() != min_y || b[2].as_double() != max_x ||
            b[3].as_double() != max_y)
            fault(at + "\"bbox\" is not the bounding box of its points");
    }
}

void check_point_record(const std::string& term, const json::Value& record,
                        std::vector<std::string>& faults) {
    auto fault = [&](const std::string& what) { faults.push_back("\"" + term + "\": " + what); };
    if (!record.is_object()) return fault("record is not an object");
    std::vector<std::string> keys = member_names(record);
    if (keys.size() < 3 || keys[0] != "geometry" || keys[1] != "rank" || keys[2] != "capital")
        fault("keys do not start with \"geometry\", \"rank\", \"capital\"");
    const json::Value* geometry = record.find("geometry");
    if (!geometry || !is_xy(*geometry))
        fault("\"geometry\" is not an [x, y] pair of numbers");
    else if (std::abs(geometry->as_array()[0].as_double()) > 200 ||
             std::abs(geometry->as_array()[1].as_double()) > 200)
        fault("outside the map square (±200)");
    const json::Value* rank = record.find("rank");
    if (!rank || !rank->is_number()) fault("\"rank\" is not a number");
    const json::Value* capital = record.find("capital");
    if (!capital || !capital->is_bool()) fault("\"capital\" is not true or false");
}

std::string join(const std::vector<std::string>& lines, std::size_t limit = 20) {
    std::string out;
    for (std::size_t i = 0; i < lines.size() && i < limit; ++i) out += "\n  " + lines[i];
    if (lines.size() > limit) out += "\n  ... and " + std::to_string(lines.size() - limit) + " more";
    return out;
}

// What every file the game writes shares: pure ASCII, no repeated member names, and a rewrite in the
// file's own layout gives back the very same bytes.
json::Value read_and_check_text(const fs::path& file, bool indented) {
    std::string bytes = read_file(file);
    std::size_t bad = first_non_ascii(bytes);
    EXPECT_EQ(bad, std::string::npos) << file << ": a byte outside ASCII at offset " << bad;
    json::Value value = json::parse(bytes, file.string());
    std::string duplicate = find_duplicate_member(value, "");
    EXPECT_TRUE(duplicate.empty()) << file << duplicate;
    std::string rewritten = indented ? json::dump_indented(value) : json::dump_compact(value);
    EXPECT_TRUE(rewritten == bytes) << file << ": rewriting changes the file (" << bytes.size()
                                    << " bytes read, " << rewritten.size() << " written)";
    return value;
}

struct LayerFile {
    std::string level;
    LayerKey key;
};

void PrintTo(const LayerFile& f, std::ostream* out) { *out << f.level << "/" << layer_file_name(f.key); }

std::string layer_file_test_name(const ::testing::TestParamInfo<LayerFile>& info) {
    return info.param.level + "_" + std::string(layer_key_name(info.param.key));
}

std::vector<LayerFile> all_layer_files() {
    std::vector<LayerFile> files;
    for (std::string_view level : kLevelFolders)
        for (LayerKey key : kMaskLayers) files.push_back({std::string(level), key});
    return files;
}

class LayerFileTest : public ::testing::TestWithParam<LayerFile> {};

TEST_P(LayerFileTest, HoldsWellFormedTermsAndRewritesToTheSameBytes) {
    ASSERT_TRUE(fs::is_directory(kMaps)) << missing_maps_message();
    const LayerFile& p = GetParam();
    fs::path file = kMaps / p.level / std::string(layer_file_name(p.key));
    ASSERT_TRUE(fs::is_regular_file(file)) << file << " is missing";
    json::Value table = read_and_check_text(file, /*indented=*/true);
    ASSERT_TRUE(table.is_object()) << file << ": not a JSON object";
    std::vector<std::string> faults;
    for (const auto& [term, record] : table.as_object()) {
        if (term.empty()) faults.push_back("a term with an empty name");
        if (p.key == LayerKey::Points)
            check_point_record(term, record, faults);
        else
            check_shape_record(term, record, p.key == LayerKey::Lines, faults);
    }
    EXPECT_TRUE(faults.empty()) << file << ": " << faults.size() << " faults" << join(faults);
}

INSTANTIATE_TEST_SUITE_P(MapFiles, LayerFileTest, ::testing::ValuesIn(all_layer_files()),
                         layer_file_test_name);

// The names of every layer of the High level, which the catalogue, the quiz sets and the coarser
// levels must stay within.
class MapNamesTest : public ::testing::Test {
 protected:
    static void SetUpTestSuite() {
        if (!fs::is_directory(kMaps)) return;
        high_ = new MapData(load_data(maps_root(), "High_quality"));
    }
    static void TearDownTestSuite() {
        delete high_;
        high_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(high_, nullptr) << missing_maps_message(); }

    // Names the list holds that High lacks under `key`.
    static std::vector<std::string> unknown_names(LayerKey key, const json::Value& list,
                                                  const std::string& where) {
        std::vector<std::string> unknown;
        for (const json::Value& name : list.as_array())
            if (!name.is_string() || !high_->contains(key, name.as_string()))
                unknown.push_back(where + ": \"" + (name.is_string() ? name.as_string() : "<not a text>") +
                                  "\"");
        return unknown;
    }

    static MapData* high_;
};

MapData* MapNamesTest::high_ = nullptr;

TEST_F(MapNamesTest, CatalogueListsEveryHighTermAndNothingElse) {
    fs::path file = kMaps / "terms.json";
    json::Value catalogue = read_and_check_text(file, /*indented=*/false);
    ASSERT_TRUE(catalogue.is_object()) << file << ": not a JSON object";
    std::vector<std::string> faults;
    std::map<LayerKey, std::set<std::string>> listed;
    for (const auto& [key_name, list] : catalogue.as_object()) {
        std::optional<LayerKey> key = layer_key_from_name(key_name);
        if (!key) {
            faults.push_back("\"" + key_name + "\" is not a layer key");
            continue;
        }
        if (!list.is_array()) {
            faults.push_back("\"" + key_name + "\" is not an array");
            continue;
        }
        for (const std::string& u : unknown_names(*key, list, key_name))
            faults.push_back(u + " is not in High");
        for (const json::Value& name : list.as_array())
            if (name.is_string()) listed[*key].insert(name.as_string());
    }
    for (const char* needed : {"points", "lines", "new_polygons"})
        if (!catalogue.find(needed))
            faults.push_back(std::string("no \"") + needed + "\" key (the term creator appends there)");
    for (LayerKey key : kAllLayerKeys) {
        const ShapeTable* shapes = high_->shapes(key);
        auto check = [&](const std::string& name) {
            if (!listed[key].contains(name))
                faults.push_back(std::string(layer_key_name(key)) + ": \"" + name +
                                 "\" is in High but not in the catalogue");
        };
        if (shapes) {
            for (const auto& [name, record] : *shapes) check(name);
        } else {
            for (const auto& [name, record] : high_->points) check(name);
        }
    }
    EXPECT_TRUE(faults.empty()) << file << ": " << faults.size() << " faults" << join(faults);
}

TEST_F(MapNamesTest, EveryQuizSetAsksOnlyHighTerms) {
    fs::path folder = kMaps / "learning_sets";
    ASSERT_TRUE(fs::is_directory(folder)) << folder << " is missing";
    std::size_t sets = 0;
    for (const std::string& file_name : list_directory(folder)) {
        if (!file_name.ends_with(".json")) continue;
        ++sets;
        fs::path file = folder / file_name;
        json::Value set = read_and_check_text(file, /*indented=*/false);
        std::vector<std::string> faults;
        std::string name = file_name.substr(0, file_name.size() - 5);
        std::size_t characters = 0;
        for (std::size_t i = 0; i < name.size(); ++characters)
            if (decode_utf8(name, i) == kInvalidUtf8) {
                faults.push_back("the file name is not UTF-8");
                break;
            }
        if (characters > 24) faults.push_back("the set name has more than 24 characters");
        const json::Value* continent = set.is_object() ? set.find("Continent") : nullptr;
        const json::Value* items = set.is_object() ? set.find("items") : nullptr;
        if (!continent || !continent->is_string()) faults.push_back("no text \"Continent\"");
        if (!items || !items->is_object()) {
            faults.push_back("no object \"items\"");
        } else {
            std::size_t asked = 0;
            for (const auto& [key_name, list] : items->as_object()) {
                std::optional<LayerKey> key = layer_key_from_name(key_name);
                if (!key || !list.is_array()) {
                    faults.push_back("\"" + key_name + "\" is not a layer key with an array");
                    continue;
                }
                asked += list.as_array().size();
                for (const std::string& u : unknown_names(*key, list, key_name))
                    faults.push_back(u + " is not in High");
            }
            // Test mode counts these four lists before it starts.
            for (const char* needed : {"polygons", "lines", "blue_polygons", "points"})
                if (!items->find(needed)) faults.push_back(std::string("no \"") + needed + "\" list");
            if (asked == 0) faults.push_back("asks no term");
        }
        EXPECT_TRUE(faults.empty()) << file << ": " << join(faults);
    }
    EXPECT_GT(sets, 0u) << folder << " holds no quiz set";
}

TEST_F(MapNamesTest, CoarserLevelsHoldOnlyHighNames) {
    for (std::string_view level : {kLevelFolders[0], kLevelFolders[1]}) {
        MapData coarse = load_data(maps_root(), level);
        std::vector<std::string> faults;
        for (LayerKey key : kAllLayerKeys) {
            auto check = [&](const std::string& name) {
                if (!high_->contains(key, name))
                    faults.push_back(std::string(layer_key_name(key)) + ": \"" + name + "\"");
            };
            if (const ShapeTable* shapes = coarse.shapes(key)) {
                for (const auto& [name, record] : *shapes) check(name);
            } else {
                for (const auto& [name, record] : coarse.points) check(name);
            }
        }
        EXPECT_TRUE(faults.empty()) << level << " holds names High lacks:" << join(faults);
    }
}

// A name is an answer the player types: a namesake is told apart only by a country of the map, never
// by a number, and a capital is always written plain.
TEST_F(MapNamesTest, QualifiersNameCountriesOfTheMapAndCapitalsArePlain) {
    std::vector<std::string> faults;
    auto check = [&](LayerKey key, const std::string& name) {
        const std::size_t open = name.rfind(" (");
        if (open == std::string::npos || !name.ends_with(")")) return;
        const std::string qualifier = name.substr(open + 2, name.size() - open - 3);
        if (!high_->polygons.contains(qualifier))
            faults.push_back(std::string(layer_key_name(key)) + ": \"" + name + "\": \"" + qualifier +
                             "\" is no country of the map");
    };
    for (const auto& [name, record] : high_->points) {
        check(LayerKey::Points, name);
        if (record.capital && name.find(" (") != std::string::npos)
            faults.push_back("points: the capital \"" + name + "\" is qualified");
    }
    for (LayerKey key : {LayerKey::Lines, LayerKey::BluePolygons})
        for (const auto& [name, record] : *high_->shapes(key)) check(key, name);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults" << join(faults);
}

// The seats of the Czech regions, as our table lists them, are towns in Czechia under their plain
// Czech names, and the Medium level already shows them at the same point.
TEST_F(MapNamesTest, CzechRegionalCapitalsArePlainPointsOfHighAndMedium) {
    if (high_->lines.size() < 100) GTEST_SKIP() << "the small test world, not maps built from the sources";
    const fs::path table = fs::path(GG_SOURCE_DIR) / "data" / "czech_regional_capitals.tsv";
    const ShapeRecord* czechia = high_->polygons.find("Česko");
    ASSERT_NE(czechia, nullptr) << "no Česko on the map";
    auto in_czechia = [&](Point p) {
        for (const ShapePart& part : czechia->geometry)
            if (p.x >= part.bbox[0] && p.y >= part.bbox[1] && p.x <= part.bbox[2] && p.y <= part.bbox[3])
                return true;
        return false;
    };
    const MapData medium = load_data(maps_root(), kLevelFolders[1]);
    std::istringstream rows(read_file(table));
    std::vector<std::string> faults;
    std::size_t checked = 0;
    for (std::string line; std::getline(rows, line);) {
        if (line.empty() || line.starts_with('#')) continue;
        const std::string name = line.substr(0, line.find('\t'));
        ++checked;
        const PointRecord* high_town = high_->points.find(name);
        if (!high_town) {
            faults.push_back("\"" + name + "\" is no point of High");
            continue;
        }
        if (!in_czechia(high_town->geometry)) faults.push_back("\"" + name + "\" lies outside Česko");
        const PointRecord* medium_town = medium.points.find(name);
        if (!medium_town)
            faults.push_back("\"" + name + "\" is not on the Medium level");
        else if (!(medium_town->geometry == high_town->geometry))
            faults.push_back("\"" + name + "\" lies elsewhere on the Medium level than on High");
    }
    EXPECT_GT(checked, 0u) << table << " lists no town";
    EXPECT_TRUE(faults.empty()) << table << ":" << join(faults);
}

// Every name is typed by the player in naming and test mode, compared after lower-casing: it must be
// made of what a keyboard gives and lower-case to the same letters typed in lower case.
TEST_F(MapNamesTest, EveryNameIsOneAPlayerCanType) {
    struct Rule {
        const char* what;
        bool (*breaks)(const std::string& name);
    };
    static const Rule rules[] = {
        {"holds a digit",
         [](const std::string& n) { return n.find_first_of("0123456789") != std::string::npos; }},
        {"holds a double, leading or trailing space",
         [](const std::string& n) {
             return n.find("  ") != std::string::npos || n.starts_with(' ') || n.ends_with(' ');
         }},
        {"holds a curly quote or a modifier apostrophe",
         [](const std::string& n) {
             for (const char* q : {"\u2018", "\u2019", "\u201C", "\u201D", "\u02BC", "\u02BB", "`", "\u00B4"})
                 if (n.find(q) != std::string::npos) return true;
             return false;
         }},
        {"holds a character whose lower case is longer than itself",
         [](const std::string& n) {
             for (std::size_t i = 0; i < n.size();) {
                 const std::size_t from = i;
                 if (decode_utf8(n, i) == kInvalidUtf8) return true;
                 const std::string lower = to_lower(std::string_view(n).substr(from, i - from));
                 std::size_t characters = 0;
                 for (std::size_t k = 0; k < lower.size(); ++characters)
                     if (decode_utf8(lower, k) == kInvalidUtf8) return true;
                 if (characters > 1) return true;
             }
             return false;
         }},
    };
    std::vector<std::string> faults;
    auto check = [&](LayerKey key, const std::string& name) {
        for (const Rule& rule : rules)
            if (rule.breaks(name))
                faults.push_back(std::string(layer_key_name(key)) + ": \"" + name + "\" " + rule.what);
    };
    for (const auto& [name, record] : high_->points) check(LayerKey::Points, name);
    for (LayerKey key : {LayerKey::Polygons, LayerKey::Lines, LayerKey::BluePolygons})
        for (const auto& [name, record] : *high_->shapes(key)) check(key, name);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults" << join(faults);
}

// A name is the one a Czech atlas prints: "Lake X", "X Reservoir" or "Ozero X" is an answer no Czech
// player would give. The generic words are matched as whole words in any case, since the sources write
// them either way ("Seletskoe ozero") and no Czech name holds one of them. Names that keep such a word
// because a Czech atlas prints them so (Salt Lake City, Lago Maggiore) stand in one table.
TEST_F(MapNamesTest, NoNameHoldsAForeignGenericWordUnlessTheAtlasPrintsItSo) {
    static const std::set<std::string> generic_words = {
        // English
        "lake", "lakes", "river", "reservoir", "res.", "bay", "channel", "canal", "fork", "branch", "outlet",
        "dam", "mts.", "is.",
        // French, Spanish, Italian, Portuguese
        "lac", "lacs", "réservoir", "étang", "etang", "lago", "lagoa", "laguna", "represa", "repressa",
        "embalse", "presa", "barragem",
        // Russian, Polish, Romanian, Greek, Hungarian in English letters
        "ozero", "ozera", "vodokhranilishche", "vdkhr.", "protoka", "liman", "jezioro", "lacul", "bratul",
        "limni", "csatorna", "kanal",
        // Chinese, Turkish, Kazakh, Mongolian
        "shuiku", "baraji", "gölü", "golu", "köli", "nuur"};
    const fs::path table = fs::path(GG_SOURCE_DIR) / "data" / "kept_generic_names.tsv";
    std::set<std::pair<std::string, std::string>> kept;  // layer key, name
    std::istringstream rows(read_file(table));
    for (std::string line; std::getline(rows, line);) {
        if (line.empty() || line.starts_with('#')) continue;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << table << ": " << line;
        kept.emplace(line.substr(0, tab), line.substr(tab + 1));
    }

    std::vector<std::string> faults;
    auto check = [&](LayerKey key, const std::string& name) {
        const std::string layer(layer_key_name(key));
        if (kept.contains({layer, name})) return;
        const std::string lower = to_lower(name);
        for (std::size_t from = 0; from < lower.size();) {
            const std::size_t end = std::min(lower.find_first_of(" -(),/", from), lower.size());
            const std::string word = lower.substr(from, end - from);
            if (generic_words.contains(word)) {
                faults.push_back(layer + ": \"" + name + "\" holds \"" + word + "\"");
                break;
            }
            from = end + 1;
        }
    };
    for (const auto& [name, record] : high_->points) check(LayerKey::Points, name);
    for (LayerKey key : {LayerKey::Polygons, LayerKey::Lines, LayerKey::BluePolygons})
        for (const auto& [name, record] : *high_->shapes(key)) check(key, name);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults (" << table.filename().string()
                                << " lists the names a Czech atlas prints so)" << join(faults, 100);
}

// Physical regions and seas, told apart from the other terms by the Czech names of our two tables. A
// physical region is a polygons term of High alone, drawn before every country and hidden by them: it
// comes first in the file and lies on their land. Its rings keep away from the coast, so a sample of each
// ring's points, spread along it, finds one that sticks out into the sea.
TEST_F(MapNamesTest, PhysicalRegionsLieUnderTheCountriesAndSeasOnHighAndMedium) {
    if (high_->lines.size() < 100) GTEST_SKIP() << "the small test world, not maps built from the sources";
    const std::set<std::string> physical = czech_names_of_table("physical_names.tsv"),
                                seas = czech_names_of_table("sea_names.tsv");
    const MapData low = load_data(maps_root(), kLevelFolders[0]),
                  medium = load_data(maps_root(), kLevelFolders[1]);
    const std::array<const MapData*, 3> levels = {&low, &medium, high_};
    struct Kind {
        const char* what;
        const std::set<std::string>* names;
        LayerKey key;
        std::array<std::size_t, 3> min, max;  // by level, as kLevelFolders
    };
    const Kind kinds[] = {
        {"physical regions", &physical, LayerKey::Polygons, {0, 0, 180}, {0, 0, 230}},
        {"seas", &seas, LayerKey::BluePolygons, {0, 95, 95}, {0, 125, 125}},
    };
    std::vector<std::string> faults;
    for (const Kind& kind : kinds) {
        for (std::size_t level = 0; level < levels.size(); ++level) {
            std::size_t count = 0;
            for (const auto& [name, record] : *levels[level]->shapes(kind.key))
                count += kind.names->contains(name);
            if (count < kind.min[level] || count > kind.max[level])
                faults.push_back(std::string(kLevelFolders[level]) + " holds " + std::to_string(count) + " " +
                                 kind.what + ", expected " + std::to_string(kind.min[level]) + " to " +
                                 std::to_string(kind.max[level]));
        }
    }

    std::vector<const ShapePart*> land;
    bool country_seen = false;
    for (const auto& [name, record] : high_->polygons) {
        if (!physical.contains(name)) {
            country_seen = true;
            for (const ShapePart& part : record.geometry) land.push_back(&part);
        } else if (country_seen) {
            faults.push_back("\"" + name + "\" comes after a country, which does not hide it");
        }
    }
    auto on_land = [&](Point p) {
        for (const ShapePart* part : land) {
            if (p.x < part->bbox[0] || p.x > part->bbox[2] || p.y < part->bbox[1] || p.y > part->bbox[3])
                continue;
            bool inside = false;
            const std::vector<Point>& ring = part->points;
            for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
                if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
                    p.x < (ring[j].x - ring[i].x) * (p.y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x)
                    inside = !inside;
            if (inside) return true;
        }
        return false;
    };
    constexpr std::size_t kSamples = 32;
    for (const auto& [name, record] : high_->polygons) {
        if (!physical.contains(name)) continue;
        for (const ShapePart& part : record.geometry) {
            const std::size_t step = std::max<std::size_t>(1, part.points.size() / kSamples);
            for (std::size_t i = 0; i < part.points.size(); i += step) {
                if (on_land(part.points[i])) continue;
                std::ostringstream where;
                where << "\"" << name << "\" reaches off the land at " << part.points[i].x << " "
                      << part.points[i].y;
                faults.push_back(where.str());
                break;
            }
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults" << join(faults);
}

// The rivers our course table names lie where its rows say: each row's stretch is a term of its Czech
// name that passes both places the row gives.
TEST_F(MapNamesTest, RiversOfTheCourseTableLieWhereTheTableSays) {
    if (high_->lines.size() < 100) GTEST_SKIP() << "the small test world, not maps built from the sources";
    const fs::path table = fs::path(GG_SOURCE_DIR) / "data" / "river_courses.tsv";
    std::istringstream rows(read_file(table));
    std::vector<std::string> faults;
    std::size_t checked = 0;
    for (std::string line; std::getline(rows, line);) {
        if (line.empty() || line.starts_with('#')) continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        ASSERT_GE(fields.size(), 4u) << table << ": " << line;
        const ShapeRecord* river = high_->lines.find(fields[1]);
        if (!river) {
            faults.push_back("\"" + fields[1] + "\" is no river of High");
            continue;
        }
        ++checked;
        for (std::size_t f : {2, 3}) {
            Point place{};
            std::istringstream(fields[f]) >> place.x >> place.y;
            bool passes = false;
            for (const ShapePart& part : river->geometry)
                for (const Point& p : part.points)
                    passes = passes || std::hypot(p.x - place.x, p.y - place.y) <= 0.011;
            if (!passes) faults.push_back("\"" + fields[1] + "\" does not pass " + fields[f]);
        }
    }
    EXPECT_GT(checked, 0u);
    EXPECT_TRUE(faults.empty()) << table << ":" << join(faults);
}

// The edges of a shape's rings by bands of latitude, to tell for many points whether each lies inside
// the shape, outside it, or on its edge.
class EdgeBands {
 public:
    // Edges are filed with this margin above and below, so a point's band holds every edge nearer to
    // it than that.
    static constexpr double kMargin = 1e-3;

    explicit EdgeBands(const ShapeRecord& shape) {
        for (const ShapePart& part : shape.geometry) {
            box_ = {std::min(box_[0], part.bbox[0]), std::min(box_[1], part.bbox[1]),
                    std::max(box_[2], part.bbox[2]), std::max(box_[3], part.bbox[3])};
            parts_.push_back(part.bbox);
        }
        height_ = (box_[3] - box_[1]) / kBands + 1e-9;
        bands_.resize(kBands);
        for (const ShapePart& part : shape.geometry) {
            const std::vector<Point>& p = part.points;
            for (std::size_t i = 0; i < p.size(); ++i) {
                const Point a = p[i], b = p[(i + 1) % p.size()];
                for (std::size_t k = band(std::min(a.y, b.y) - kMargin);
                     k <= band(std::max(a.y, b.y) + kMargin); ++k)
                    bands_[k].push_back({a, b});
            }
        }
    }

    // Whether the box [west, south, east, north] meets the box of a part.
    bool meets(const std::array<double, 4>& b) const {
        for (const std::array<double, 4>& p : parts_)
            if (b[0] <= p[2] + kMargin && b[2] >= p[0] - kMargin && b[1] <= p[3] + kMargin &&
                b[3] >= p[1] - kMargin)
                return true;
        return false;
    }

    // 1 inside, -1 outside, 0 within `tolerance` (at most kMargin) of an edge. Rings are read even-odd.
    int side(Point p, double tolerance) const {
        if (p.y < box_[1] - kMargin || p.y > box_[3] + kMargin) return -1;
        bool inside = false;
        for (const auto& [a, b] : bands_[band(p.y)]) {
            if (distance(p, a, b) <= tolerance) return 0;
            if ((a.y > p.y) != (b.y > p.y) && a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) > p.x)
                inside = !inside;
        }
        return inside ? 1 : -1;
    }

 private:
    static constexpr std::size_t kBands = 4096;

    std::size_t band(double y) const {
        const double k = std::floor((y - box_[1]) / height_);
        return static_cast<std::size_t>(std::clamp(k, 0.0, double(kBands - 1)));
    }
    static double distance(Point p, Point a, Point b) {
        const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
        const double t =
            length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
        return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }

    std::array<double, 4> box_{INFINITY, INFINITY, -INFINITY, -INFINITY};
    std::vector<std::array<double, 4>> parts_;
    double height_ = 1;
    std::vector<std::vector<std::pair<Point, Point>>> bands_;
};

// The first-level regions come after their country in the polygons layer of High and Medium, so that
// their borders are drawn inside it, and none reaches out of it. A term after the country counts as
// one of its regions when no more of its points lie outside the country than inside (a neighbour
// shares at most a border with it); a region's every point must then lie inside or on the edge.
TEST_F(MapNamesTest, FirstLevelRegionsFollowTheirCountryAndLieWithinIt) {
    if (high_->lines.size() < 100) GTEST_SKIP() << "the small test world, not maps built from the sources";
    struct Country {
        const char* name;
        std::size_t regions;
    };
    // The District of Columbia has no name a Czech atlas prints and stays out.
    static const Country countries[] = {{"Česko", 14},   {"Slovensko", 8}, {"Německo", 16},
                                        {"Rakousko", 9}, {"Polsko", 16},   {"Spojené státy americké", 50}};
    // Where a region's edge crosses its country's, the cut rounds the point to the grid of 1/10 000
    // degree, which may put it that far outside.
    constexpr double kOnEdge = 2e-4;
    const MapData medium = load_data(maps_root(), kLevelFolders[1]);
    std::vector<std::string> faults;
    const std::pair<const char*, const MapData*> levels[] = {{"High", high_}, {"Medium", &medium}};
    for (const auto& [level, data] : levels) {
        const auto& terms = data->polygons.entries();
        for (const Country& c : countries) {
            const auto at =
                std::find_if(terms.begin(), terms.end(), [&](const auto& t) { return t.first == c.name; });
            if (at == terms.end()) {
                faults.push_back(std::string(level) + ": no " + c.name);
                continue;
            }
            const EdgeBands country(at->second);
            std::size_t regions = 0;
            for (auto t = std::next(at); t != terms.end(); ++t) {
                std::size_t inside = 0, outside = 0;
                for (const ShapePart& part : t->second.geometry) {
                    if (!country.meets(part.bbox)) {
                        outside += part.points.size();
                        continue;
                    }
                    for (const Point& p : part.points) {
                        const int side = country.side(p, kOnEdge);
                        inside += side > 0;
                        outside += side < 0;
                    }
                }
                if (outside > inside) continue;
                ++regions;
                if (outside > 0)
                    faults.push_back(std::string(level) + ": \"" + t->first + "\" has " +
                                     std::to_string(outside) + " points outside " + c.name);
            }
            if (regions != c.regions)
                faults.push_back(std::string(level) + ": " + c.name + " has " + std::to_string(regions) +
                                 " regions after it, not " + std::to_string(c.regions));
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults" << join(faults);
}
}  // namespace
