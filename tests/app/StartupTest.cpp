// Start-up with broken map files: the game must stop in order, name the file and the fault, and
// end with a non-zero status, never crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

struct GameRun {
    int status = -1;  // exit status, or -1 when the game did not exit normally
    std::string output;
};

// Starts the game in `dir` without a display and collects what it prints.
GameRun run_game_in(const fs::path& dir) {
    std::string cmd = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 '" +
                      std::string(GG_GAME_BINARY) + "' 2>&1";
    GameRun run;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return run;
    std::array<char, 4096> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) run.output.append(buf.data(), n);
    int st = ::pclose(p);
    if (WIFEXITED(st)) run.status = WEXITSTATUS(st);
    return run;
}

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
