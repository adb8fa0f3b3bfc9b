#include "E2eSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Surface.h"

namespace fs = std::filesystem;

namespace {

bool wait_pid(pid_t pid, int seconds, int& status) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) : xvfb_(width, height) {}

int VirtualDisplay::run(const std::string& command) const {
    std::string cmd = "DISPLAY=" + name() + " " + command;
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool VirtualDisplay::screenshot(const fs::path& png) const {
    return run("import -window root '" + png.string() + "'") == 0;
}

GameProcess::GameProcess(const VirtualDisplay& display, const fs::path& dir) : display_(display), dir_(dir) {
    pid_ = ::fork();
    if (pid_ == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        std::FILE* log = std::freopen("game.log", "w", stdout);
        if (!log) ::_exit(126);
        ::dup2(::fileno(stdout), 2);
        ::setenv("DISPLAY", display.name().c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("SDL_VIDEODRIVER");  // the unit tests run headless; this one needs the real window
        // System libraries loaded by SDL's X11 driver keep allocations until exit; memory errors
        // are still caught, leaks are the long-play soak's business.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::execl(GG_GAME_BINARY, GG_GAME_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

GameProcess::~GameProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int st;
        ::waitpid(pid_, &st, 0);
    }
}

bool GameProcess::wait_for_window(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    if (display_.run("timeout " + std::to_string(seconds) +
                     " xdotool search --sync --onlyvisible --name '^Zem' >/dev/null 2>&1") != 0)
        return false;
    // A mapped window may not show its first frame yet (on a busy machine the maps take a while to
    // load): wait for the menu the game starts on, its first entry outlined on white, before a test
    // looks at pixels or presses anything.
    const fs::path png = dir_ / "wait_for_window.png";
    while (std::chrono::steady_clock::now() < deadline) {
        if (display_.screenshot(png)) {
            try {
                const Surface s = Surface::load_png(png);
                if (s.width() > 1500 && s.height() > 500 && s.get_pixel(0, 35) == Color{0, 0, 0} &&
                    s.get_pixel(1500, 500) == Color{255, 255, 255})
                    return true;
            } catch (const std::exception&) {
                // A screenshot taken while the window was changing; look again.
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

int GameProcess::wait_for_exit(int seconds) {
    int st = 0;
    if (!wait_pid(pid_, seconds, st)) return -1;
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string GameProcess::log() const {
    std::ifstream in(dir_ / "game.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ScratchGameDir::ScratchGameDir() {
    dir_ = fs::temp_directory_path() /
           ("gg_e2e_" + std::to_string(::getpid()) + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
    fs::copy(fs::path(GG_FIXTURES_DIR) / "maps", dir_ / "maps", fs::copy_options::recursive);
}

ScratchGameDir::~ScratchGameDir() { fs::remove_all(dir_); }

std::string press_at(int x, int y) {
    return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
           " mousedown 1 sleep 0.1 mouseup 1 sleep 0.4";
}

Surface shot(const VirtualDisplay& display, const std::string& name) {
    const auto png = std::filesystem::path(GG_BINARY_DIR) / name;
    EXPECT_TRUE(display.screenshot(png)) << png;
    return Surface::load_png(png);
}
