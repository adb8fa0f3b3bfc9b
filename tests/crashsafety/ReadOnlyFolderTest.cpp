// A save into a folder that cannot be written (each folder of the data in turn): the saves that need
// it are refused with the player's work kept on screen, the others go through, every file is old or
// new and whole, and once the folder is writable again the same presses save the rest.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SaveScene.h"
#include "SaveSceneTest.h"

namespace fs = std::filesystem;

namespace {

// Root writes into read-only folders regardless; the saves then run as this user instead.
constexpr uid_t kNobody = 65534;

class ReadOnlyFolderTest : public SaveSceneTest {
 protected:
    void hand_to_nobody() {
        for (const auto& entry : fs::recursive_directory_iterator(scene->root()))
            ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
        ASSERT_EQ(::chown(scene->root().c_str(), kNobody, kNobody), 0);
    }
};

TEST_F(ReadOnlyFolderTest, AReadOnlyFolderRefusesTheSavesIntoItAndKeepsEverything) {
    if (::geteuid() == 0) hand_to_nobody();
    const char* const folders[] = {"maps/High_quality", "maps/Medium_quality", "maps/Low_quality", "maps",
                                   "maps/learning_sets"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        const std::vector<bool> expected = saves_outside(folder);
        const fs::path locked = scene->root() / folder;
        report(in_child([&] {
            if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                return std::string("cannot give up root");
            if (::chmod(locked.c_str(), 0555) != 0) return std::string("cannot make the folder read-only");
            const std::vector<bool> saved = press_each(*scene);
            std::vector<std::string> faults = refused_save_faults(*scene, saved, expected, old, fresh);
            if (::chmod(locked.c_str(), 0755) != 0) return joined(faults) + "cannot make the folder writable";
            for (std::string& fault : retry_faults(*scene, saved, fresh)) faults.push_back(std::move(fault));
            return joined(faults);
        }));
        ::chmod(locked.c_str(), 0755);
        scene->restore(old);
    }
}

}  // namespace
