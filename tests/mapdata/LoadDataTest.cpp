/*
 * Tests load_data in both its forms: one returns the whole MapData of a level folder, the other
 * reloads only the files flagged in a ChangeMask into an existing MapData. Each test works on its
 * own scratch copy of the maps, so it can rewrite, rename or remove files. Full loads are compared
 * with what the general JSON reader finds in the same files, and reloads with levels loaded
 * separately or copied beforehand. Together the tests pin which mask position stands for which
 * file, and that a failed reload changes nothing in its target.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "MapdataTestSupport.h"
#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/LoadData.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// A scratch copy of the fixture maps, free to be changed.
class LoadDataTest : public ::testing::Test {
 protected:
    // gtest builds a new fixture object for each test, so changes to the copied files do not carry
    // over to the next one. The root is the folder above maps, because file() adds "maps/" itself.
    void SetUp() override {
        fs::copy(fixture_root() / "maps", scratch.path() / "maps", fs::copy_options::recursive);
        root = ResourceRoot{scratch.path()};
    }
    fs::path file(std::string_view level, LayerKey key) const {
        return root.path("maps/" + std::string(level) + "/" + std::string(layer_file_name(key)));
    }
    ScratchDir scratch;
    ResourceRoot root;
};

// The general reader gives an independent view of a layer file: names in order and every number.
void expect_matches_file(const PointTable& table, const fs::path& path) {
    json::Value file = json::load_file(path);
    // Entries are compared by index below, so the sizes must agree first. A failed ASSERT returns
    // only from this helper; the calling test carries on with its next check.
    ASSERT_EQ(table.size(), file.as_object().size()) << path;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [name, record] = table.entries()[i];
        const auto& [file_name, file_record] = file.as_object()[i];
        EXPECT_EQ(name, file_name);
        const auto& xy = file_record.find("geometry")->as_array();
        // The comparison is exact, without a tolerance: both readers must turn the same digits
        // into the same double.
        EXPECT_EQ(record.geometry, (Point{xy[0].as_double(), xy[1].as_double()})) << name;
        EXPECT_EQ(record.rank, file_record.find("rank")->as_double()) << name;
        EXPECT_EQ(record.capital, file_record.find("capital")->as_bool()) << name;
    }
}

void expect_matches_file(const ShapeTable& table, const fs::path& path) {
    json::Value file = json::load_file(path);
    ASSERT_EQ(table.size(), file.as_object().size()) << path;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [name, record] = table.entries()[i];
        const auto& [file_name, file_record] = file.as_object()[i];
        EXPECT_EQ(name, file_name);
        const auto& parts = file_record.find("geometry")->as_array();
        // The part count, and below it the point count, is asserted before indexing, since a
        // shorter table would otherwise be read past its end.
        ASSERT_EQ(record.geometry.size(), parts.size()) << name;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const auto& points = parts[p].find("points")->as_array();
            ASSERT_EQ(record.geometry[p].points.size(), points.size()) << name;
            for (std::size_t k = 0; k < points.size(); ++k) {
                const auto& xy = points[k].as_array();
                EXPECT_EQ(record.geometry[p].points[k], (Point{xy[0].as_double(), xy[1].as_double()}))
                    << name;
            }
            const auto& bbox = parts[p].find("bbox")->as_array();
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_EQ(record.geometry[p].bbox[k], bbox[k].as_double()) << name;
        }
    }
}

// Points has a table type of its own and is checked separately; the four shape layers are reached
// by key through shapes().
TEST_F(LoadDataTest, EveryLevelLoadsWhatItsFilesHold) {
    for (std::string_view level : kLevelFolders) {
        MapData data = load_data(root, level);
        expect_matches_file(data.points, file(level, LayerKey::Points));
        for (LayerKey key :
             {LayerKey::Polygons, LayerKey::BluePolygons, LayerKey::Lines, LayerKey::NewPolygons})
            expect_matches_file(*data.shapes(key), file(level, key));
        // The shipped user layer is "{}".
        EXPECT_TRUE(data.new_polygons.empty());
        // Guards against a comparison that passes only because both sides are empty.
        EXPECT_FALSE(data.polygons.empty());
    }
}

// One flag at a time: start from the High level, reload one file from a folder whose files all differ
// from High's, and only that file's table may change.
TEST_F(LoadDataTest, EachMaskPositionReplacesExactlyItsTable) {
    // Make the Low folder differ from High in every file, the user layer included.
    write_file_atomic(
        file("Low_quality", LayerKey::NewPolygons),
        R"({"Moje": {"geometry": [{"points": [[0, 0], [1, 0], [1, 1], [0, 0]], "bbox": [0, 0, 1, 1]}]}})");
    const MapData high = load_data(root, "High_quality");
    const MapData low = load_data(root, "Low_quality");
    // If some table were equal in both folders, the loop below would pass for it even when the
    // wrong file was read, so the test stops here.
    for (LayerKey key : kAllLayerKeys) {
        bool differs = key == LayerKey::Points ? !same_table(high.points, low.points)
                                               : !same_table(*high.shapes(key), *low.shapes(key));
        ASSERT_TRUE(differs) << layer_key_name(key) << " must differ between the two folders for this test";
    }

    for (std::size_t position = 0; position < 5; ++position) {
        SCOPED_TRACE("mask position " + std::to_string(position));
        ChangeMask mask{};
        mask[position] = true;
        // Starts again from High for each position; otherwise tables replaced in earlier rounds
        // would still be the Low ones.
        MapData out = load_data(root, "High_quality");
        MapData& returned = load_data(root, "Low_quality", mask, out);
        EXPECT_EQ(&returned, &out);
        for (LayerKey key : kAllLayerKeys) {
            // At position 0, for example, only points may come from Low, and the four shape tables
            // must still equal those of High.
            const MapData& expected = key == kMaskLayers[position] ? low : high;
            if (key == LayerKey::Points)
                EXPECT_TRUE(same_table(out.points, expected.points)) << layer_key_name(key);
            else
                EXPECT_TRUE(same_table(*out.shapes(key), *expected.shapes(key))) << layer_key_name(key);
        }
    }
}

TEST_F(LoadDataTest, MaskPositionsFollowFileNames) {
    // The positions follow the alphabetical order of the file names. The names are spelled out
    // here instead of being taken from kMaskLayers, so a change to that order is noticed.
    const std::string_view expected[] = {"cities.json", "custom_polygons.json", "lakes.json", "polygons.json",
                                         "rivers.json"};
    for (std::size_t position = 0; position < 5; ++position) {
        // Removing exactly the file of this position must make exactly this mask fail.
        fs::path path = root.path("maps/High_quality/" + std::string(expected[position]));
        fs::path aside = path.string() + ".aside";
        fs::rename(path, aside);
        ChangeMask mask{};
        mask[position] = true;
        MapData out;
        EXPECT_THROW(load_data(root, "High_quality", mask, out), FileError) << expected[position];
        // The other four masks must succeed while the file is away, which shows that a file
        // without a flag is not needed at all.
        for (std::size_t other = 0; other < 5; ++other) {
            if (other == position) continue;
            ChangeMask other_mask{};
            other_mask[other] = true;
            EXPECT_NO_THROW(load_data(root, "High_quality", other_mask, out)) << expected[other];
        }
        // Put back before the next position, whose other masks would fail if this file were still
        // missing.
        fs::rename(aside, path);
    }
}

TEST_F(LoadDataTest, AllFlagsFalseReadsNothing) {
    MapData out = load_data(root, "Medium_quality");
    // A full copy, because out itself is handed to the call and could not serve as its own
    // reference.
    const MapData before = out;
    // A folder that does not exist shows that nothing is even opened.
    MapData& returned = load_data(root, "No_such_level", ChangeMask{}, out);
    EXPECT_EQ(&returned, &out);
    EXPECT_TRUE(same_level(out, before));
}

// One way to spoil a file of the High level. The fault words are checked only for files with bad
// content; for a removed file the message has to hold the path.
struct BrokenFile {
    std::string name;
    LayerKey key;
    std::string content;  // empty: the file is removed
    std::string fault;
};

TEST_F(LoadDataTest, AFailedLoadNamesTheFileAndLeavesTheLevelAsItWas) {
    // The "empty lakes" case holds a single space, because an empty string here means that the
    // file is removed. The reader must report a file of mere whitespace as empty too.
    const std::vector<BrokenFile> cases = {
        {"missing cities", LayerKey::Points, "", ""},
        {"missing rivers", LayerKey::Lines, "", ""},
        {"empty lakes", LayerKey::BluePolygons, " ", "empty"},
        {"truncated polygons", LayerKey::Polygons, R"({"Česko": {"geometry": [{"points": [[12.1, 50.3],)",
         "the text ends"},
        {"not JSON rivers", LayerKey::Lines, "rivers", "one object"},
        {"bad bbox in the user layer", LayerKey::NewPolygons,
         R"({"Moje": {"geometry": [{"points": [[0, 0]], "bbox": [0, 0, 1]}]}})", "four numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = file("High_quality", c.key);
        // Read before the file is spoiled, so that it can be restored at the end of the round.
        std::string original = read_file(path);
        if (c.content.empty())
            fs::remove(path);
        else
            write_file_atomic(path, c.content);

        // out starts with the Low level and the failing call asks for all files of High, so a
        // table moved in too early would show up as a difference from before.
        MapData out = load_data(root, "Low_quality");
        const MapData before = out;
        try {
            load_data(root, "High_quality", kAllFiles, out);
            ADD_FAILURE() << "loaded without error";
        } catch (const FileError& e) {
            EXPECT_TRUE(c.content.empty()) << e.what();
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        } catch (const DataError& e) {
            EXPECT_FALSE(c.content.empty()) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(path.string() + ": ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
        // The files read before the broken one must not have been moved in either.
        EXPECT_TRUE(same_level(out, before));
        // Without this, a later case would meet two broken files and its error might name the
        // wrong one.
        write_file_atomic(path, original);
    }
}

// The second load must go back to the disk instead of reusing what the first one read from the
// same path.
TEST_F(LoadDataTest, ReloadSeesAChangedFile) {
    MapData out = load_data(root, "High_quality");
    write_file_atomic(file("High_quality", LayerKey::Points),
                      R"({"Nov\u00e9 m\u011bsto": {"geometry": [15.5, 49.5], "rank": 2, "capital": false}})");
    load_data(root, "High_quality", ChangeMask{true, false, false, false, false}, out);
    // A size of 1 shows that the reloaded table replaces the old one; merging would have kept the
    // earlier cities.
    ASSERT_EQ(out.points.size(), 1u);
    ASSERT_NE(out.points.find("Nové město"), nullptr);
    EXPECT_EQ(out.points.find("Nové město")->rank, 2);
}

}  // namespace
