// Names in the map folder that are no ordinary data file: a named pipe would hold a reader until some
// other program wrote into it, a link to /dev/zero would be read until the memory ran out, a folder
// cannot be read at all, and a file of gigabytes is no file the game wrote. Every reader refuses them
// unread, with a FileError that names the file; the menu and the learning keeper then go on as they
// do with any other file they cannot read. A link to a regular file is followed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../screens/ScreenTestSupport.h"
#include "app/LearningKeeper.h"
#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
#include "mapdata/LayerReader.h"
#include "mapdata/LearningRecord.h"
#include "mapdata/LearningSet.h"
#include "mapdata/LoadData.h"
#include "mapdata/SavePreparation.h"
#include "mapdata/TermCatalog.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "screens/MenuLoopManager.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Frees a reader stuck on a named pipe, so that a failing test fails instead of hanging: once the
// patience is over, it opens the pipe for writing and closes it again, which ends the reader's wait
// (the reader then finds an empty text). Whether it had to step in is for the test to judge.
class PipeWatchdog {
 public:
    static constexpr auto kPatience = 10s;

    explicit PipeWatchdog(fs::path pipe)
        : thread_([this, pipe = std::move(pipe)](std::stop_token stop) {
              {
                  std::unique_lock lock(mutex_);
                  wake_.wait_for(lock, stop, kPatience, [] { return false; });
              }
              while (!stop.stop_requested()) {
                  const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      stepped_in_ = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(10ms);
              }
          }) {}

    bool stepped_in() const { return stepped_in_; }

 private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::atomic<bool> stepped_in_ = false;
    std::jthread thread_;  // last: started once the members it uses exist, stopped and joined first
};

// What a reader made of a file.
struct Outcome {
    enum class Kind { Read, FileRefused, DataRefused } kind;
    std::string message;
};

Outcome outcome_of(const std::function<void()>& read) {
    try {
        read();
        return {Outcome::Kind::Read, ""};
    } catch (const FileError& e) {
        return {Outcome::Kind::FileRefused, e.what()};
    } catch (const DataError& e) {
        return {Outcome::Kind::DataRefused, e.what()};
    }
}

std::string kind_name(Outcome::Kind kind) {
    switch (kind) {
        case Outcome::Kind::Read:
            return "read";
        case Outcome::Kind::FileRefused:
            return "FileError";
        case Outcome::Kind::DataRefused:
            return "DataError";
    }
    return "?";
}

// A reader of one kind of file, and where that file lies in the map folder.
struct Reader {
    std::string kind;
    std::string file;       // below maps/
    std::size_t max_bytes;  // the bound its messages name
    std::string bound;      // the bound in the messages' words
    std::function<void(const fs::path&)> read;
};

const std::vector<Reader>& readers() {
    static const std::vector<Reader> list = {
        {"quiz set", "learning_sets/Zvláštní.json", kMaxLearningSetBytes, "4 MiB",
         [](const fs::path& f) { read_learning_set(f); }},
        {"catalogue", "terms.json", TermCatalog::kMaxFileBytes, "32 MiB",
         [](const fs::path& f) { TermCatalog::read(f); }},
        // As the learning keeper reads it.
        {"learning record", "progress.json", LearningRecord::kMaxFileBytes, "16 MiB",
         [](const fs::path& f) {
             LearningRecord::from_json(json::load_file(f, LearningRecord::kMaxFileBytes), "");
         }},
        {"points layer", "High_quality/cities.json", LayerReader::kMaxFileBytes, "512 MiB",
         [](const fs::path& f) { LayerReader().read_points(f); }},
        {"shape layer", "High_quality/rivers.json", LayerReader::kMaxFileBytes, "512 MiB",
         [](const fs::path& f) { LayerReader().read_shapes(f); }},
    };
    return list;
}

void make_pipe(const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0) << file; }

void link_to_zero(const fs::path& file) { fs::create_symlink("/dev/zero", file); }

// A file of `size` bytes, all zero, that takes no room on the disk (a hole).
void sparse_file(const fs::path& file, std::uint64_t size) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << file;
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0) << file;
    ::close(fd);
}

class SpecialFilesTest : public SdlTestSuite {
 protected:
    void SetUp() override {
        root = fresh_test_dir("gg_special_");
        fs::copy(fs::path(GG_FIXTURES_DIR) / "maps", root / "maps", fs::copy_options::recursive);
        ctx.root = ResourceRoot{root};
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path maps() const { return root / "maps"; }
    // As the readers name it in messages.
    std::string path_of(const std::string& file) const { return ctx.root.path("maps/" + file).string(); }
    // The file replaced by nothing, so that the damage can take its name.
    fs::path cleared(const std::string& file) const {
        const fs::path path = maps() / file;
        fs::remove(path);
        return path;
    }

    fs::path root;
    Surface screen{1920, 1080, Surface::Kind::Opaque};
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random{1};
    ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{}};
};

TEST_F(SpecialFilesTest, EveryReaderRefusesWhatIsNotARegularFileUnreadAndSaysWhatItIs) {
    struct Damage {
        std::string what;
        std::function<void(const fs::path&)> make;
        std::string words;
    };
    const Damage damages[] = {
        {"a named pipe", make_pipe, "not a regular file (a named pipe)"},
        {"a link to /dev/zero", link_to_zero, "not a regular file (a device)"},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file (a folder)"},
    };
    for (const Reader& reader : readers()) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(reader.kind + " as " + damage.what);
            const fs::path file = cleared(reader.file);
            damage.make(file);
            PipeWatchdog watchdog(file);
            const Outcome outcome = outcome_of([&] { reader.read(file); });
            EXPECT_FALSE(watchdog.stepped_in()) << "the reader waited on the pipe";
            EXPECT_EQ(kind_name(outcome.kind), "FileError") << outcome.message;
            EXPECT_EQ(outcome.message, path_of(reader.file) + ": " + damage.words);
            fs::remove_all(file);
        }
    }
}

TEST_F(SpecialFilesTest, AFileOneByteOverItsReadersBoundIsRefusedUnreadAndOneAtTheBoundIsRead) {
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.kind);
        const fs::path file = cleared(reader.file);
        sparse_file(file, reader.max_bytes + 1);
        const Outcome over = outcome_of([&] { reader.read(file); });
        EXPECT_EQ(kind_name(over.kind), "FileError") << over.message;
        EXPECT_EQ(over.message, path_of(reader.file) +
                                    ": too large: " + std::to_string(reader.max_bytes + 1) +
                                    " bytes, more than the " + reader.bound + " such a file may hold");

        // Half a gigabyte of zeros for a layer would only show the same for a high cost.
        if (reader.max_bytes > (std::size_t{64} << 20)) continue;
        sparse_file(file, reader.max_bytes);
        const Outcome at = outcome_of([&] { reader.read(file); });
        EXPECT_EQ(kind_name(at.kind), "DataError")
            << "read, and refused only for being no JSON: " << at.message;
    }
}

TEST_F(SpecialFilesTest, ALinkToARegularFileIsFollowedAndReadAsTheFileItself) {
    for (const Reader& reader : readers()) {
        if (reader.kind == "learning record") continue;  // the fixture maps hold none
        SCOPED_TRACE(reader.kind);
        const std::string target =
            reader.kind == "quiz set" ? "learning_sets/Řeky a města.json" : reader.file;
        const fs::path original = root / "original.json";
        fs::copy_file(maps() / target, original, fs::copy_options::overwrite_existing);
        const fs::path file = cleared(reader.file);
        fs::create_symlink(original, file);
        const Outcome outcome = outcome_of([&] { reader.read(file); });
        EXPECT_EQ(kind_name(outcome.kind), "read") << outcome.message;
        fs::remove(file);
    }
    // Read through the link, the file gives what it gives read directly.
    fs::create_symlink(maps() / "learning_sets" / "Řeky a města.json", maps() / "Odkaz.json");
    EXPECT_EQ(read_learning_set(maps() / "Odkaz.json"),
              read_learning_set(maps() / "learning_sets" / "Řeky a města.json"));
}

TEST_F(SpecialFilesTest, AtStartUpALevelWithAPipeForALayerFileIsRefusedNamingIt) {
    const std::string file = "High_quality/lakes.json";
    make_pipe(cleared(file));
    PipeWatchdog watchdog(maps() / file);
    const Outcome outcome = outcome_of([&] { load_data(ctx.root, "High_quality"); });
    EXPECT_FALSE(watchdog.stepped_in()) << "the loader waited on the pipe";
    EXPECT_EQ(kind_name(outcome.kind), "FileError") << outcome.message;
    EXPECT_NE(outcome.message.find(path_of(file) + ": not a regular file"), std::string::npos)
        << outcome.message;
}

TEST_F(SpecialFilesTest, TheMenuSkipsSuchSetsWithAMessageAndListsTheOthers) {
    const fs::path sets = maps() / "learning_sets";
    make_pipe(sets / "Roura.json");
    link_to_zero(sets / "Nula.json");
    fs::create_directory(sets / "Složka.json");
    sparse_file(sets / "Obří.json", kMaxLearningSetBytes + 1);

    PipeWatchdog watchdog(sets / "Roura.json");
    ::testing::internal::CaptureStderr();
    MenuLoopManager menu(ctx);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(watchdog.stepped_in()) << "the menu waited on the pipe";

    std::vector<std::string> names;
    for (const QuizButton& b : menu.maps) names.push_back(b.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Evropa - státy", "Řeky a města"}));
    const std::string lead = "quiz set skipped: " + ctx.root.path("maps/learning_sets/").string();
    for (const std::string& line :
         {lead + "Roura.json: not a regular file (a named pipe)\n",
          lead + "Nula.json: not a regular file (a device)\n",
          lead + "Složka.json: not a regular file (a folder)\n",
          lead + "Obří.json: too large: " + std::to_string(kMaxLearningSetBytes + 1) +
              " bytes, more than the 4 MiB such a file may hold\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\nin:\n" << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 4) << said;
}

TEST_F(SpecialFilesTest, TheLearningKeeperSetsSuchARecordAsideAndStartsAnew) {
    struct Damage {
        std::string what;
        std::function<void(const fs::path&)> make;
        std::string words;
        fs::file_type aside;  // what the name set aside is: the damaged name itself, untouched
    };
    const Damage damages[] = {
        {"a named pipe", make_pipe, "not a regular file (a named pipe)", fs::file_type::fifo},
        {"a link to /dev/zero", link_to_zero, "not a regular file (a device)", fs::file_type::symlink},
        {"a file over the bound",
         [](const fs::path& f) { sparse_file(f, LearningRecord::kMaxFileBytes + 1); }, "too large",
         fs::file_type::regular},
    };
    const TermRef praha{LayerKey::Points, "Praha"};
    std::int64_t now = 1'750'000'000;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const fs::path record = maps() / "progress.json";
        damage.make(record);
        std::optional<LearningRecord> saved;
        {
            LearningKeeper keeper(ctx.root, [&] { return now; });
            PipeWatchdog watchdog(record);
            ::testing::internal::CaptureStderr();
            keeper.load();
            const std::string said = ::testing::internal::GetCapturedStderr();
            EXPECT_FALSE(watchdog.stepped_in()) << "the keeper waited on the pipe";
            EXPECT_TRUE(keeper.record().empty());
            EXPECT_EQ(said.rfind("learning record set aside as progress.json.broken-", 0), 0u) << said;
            EXPECT_NE(said.find(", starting anew: " + ctx.root.path("maps/progress.json").string() + ": " +
                                damage.words),
                      std::string::npos)
                << said;

            // The next answers go into a new file of their own.
            keeper.answered(praha, false, 0);
            keeper.at_exit();
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(record))) << "a new record was written";
            saved = LearningRecord::from_json(json::load_file(record), "progress.json");
        }
        EXPECT_EQ(saved->size(), 1u);
        EXPECT_NE(saved->find(praha), nullptr);

        // Set aside under a name of its own.
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(maps()))
            if (e.path().filename().string().starts_with("progress.json.broken-")) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::symlink_status(aside.front()).type(), damage.aside);
        fs::remove(aside.front());
        fs::remove(record);
        now += 10;
    }
}

}  // namespace

namespace {

// The term creator reads the layer files ahead of a save, over its frames: a pipe in a layer file's
// place must not hold a frame, and the files after it are still prepared.
TEST_F(SpecialFilesTest, TheReadAheadOfASavePassesOverAPipeWithoutWaiting) {
    const std::string file = "High_quality/rivers.json";
    make_pipe(cleared(file));
    PipeWatchdog watchdog(maps() / file);
    const fs::path after = maps() / "Medium_quality" / "rivers.json";
    SavePreparation preparation({maps() / file, after});
    for (int i = 0; i < 100000 && !preparation.done(); ++i) preparation.step(1 << 20);
    EXPECT_FALSE(watchdog.stepped_in()) << "the read-ahead waited on the pipe";
    EXPECT_TRUE(preparation.done());
    EXPECT_EQ(preparation.find(maps() / file, file_identity(maps() / file)), nullptr);
    EXPECT_NE(preparation.find(after, file_identity(after)), nullptr);
}

}  // namespace
