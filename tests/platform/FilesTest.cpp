/*
 * Checks file reading, directory listing, atomic replacement of one file or a batch, and the
 * identity that tells whether a name still refers to the same unchanged file. Each test works in a
 * temporary folder made by the FilesTest fixture, which the batch tests inherit. Listing the
 * folder after a write is how the tests see that no temporary file was left behind. Failures are
 * provoked with a missing folder or a read-only one, and the old contents are then read back.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run in parallel out of each
        // other's folder.
        dir = fs::temp_directory_path() / ("gg_files_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was aborted may have left a folder with the same name, since process ids are
        // reused.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // A test may have taken away the owner's write permission, without which the files inside
        // could not be deleted.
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
    // Without write permission no entry can be created or renamed in the folder, so the
    // replacement must fail. Execute permission stays, because read_file below still has to reach
    // the file.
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
    // The order of a listing is not relied on, so names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.json", "b.json", "č.json"}));
}

}  // namespace

namespace {

// Adds nothing to the fixture; it gives the batch tests a suite name of their own.
class AtomicWriteBatchTest : public FilesTest {};

TEST_F(AtomicWriteBatchTest, WritesEachFileFromItsPiecesInOrder) {
    fs::create_directories(dir / "sub");
    write_file_atomic(dir / "a.json", "old a");
    // 3 << 20 is 3,145,728 bytes, and with the two braces the file is expected to hold 3,145,730.
    const std::string big(3 << 20, 'x');  // more than one write's worth
    AtomicWriteBatch batch;
    // The empty piece between the big one and the brace must neither end the file early nor count
    // as an error.
    batch.add(dir / "a.json", {"{", big, "", "}"});
    batch.add(dir / "sub" / "b.json", {"new b"});
    batch.commit();
    // Both files count, although only a.json existed before: the number covers targets put in
    // place, not old files overwritten.
    EXPECT_EQ(batch.replaced(), 2u);
    EXPECT_EQ(read_file(dir / "a.json"), "{" + big + "}");
    EXPECT_EQ(read_file(dir / "sub" / "b.json"), "new b");
    auto names = list_directory(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.json", "sub"}));
    EXPECT_EQ(list_directory(dir / "sub"), std::vector<std::string>{"b.json"});
    // The finished file must be readable by other users, which a temporary created with owner-only
    // permissions would not be unless its mode were changed.
    EXPECT_EQ(fs::status(dir / "a.json").permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST_F(AtomicWriteBatchTest, AFailingFileLeavesEveryTargetOldAndNoTemporary) {
    // The third file cannot be created (its folder is missing), which shows even as root. The two
    // before it were written in full by then, and must not replace their targets.
    write_file_atomic(dir / "a.json", "old a");
    write_file_atomic(dir / "b.json", "old b");
    AtomicWriteBatch batch;
    batch.add(dir / "a.json", {"new a"});
    batch.add(dir / "b.json", {"new b"});
    batch.add(dir / "missing" / "c.json", {"new c"});
    try {
        batch.commit();
        FAIL() << "no exception";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("c.json"), std::string::npos) << e.what();
    }
    // Zero shows that no target is replaced until every file of the batch has been written.
    EXPECT_EQ(batch.replaced(), 0u);
    EXPECT_EQ(read_file(dir / "a.json"), "old a");
    EXPECT_EQ(read_file(dir / "b.json"), "old b");
    auto names = list_directory(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.json", "b.json"}));
}

TEST_F(AtomicWriteBatchTest, IdentityFollowsTheFileNotTheName) {
    const fs::path f = dir / "a.json";
    write_file_atomic(f, "one");
    std::optional<FileIdentity> read_identity;
    // The identity is handed out by the read itself, so it belongs to the content returned and can
    // be compared later with a fresh look at the name.
    EXPECT_EQ(read_file(f, &read_identity), "one");
    ASSERT_TRUE(read_identity.has_value());
    EXPECT_EQ(file_identity(f), read_identity) << "the same file, looked at twice";
    // Replaced by a file of the same size: the name now names another file.
    write_file_atomic(f, "two");
    // "one" and "two" are both three bytes long, so the size alone could not tell these files
    // apart.
    EXPECT_NE(file_identity(f), read_identity);
    // Changed in place, size kept: the times differ, at the file system's resolution at least.
    const std::optional<FileIdentity> before = file_identity(f);
    // A write within the same clock step may leave the times equal, so it is repeated after pauses
    // of 2 ms, at most 100 times. If the identity never changes, the check after the loop fails.
    for (int i = 0; i < 100 && file_identity(f) == before; ++i) {
        ::usleep(2000);
        // Opening for both input and output keeps the existing file without truncating it, so the
        // three bytes are overwritten in place.
        std::ofstream(f, std::ios::binary | std::ios::in | std::ios::out) << "TWO";
    }
    EXPECT_NE(file_identity(f), before);
    EXPECT_EQ(file_identity(dir / "nope.json"), std::nullopt);
    EXPECT_EQ(file_identity(dir), std::nullopt) << "a folder is not a file";
}

}  // namespace

namespace {

TEST_F(AtomicWriteBatchTest, ReplacedFilesStayOpenUntilTakenAndDropped) {
    write_file_atomic(dir / "a.json", "old a");
    AtomicWriteBatch batch;
    batch.add(dir / "a.json", {"new a"});
    batch.add(dir / "b.json", {"new b"});  // nothing replaced: no old file to hold
    batch.commit();
    std::vector<OpenFile> old = batch.take_replaced_files();
    // Two files were written but only a.json had a predecessor, so there is one descriptor.
    ASSERT_EQ(old.size(), 1u);
    // The old content, no longer under any name, is still there through the descriptor.
    char buf[16] = {};
    // Five bytes is the length of "old a"; the zeroed buffer supplies the terminator for the
    // string built from it.
    EXPECT_EQ(::pread(old[0].fd(), buf, sizeof buf, 0), 5);
    EXPECT_EQ(std::string(buf), "old a");
    EXPECT_EQ(read_file(dir / "a.json"), "new a");
    EXPECT_TRUE(batch.take_replaced_files().empty()) << "taken once";
    // The number is copied first, because clearing the vector destroys the OpenFile that owns the
    // descriptor.
    const int fd = old[0].fd();
    old.clear();
    // fcntl returns -1 for a number that is no longer an open descriptor; nothing between the two
    // lines opens a file that could reuse it.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "dropping closes the descriptor";
}

}  // namespace
