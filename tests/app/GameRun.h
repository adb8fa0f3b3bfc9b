#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

// The built game started as a player would start it, in a folder of our choosing, without a display.
struct GameRun {
    int status = -1;     // exit status, or -1 when the game did not exit normally (a crash, a signal)
    std::string output;  // stdout and stderr together
};

// Starts the game in `dir` and collects what it prints. A game that does not stop within a minute is
// killed, which shows as status 124.
inline GameRun run_game_in(const std::filesystem::path& dir) {
    const std::string cmd = "cd '" + dir.string() +
                            "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 '" +
                            std::string(GG_GAME_BINARY) + "' 2>&1";
    GameRun run;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return run;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) run.output.append(buf.data(), n);
    const int st = ::pclose(p);
    if (WIFEXITED(st)) run.status = WEXITSTATUS(st);
    return run;
}
