// The hand-made maps that other tests and a first run use: every file must survive our read and write
// unchanged, and the data must meet what the game relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "MapdataTestSupport.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LearningSet.h"
#include "mapdata/LoadData.h"
#include "mapdata/TermCatalog.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

fs::path maps() { return fixture_root() / "maps"; }

// Parses each file and dumps it again, then compares the result with the bytes on disk, so even a
// change in spacing, member order or the spelling of a number fails.
TEST(FixtureMaps, EveryFileRoundTripsByteForByte) {
    // Counted so that a wrong or empty folder, where the loop has nothing to compare, fails at the
    // floor of 18 below.
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(maps())) {
        if (!entry.is_regular_file()) continue;
        fs::path path = entry.path();
        // Layer files sit in the level folders and are indented; the catalogue and sets are one line.
        std::string folder = path.parent_path().filename().string();
        // The folder name alone picks the writer, so an indented file outside the level folders
        // fails, and so does a compact one inside them.
        bool layer_file =
            std::find(kLevelFolders.begin(), kLevelFolders.end(), folder) != kLevelFolders.end();
        std::string bytes = read_file(path);
        json::Value value = json::parse(bytes, path.string());
        EXPECT_EQ(layer_file ? json::dump_indented(value) : json::dump_compact(value), bytes) << path;
        ++files;
    }
    // 3 levels x 5 layer files, the catalogue, the sets.
    EXPECT_GE(files, 3u * 5u + 1u + 2u);
}

// Loads each level and looks up each of its names in the same layer of High_quality; a name that
// only a coarser level holds fails here.
TEST(FixtureMaps, LevelsHoldEveryFileAndOnlyHighLevelNames) {
    ResourceRoot root{fixture_root()};
    MapData high = load_data(root, "High_quality");
    for (std::string_view level : kLevelFolders) {
        MapData data = load_data(root, level);
        for (LayerKey key : kAllLayerKeys) {
            if (key == LayerKey::Points) {
                for (const auto& [name, record] : data.points) EXPECT_TRUE(high.contains(key, name)) << name;
            } else {
                // Points are kept in a container of their own, the other layers are reached
                // through the pointer from shapes().
                for (const auto& [name, record] : *data.shapes(key))
                    EXPECT_TRUE(high.contains(key, name)) << name;
            }
        }
    }
}

TEST(FixtureMaps, RingsLinesAndBoxesAreSound) {
    ResourceRoot root{fixture_root()};
    for (std::string_view level : kLevelFolders) {
        MapData data = load_data(root, level);
        for (LayerKey key :
             {LayerKey::Polygons, LayerKey::BluePolygons, LayerKey::Lines, LayerKey::NewPolygons}) {
            // A line needs two points to have a length, an area three to enclose anything.
            std::size_t least = key == LayerKey::Lines ? 2 : 3;
            for (const auto& [name, record] : *data.shapes(key)) {
                // A term without parts would otherwise pass, as the loop over its parts would not
                // run at all.
                EXPECT_FALSE(record.geometry.empty()) << level << " " << name;
                for (const ShapePart& part : record.geometry) {
                    EXPECT_GE(part.points.size(), least) << level << " " << name;
                    // The box grows from the first point, not from zero: for points (3, 4) and (5,
                    // 6) a start at zero would leave the minimum at 0, 0.
                    std::array<double, 4> box = {part.points[0].x, part.points[0].y, part.points[0].x,
                                                 part.points[0].y};
                    for (const Point& p : part.points) {
                        box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x),
                               std::max(box[3], p.y)};
                        // Inside the square the map view can show.
                        EXPECT_LE(std::abs(p.x), 200) << name;
                        EXPECT_LE(std::abs(p.y), 200) << name;
                    }
                    // Compared without tolerance, in the order least x, least y, greatest x,
                    // greatest y, so a stored box that was rounded apart from its points fails.
                    EXPECT_EQ(part.bbox, box) << level << " " << name;
                }
            }
        }
    }
}

TEST(FixtureMaps, CatalogueAndSetsNameHighLevelTerms) {
    ResourceRoot root{fixture_root()};
    MapData high = load_data(root, "High_quality");
    TermCatalog catalog = TermCatalog::read(maps() / "terms.json");
    // The loop below walks only kAllLayerKeys, so a key outside that list has to be caught here.
    EXPECT_TRUE(catalog.unknown_keys().empty());
    for (LayerKey key : kAllLayerKeys) {
        const auto* names = catalog.find(key);
        ASSERT_NE(names, nullptr) << layer_key_name(key);
        for (const auto& name : *names) EXPECT_TRUE(high.contains(key, name)) << name;
        // The catalogue lists every High term of the layer, once.
        std::set<std::string> listed(names->begin(), names->end());
        // Needed beside the other two checks: with High holding a, b and c, a catalogue of a, b, b
        // has the right count and known names only, yet its set has 2 entries against 3 names.
        EXPECT_EQ(listed.size(), names->size());
        std::size_t in_level = key == LayerKey::Points ? high.points.size() : high.shapes(key)->size();
        EXPECT_EQ(names->size(), in_level) << layer_key_name(key);
    }
    std::size_t sets = 0;
    for (const auto& entry : fs::directory_iterator(maps() / "learning_sets")) {
        LearningSet set = read_learning_set(entry.path());
        // Summed over all layers of the set: a single layer may be empty, but a set that asks for
        // nothing fails.
        std::size_t asked = 0;
        for (const auto& [key, names] : set.items) {
            for (const auto& name : names) EXPECT_TRUE(high.contains(key, name)) << name;
            asked += names.size();
        }
        EXPECT_GT(asked, 0u) << entry.path();
        ++sets;
    }
    EXPECT_GE(sets, 2u);
}

}  // namespace
