#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
   protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gg_files_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(FilesTest, AtomicWriteReplacesContentAndLeavesNoTemporary) {
    fs::path f = dir / "a.json";
    write_file_atomic(f, "old");
    write_file_atomic(f, "new content");
    EXPECT_EQ(read_file(f), "new content");
    EXPECT_EQ(list_directory(dir), std::vector<std::string>{"a.json"});
}

TEST_F(FilesTest, FailedWriteKeepsOldFile) {
    if (::geteuid() == 0) {
        // Root ignores directory permissions; a missing folder still shows the failure path.
        EXPECT_THROW(write_file_atomic(dir / "missing" / "a.json", "x"), FileError);
        return;
    }
    fs::path f = dir / "a.json";
    write_file_atomic(f, "old");
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(write_file_atomic(f, "new"), FileError);
    EXPECT_EQ(read_file(f), "old");
}

TEST_F(FilesTest, ErrorsNameTheFile) {
    try {
        read_file(dir / "nope.json");
        FAIL() << "no exception";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("nope.json"), std::string::npos) << e.what();
    }
    EXPECT_THROW(list_directory(dir / "nowhere"), FileError);
}

TEST_F(FilesTest, ListingHoldsEveryEntryOnce) {
    for (auto n : {"b.json", "a.json", "č.json"}) write_file_atomic(dir / n, "{}");
    auto names = list_directory(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.json", "b.json", "č.json"}));
}

}  // namespace
