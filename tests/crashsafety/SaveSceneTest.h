#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../screens/ScreenTestSupport.h"
#include "SaveScene.h"

// A scene ready to save in a scratch folder, with the files as they are before any save (`old`) and as
// one uninterrupted run of every save leaves them in a second scratch copy (`fresh`).
class SaveSceneTest : public SdlTestSuite {
 protected:
    void SetUp() override {
        dir = fresh_test_dir("gg_crash_");
        scene = std::make_unique<SaveScene>(dir / "scene");
        old = scene->files();
        SaveScene reference(dir / "reference");
        ASSERT_TRUE(reference.press_all());
        fresh = reference.files();
        const SaveProgress full = save_progress(fresh, old, fresh);
        ASSERT_TRUE(full.faults.empty()) << full.faults.front();
        ASSERT_EQ(full.overall(), static_cast<int>(total_files()));
        ASSERT_TRUE(reference.reader_faults().empty());
    }
    void TearDown() override {
        scene.reset();
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
            if (entry.is_directory())
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }

    static std::size_t total_files() {
        std::size_t n = 0;
        for (const auto& step : SaveScene::steps()) n += step.files.size();
        return n;
    }

    // Faults, one per line, as a child sends them back.
    static std::string joined(const std::vector<std::string>& faults) {
        std::string out;
        for (const std::string& fault : faults) out += fault + "\n";
        return out;
    }
    // Every line of a child's reply is a failure of the running test.
    static void report(const std::string& reply) {
        std::istringstream lines(reply);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) ADD_FAILURE() << line;
    }

    std::filesystem::path dir;
    std::unique_ptr<SaveScene> scene;
    FileContents old, fresh;
};
