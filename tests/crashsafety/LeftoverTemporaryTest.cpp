// What a killed save leaves behind: a temporary beside the file it was to replace, maybe holding all of
// the new content. The menu must not take one for a quiz set, loading must not mind them, and the next
// save into the folder removes those old enough that no running save can own them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "SaveScene.h"
#include "SaveSceneTest.h"

namespace fs = std::filesystem;

namespace {

class LeftoverTemporaryTest : public SaveSceneTest {
 protected:
    void plant(const std::string& path, const std::string& bytes, std::chrono::hours age) {
        const fs::path file = scene->root() / path;
        std::ofstream(file, std::ios::binary) << bytes;
        fs::last_write_time(file, fs::file_time_type::clock::now() - age);
    }
};

TEST_F(LeftoverTemporaryTest, LeftoversAreNoSetsAndTheNextSaveRemovesTheStaleOnes) {
    const std::string whole_set = old.at("maps/learning_sets/Řeky a města.json");
    const std::string& rivers = old.at("maps/High_quality/rivers.json");
    using std::chrono::hours;
    plant("maps/learning_sets/.tmp-Ab12Cd", whole_set, hours(2));
    plant("maps/High_quality/.tmp-Xy98Zw", rivers.substr(0, rivers.size() / 2), hours(30));
    plant("maps/.tmp-Qq11Qq", "", hours(2));
    // Young enough to belong to a save still under way in another game.
    plant("maps/learning_sets/.tmp-Fresh0", whole_set, hours(0));
    plant("maps/Low_quality/.tmp-Fresh1", "{", hours(0));
    // A set the player named so is a set like any other.
    plant("maps/learning_sets/.tmp-ab.json", whole_set, hours(2));

    // The menu lists exactly the set files, ".tmp-ab" among them; the levels load.
    EXPECT_EQ(scene->temporaries().size(), 5u);
    for (const std::string& fault : scene->reader_faults()) ADD_FAILURE() << fault;

    ASSERT_TRUE(scene->press_all());
    EXPECT_EQ(scene->temporaries(),
              (std::vector<std::string>{"maps/Low_quality/.tmp-Fresh1", "maps/learning_sets/.tmp-Fresh0"}));
    FileContents expected = fresh;
    expected["maps/learning_sets/.tmp-ab.json"] = whole_set;
    EXPECT_EQ(scene->files(), expected);
    for (const std::string& fault : scene->reader_faults()) ADD_FAILURE() << fault;
}

}  // namespace
