/*
 * Exercises reading and scanning layer files ahead of a save, in steps bounded by a byte budget.
 * The tests write files, step the preparation to its end and ask for a file by path and current
 * identity; a result may be offered only while that identity still matches what was read.
 * Forgetting a path makes the preparation read it anew on later steps. The last test covers the
 * other side, the identities a loaded level keeps for its layer files.
 */
#include "mapdata/SavePreparation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "MapdataTestSupport.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LoadData.h"
#include "platform/Files.h"
#include "platform/ResourcePath.h"

namespace fs = std::filesystem;

namespace {

// A layer file in the writer's layout, of about `members` lines of points.
std::string layer_text(int members, double shift = 0) {
    // The shift is added to every x coordinate, so two calls with the same count but different
    // shifts give files with the same names and different data.
    json::Object table;
    for (int i = 0; i < members; ++i)
        table.push_back({"term " + std::to_string(i),
                         json::Object{{"geometry", json::Array{i + shift, 50.5}}, {"rank", 2}, {"capital", false}}});
    return json::dump_indented(json::Value(std::move(table)));
}

// Steps until done; the number of steps it took.
int prepare(SavePreparation& preparation, std::size_t budget) {
    // Starts at one because the call that reports completion is a step too.
    int steps = 1;
    while (!preparation.step(budget)) {
        ++steps;
        // Turns a preparation that makes no progress into a failure instead of a hang.
        if (steps > 1000000) {
            ADD_FAILURE() << "the preparation does not finish";
            break;
        }
    }
    return steps;
}

TEST(SavePreparation, ReadsAndScansEveryFileInSmallSteps) {
    ScratchDir dir;
    // The second text is valid JSON indented by two spaces, so it must be read in full yet
    // reported as not being in the writer's layout.
    const std::string a = layer_text(300), b = "{\n  \"not\": \"indented\"\n}", c = layer_text(1);
    write_file_atomic(dir.path() / "a.json", a);
    write_file_atomic(dir.path() / "b.json", b);
    write_file_atomic(dir.path() / "c.json", c);
    SavePreparation preparation({dir.path() / "a.json", dir.path() / "b.json", dir.path() / "c.json"});
    EXPECT_EQ(preparation.find(dir.path() / "a.json", file_identity(dir.path() / "a.json")), nullptr)
        << "nothing is ready before the first step";
    const int steps = prepare(preparation, 512);
    // The first file alone needs this many full budgets, so fewer steps would mean that some step
    // read much more than it was allowed.
    EXPECT_GT(steps, static_cast<int>(a.size() / 512)) << "a step must not read far past its budget";

    for (const auto& [name, text, indented] :
         {std::tuple{"a.json", a, true}, std::tuple{"b.json", b, false}, std::tuple{"c.json", c, true}}) {
        const fs::path path = dir.path() / name;
        const SavePreparation::Prepared* p = preparation.find(path, file_identity(path));
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->text, text) << name;
        EXPECT_EQ(p->scan.indented(), indented) << name;
        if (indented) {
            // The scan built up over many small steps must find as many members as a single pass
            // over the same text.
            IndentedLayoutScan whole;
            whole.step(text, text.size());
            EXPECT_EQ(p->scan.members().size(), whole.members().size()) << name;
        }
    }
}

TEST(SavePreparation, AFileChangedSinceItWasReadIsNotOffered) {
    ScratchDir dir;
    const fs::path path = dir.path() / "a.json";
    write_file_atomic(path, layer_text(50));
    SavePreparation preparation({path});
    prepare(preparation, 1 << 20);
    // Shows that the result was on offer before the change, so that the null below can only come
    // from the replacement.
    ASSERT_NE(preparation.find(path, file_identity(path)), nullptr);
    write_file_atomic(path, layer_text(50, 1));  // same size, another file
    EXPECT_EQ(preparation.find(path, file_identity(path)), nullptr);
    EXPECT_EQ(preparation.find(path, std::nullopt), nullptr) << "a file that cannot be looked at";

    // Forgotten, it is read again: the new text is offered.
    preparation.forget(path);
    // The preparation had already finished, so this also shows that forgetting a path gives a
    // finished one work to do again.
    prepare(preparation, 1 << 20);
    const SavePreparation::Prepared* p = preparation.find(path, file_identity(path));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text, layer_text(50, 1));
}

TEST(SavePreparation, AFileReplacedWhileBeingReadIsNeverOfferedTorn) {
    ScratchDir dir;
    const fs::path path = dir.path() / "a.json";
    const std::string first = layer_text(400), second = layer_text(400, 7);
    write_file_atomic(path, first);
    SavePreparation preparation({path});
    // Guards the setup: had one step finished the file, the replacement below would come after the
    // reading instead of during it.
    ASSERT_FALSE(preparation.step(1000)) << "the file must take several steps";
    // Replaced part-way: what was read so far belongs to the old file, which the name no longer names.
    write_file_atomic(path, second);
    prepare(preparation, 1000);
    const SavePreparation::Prepared* p = preparation.find(path, file_identity(path));
    // Both outcomes are allowed here: the preparation may give the file up, or offer the new text
    // whole. A mix of the two texts or the old one fails.
    if (p) {
        EXPECT_EQ(p->text, second) << "only the file the name now names may be offered";
    }
    // Whether or not it was offered, the old file's text must not be (the old identity is gone).
    preparation.forget(path);
    prepare(preparation, 1000);
    p = preparation.find(path, file_identity(path));
    // Once forgotten and read without interference, the file must be offered, so giving up for
    // good is not accepted.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text, second);
}

TEST(SavePreparation, AMissingFileIsPassedOverAndTheRestPrepared) {
    ScratchDir dir;
    write_file_atomic(dir.path() / "b.json", layer_text(3));
    // The missing file comes first, so the second is reached only if the failure does not stop the
    // run.
    SavePreparation preparation({dir.path() / "missing.json", dir.path() / "b.json"});
    prepare(preparation, 64);
    EXPECT_EQ(preparation.find(dir.path() / "missing.json", file_identity(dir.path() / "missing.json")),
              nullptr);
    EXPECT_NE(preparation.find(dir.path() / "b.json", file_identity(dir.path() / "b.json")), nullptr);
}

TEST(SavePreparation, LoadedLevelsRecordTheFilesTheyWereReadFrom) {
    // What a save compares against to know a file still reads as the game read it.
    const ResourceRoot root{fixture_root()};
    const MapData level = load_data(root, "High_quality");
    // The identities are stored in the order of kMaskLayers, so one index serves both.
    for (std::size_t i = 0; i < kMaskLayers.size(); ++i) {
        const fs::path file = fixture_root() / "maps" / "High_quality" / std::string(layer_file_name(kMaskLayers[i]));
        // Needed before the comparison, as two empty optionals would compare equal and hide a file
        // that was never recorded.
        ASSERT_TRUE(level.loaded_from[i].has_value()) << file;
        EXPECT_EQ(level.loaded_from[i], file_identity(file)) << file;
    }
    // A failed reload keeps the tables and what they were read from.
    ScratchDir dir;
    // The reload needs a broken file, so it works on a copy and leaves the shared fixtures alone.
    fs::copy(fixture_root() / "maps", dir.path() / "maps", fs::copy_options::recursive);
    MapData reloaded = load_data(ResourceRoot{dir.path()}, "High_quality");
    const auto before = reloaded.loaded_from;
    write_file_atomic(dir.path() / "maps" / "High_quality" / "rivers.json", "{broken");
    EXPECT_ANY_THROW(load_data(ResourceRoot{dir.path()}, "High_quality", kAllFiles, reloaded));
    // Had the identities moved on while the tables stayed old, a save would take the broken file
    // for the one the tables came from.
    EXPECT_EQ(reloaded.loaded_from, before);
}

}  // namespace
