// A save that runs out of room: the screens say so by staying open with the player's work, no file is
// left half-written under its own name, no temporary stays behind, and once there is room again the
// same press saves it all.
//
// Two ways of running out. A file-size limit (RLIMIT_FSIZE), which any user can set, makes a write
// stop part-way with EFBIG. And, where the system lets the test mount file systems in a namespace of
// its own, real small tmpfs mounts, one per folder of the data, of which one is full (no blocks, or no
// inodes) while the others have room, so a save can fail at any of its files.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SaveScene.h"
#include "SaveSceneTest.h"

namespace fs = std::filesystem;

namespace {

class FullDiskTest : public SaveSceneTest {};

TEST_F(FullDiskTest, AFileSizeLimitHitPartWayRefusesTheSaveAndKeepsEverything) {
    const std::size_t largest_layer = fresh.at("maps/High_quality/rivers.json").size();
    const std::size_t new_set = fresh.at("maps/learning_sets/Nová sada.json").size();
    struct Case {
        const char* what;
        std::size_t limit;  // bytes
    };
    const Case cases[] = {
        {"not one byte can be written", 0},
        {"every file stops part-way", 100},
        {"the new set is one byte too long", new_set - 1},
        {"the largest layer file is one byte too long", largest_layer - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<bool> expected;
        for (const SaveScene::Step& step : SaveScene::steps()) {
            bool fits = true;
            for (const std::string& file : step.files) fits = fits && fresh.at(file).size() <= c.limit;
            expected.push_back(fits);
        }
        ASSERT_NE(expected, std::vector<bool>(expected.size(), true)) << "the limit stops nothing";

        report(in_child([&] {
            // Past the limit a write fails with EFBIG rather than ending the process.
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            const rlim_t hard = limit.rlim_max;
            limit.rlim_cur = c.limit;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the file-size limit");
            const std::vector<bool> saved = press_each(*scene);
            std::vector<std::string> faults = refused_save_faults(*scene, saved, expected, old, fresh);
            limit.rlim_cur = hard;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            for (std::string& fault : retry_faults(*scene, saved, fresh)) faults.push_back(std::move(fault));
            return joined(faults);
        }));
        scene->restore(old);
    }
}

// In a child: gives it a mount namespace of its own (as root, or else as root of a new user namespace)
// and puts the data below root/maps on tmpfs mounts, one per folder. Empty when done, else the reason
// it cannot be done here.
std::string mount_data_on_tmpfs(const fs::path& root, const FileContents& files) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no mount namespace: ") + std::strerror(errno);
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Keeps the mounts from showing anywhere but in this child.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    for (const char* folder :
         {"maps", "maps/High_quality", "maps/Medium_quality", "maps/Low_quality", "maps/learning_sets"}) {
        const fs::path at = root / folder;
        fs::create_directories(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m,nr_inodes=64,mode=0755") != 0)
            return std::string("cannot mount tmpfs: ") + std::strerror(errno);
    }
    for (const auto& [path, bytes] : files) std::ofstream(root / path, std::ios::binary) << bytes;
    return {};
}

TEST_F(FullDiskTest, AFullFileSystemUnderAnyFolderRefusesItsSavesAndKeepsEverything) {
    const char* const folders[] = {"maps/High_quality", "maps/Medium_quality", "maps/Low_quality", "maps",
                                   "maps/learning_sets"};
    for (const char* folder : folders) {
        for (const bool inodes : {false, true}) {
            SCOPED_TRACE(std::string(folder) + (inodes ? ", no inode left" : ", no block left"));
            const std::vector<bool> expected = saves_outside(folder);
            const std::string reply = in_child([&] {
                const std::string cannot = mount_data_on_tmpfs(scene->root(), old);
                if (!cannot.empty()) return "SKIP " + cannot;
                if (scene->files() != old) return std::string("the data did not arrive on the tmpfs mounts");

                // Shrinks the folder's file system to what it holds.
                const fs::path full = scene->root() / folder;
                struct statvfs st {};
                ::statvfs(full.c_str(), &st);
                // "size=0" would mean no limit at all.
                if (st.f_blocks == st.f_bfree) return std::string("the folder's tmpfs holds nothing");
                const std::string options =
                    inodes ? "nr_inodes=" + std::to_string(st.f_files - st.f_ffree)
                           : "size=" + std::to_string((st.f_blocks - st.f_bfree) * st.f_frsize);
                if (::mount("tmpfs", full.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) != 0)
                    return "cannot shrink the tmpfs (" + options + "): " + std::strerror(errno);
                ::statvfs(full.c_str(), &st);
                if ((inodes ? st.f_favail : st.f_bavail) != 0) return std::string("the tmpfs is not full");

                const std::vector<bool> saved = press_each(*scene);
                std::vector<std::string> faults = refused_save_faults(*scene, saved, expected, old, fresh);
                if (::mount("tmpfs", full.c_str(), "tmpfs", MS_REMOUNT, "size=1m,nr_inodes=64") != 0)
                    return joined(faults) + "cannot grow the tmpfs again";
                for (std::string& fault : retry_faults(*scene, saved, fresh))
                    faults.push_back(std::move(fault));
                return joined(faults);
            });
            if (reply.rfind("SKIP ", 0) == 0) GTEST_SKIP() << reply.substr(5);
            report(reply);
            // The child's mounts went with it; the files on disk were never touched.
            EXPECT_EQ(scene->files(), old);
        }
    }
}

}  // namespace
