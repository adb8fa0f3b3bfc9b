// Start-up with broken map files: the game must stop in order, name the file and the fault, and
// end with a non-zero status, never crash. Every kind of damage is walked through in
// tests/hardening/BadFilesTest.cpp on the High level's files; these cases reach the other levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "GameRun.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct Case {
    const char* what;
    std::string file;  // below maps/
    std::function<void(const fs::path&)> damage;
    std::string fault;  // a word the message must hold
};

TEST(Startup, BrokenMapFilesStopTheGameWithAMessageNamingTheFile) {
    const Case cases[] = {
        {"missing layer file", "High_quality/cities.json", [](const fs::path& f) { fs::remove(f); },
         "No such file"},
        {"truncated layer file", "Low_quality/polygons.json",
         [](const fs::path& f) {
             auto size = fs::file_size(f);
             fs::resize_file(f, size / 2);
         },
         "line"},
        {"layer file not an object", "Medium_quality/rivers.json", [](const fs::path& f) { write(f, "[]"); },
         "object"},
        {"missing catalogue", "terms.json", [](const fs::path& f) { fs::remove(f); }, "No such file"},
        {"catalogue not JSON", "terms.json", [](const fs::path& f) { write(f, "{\"points\": [\"Praha\""); },
         "line"},
    };
    for (const auto& c : cases) {
        fs::path dir = fs::temp_directory_path() / ("gg_startup_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(fs::path(GG_FIXTURES_DIR) / "maps", dir / "maps", fs::copy_options::recursive);
        c.damage(dir / "maps" / c.file);

        GameRun run = run_game_in(dir);
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.file), std::string::npos) << c.what << ": message names the file\n"
                                                              << run.output;
        EXPECT_NE(run.output.find(c.fault), std::string::npos) << c.what << ": message names the fault\n"
                                                               << run.output;
        EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << c.what << "\n" << run.output;
        fs::remove_all(dir);
    }
}

}  // namespace
