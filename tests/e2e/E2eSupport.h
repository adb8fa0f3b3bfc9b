#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "../support/XvfbProcess.h"
#include "platform/Surface.h"

// A virtual X display (Xvfb) for one test program, and the game running on it, driven with xdotool
// as a player would drive it.
class VirtualDisplay {
 public:
    VirtualDisplay(int width = 1920, int height = 1080);
    bool ok() const { return xvfb_.ok(); }
    const std::string& name() const { return xvfb_.name(); }  // ":N"
    // Runs a shell command with DISPLAY set to this display; returns its exit status.
    int run(const std::string& command) const;
    // Saves the whole screen as PNG.
    bool screenshot(const std::filesystem::path& png) const;

 private:
    XvfbProcess xvfb_;
};

class GameProcess {
 public:
    // Starts the built game in `dir` on `display`; stdout and stderr go to dir/game.log.
    GameProcess(const VirtualDisplay& display, const std::filesystem::path& dir);
    ~GameProcess();
    // Waits for the game's window to be mapped and to show the menu it starts on; false on time-out.
    bool wait_for_window(int seconds = 30);
    // Waits for the process to end; its exit status, or -1 on time-out or abnormal end.
    int wait_for_exit(int seconds = 20);
    std::string log() const;

 private:
    const VirtualDisplay& display_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

// A scratch copy of the fixture maps below a fresh folder; removed by the destructor.
class ScratchGameDir {
 public:
    ScratchGameDir();
    ~ScratchGameDir();
    const std::filesystem::path& path() const { return dir_; }

 private:
    std::filesystem::path dir_;
};

// A press as a player makes it: the left button held for a tenth of a second, then released, and a
// few frames' time before the next step. An xdotool command line for VirtualDisplay::run.
std::string press_at(int x, int y);

// The whole screen saved as `name` in the build folder, and read back for its pixels.
Surface shot(const VirtualDisplay& display, const std::string& name);
