// The game at rest: the CPU share of the real game process in a real window (on a virtual X display,
// Xvfb) while nobody touches anything, on every screen and in each quiz mode at the start view and at
// the medium and high levels, against a bare SDL program that only clears and presents a window of
// the same size at 60 frames a second, through the same kind of window. Then the frames with input:
// a drag that moves the map every frame, drawn through the FrameRecorder as the game draws and
// straight, so that what saves the rest is seen to cost nothing when every frame changes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/XvfbProcess.h"
#include "ChildRun.h"
#include "Samples.h"
#include "Sections.h"
#include "mapdata/ItemSet.h"
#include "mapdata/LoadData.h"
#include "platform/EventSource.h"
#include "platform/Fonts.h"
#include "platform/FrameClock.h"
#include "platform/FrameRecorder.h"
#include "platform/Random.h"
#include "platform/SurfaceCanvas.h"
#include "platform/Window.h"
#include "screens/QuizLoopManager.h"
#include "screens/ScreenContext.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kSettleSeconds = 1.5;  // after the last action, before measuring
constexpr double kTimesBare = 3;        // target: at most this many times the bare program's share

// A process of ours, stopped and reaped when this goes.
class Child {
 public:
    // Runs argv with DISPLAY set, in `dir`, its output to `log`.
    Child(const std::vector<std::string>& argv, const std::string& display, const fs::path& dir,
          const fs::path& log) {
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            if (!std::freopen(log.c_str(), "w", stdout)) ::_exit(126);
            ::dup2(::fileno(stdout), 2);
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::unsetenv("SDL_VIDEODRIVER");
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Child() {
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            int st;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // User and system time so far, in seconds.
    double cpu_seconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // Fields after the command name, which is in parentheses and may hold spaces.
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stod(field);
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    // Percent of one core over the next `seconds`.
    double cpu_share(double seconds) const {
        const double before = cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return 100 * (cpu_seconds() - before) / wall;
    }

 private:
    pid_t pid_ = -1;
};

// Xvfb, and xdotool on it.
class VirtualScreen {
 public:
    VirtualScreen() : xvfb_(kWidth, kHeight) {
        if (!xvfb_.ok()) throw std::runtime_error("Xvfb did not start (is it installed?)");
    }
    const std::string& name() const { return xvfb_.name(); }
    // An xdotool command on this display; false when it failed.
    bool xdotool(const std::string& args) const {
        const std::string cmd = "DISPLAY=" + name() + " xdotool " + args + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

 private:
    XvfbProcess xvfb_;
};

std::string press(int x, int y) {
    return "mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 sleep 0.1 mouseup 1";
}

std::string wheel(int x, int y, int button, int steps) {
    std::string s = "mousemove " + std::to_string(x) + " " + std::to_string(y);
    for (int i = 0; i < steps; ++i) s += " click " + std::to_string(button) + " sleep 0.15";
    return s;
}

// The quiz at the medium level over Central Europe, dragged one pixel a frame (every frame differs),
// and at rest.
void drag_frames(Report& report, const BenchOptions& options) {
    Window window(kWidth, kHeight);
    Fonts fonts;
    SurfaceCanvas pixels;
    bench_bands(pixels);
    FrameRecorder recorder(pixels);
    InputState input;
    Random random(1);
    const ResourceRoot root{options.source_dir};
    MapData high = load_level(root, "High_quality");
    MapData medium = load_level(root, "Medium_quality");
    MapData low = load_level(root, "Low_quality");
    ItemSet::Names names;
    for (const auto& [name, record] : high.polygons) {
        if (names.size() == 12) break;
        names.push_back(name);
    }
    const ItemSet items{{LayerKey::Polygons, names}};
    struct Run {
        const char* what;
        bool through_recorder;
        bool dragging;
    };
    for (const Run run :
         {Run{"drag, drawn straight", false, true}, Run{"drag, through the FrameRecorder", true, true},
          Run{"at rest, through the FrameRecorder", true, false}}) {
        Canvas& canvas = run.through_recorder ? static_cast<Canvas&>(recorder) : pixels;
        ScreenContext ctx{window.surface(), canvas, fonts, input, random, root};
        QuizLoopManager quiz(ctx, high, medium, low, items);
        quiz.scale = 13.72;
        quiz.position = {960 - 14.42 * quiz.scale, 540 + 50.09 * quiz.scale};
        Samples wall;
        for (int frame = 0; frame < options.frames_per_step * 3; ++frame) {
            std::vector<Event> events;
            if (run.dragging) {
                Event e = Event::of(Event::Type::MouseMotion);
                e.pointer = {700 + frame % 200, 500, false, false, true};
                events.push_back(e);
            }
            input.mouse_x = 700 + (run.dragging ? frame % 200 : 0);
            input.mouse_y = 500;
            input.right = run.dragging;
            const auto start = std::chrono::steady_clock::now();
            recorder.begin_frame();
            canvas.fill(window.surface(), kWhite);
            for (const Event& e : events) quiz.input(e);
            quiz.update();
            recorder.end_frame();
            wall.add(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        report.line(format("  medium level, %-36s median %6.2f ms, p99 %6.2f ms",
                           (run.what + std::string(":")).c_str(), wall.median(), wall.percentile(99)));
    }
}

}  // namespace

int bare_window_child(const BenchOptions&) {
    Window window(kWidth, kHeight);
    EventSource events;
    FrameClock clock;
    for (;;) {
        for (const Event& e : events.poll_events())
            if (e.type == Event::Type::Quit) return 0;
        window.surface().fill(kWhite);
        window.present();
        clock.tick(60);
    }
}

void rest_section(Report& report, const BenchOptions& options) {
    report.section("The game at rest in a real window (Xvfb, 1920x1080): CPU share of one core over " +
                   format("%.0f s", options.rest_seconds));
    VirtualScreen display;
    const fs::path scratch = options.binary_dir / "rest-scratch";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::copy(options.source_dir / "maps", scratch / "maps", fs::copy_options::recursive);

    double bare = 0;
    {
        Child probe({self_executable(), "--child", "bare-window"}, display.name(), scratch,
                    scratch / "bare.log");
        std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds + 1));
        bare = probe.cpu_share(options.rest_seconds);
    }
    report.line(format("  %-44s %6.1f %%", "bare SDL window, clear and present at 60 fps", bare));

    struct Rest {
        std::string what;
        double share;
    };
    std::vector<Rest> rests;
    {
        Child game({GG_GAME_BINARY}, display.name(), scratch, scratch / "game.log");
        if (!display.xdotool("search --sync --onlyvisible --name '^Zem'"))
            throw std::runtime_error("the game's window did not come up");
        std::this_thread::sleep_for(std::chrono::seconds(3));  // the maps load before the first menu
        auto measure = [&](const std::string& what, const std::string& actions) {
            if (!actions.empty() && !display.xdotool(actions))
                throw std::runtime_error("xdotool failed before measuring " + what);
            // The pointer rests over the map, away from every button.
            display.xdotool("mousemove 700 500");
            std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
            rests.push_back({what, game.cpu_share(options.rest_seconds)});
            report.line(format("  %-44s %6.1f %%", what.c_str(), rests.back().share));
        };
        const int mode_x = kWidth - 125, mode_y = kHeight - 30;  // "mód: ..."
        const int zoom_x = 1000, zoom_y = 550;                   // Central Europe at the start view
        measure("menu", "");
        measure("quiz, click-on, start view", press(130, 30));
        measure("quiz, click-on, medium level", wheel(zoom_x, zoom_y, 4, 2));
        measure("quiz, click-on, high level", wheel(zoom_x, zoom_y, 4, 7));
        measure("quiz, naming, high level", press(mode_x, mode_y));
        measure("quiz, naming, medium level", wheel(zoom_x, zoom_y, 5, 7));
        measure("quiz, naming, start view", wheel(zoom_x, zoom_y, 5, 2));
        measure("quiz, test mode, start view", press(mode_x, mode_y));
        measure("quiz, test mode, medium level", wheel(zoom_x, zoom_y, 4, 2));
        measure("quiz, test mode, high level", wheel(zoom_x, zoom_y, 4, 7));
        measure("set creator", press(kWidth - 60, kHeight - 78) + " sleep 0.5 " + press(250, kHeight - 25));
        measure("term creator", press(kWidth / 2, 388));
    }
    fs::remove_all(scratch);

    double worst = 0;
    std::string worst_what;
    for (const Rest& r : rests) {
        if (r.share >= worst) {
            worst = r.share;
            worst_what = r.what;
        }
    }
    report.line(format("  worst: %s, %.1f %% = %.2f x the bare window", worst_what.c_str(), worst,
                       bare > 0 ? worst / bare : 0));
    report.verdict("rest: worst screen (" + worst_what + ") / bare window", format("%.2f x", worst / bare),
                   format("<= %.0f x", kTimesBare), worst <= kTimesBare * bare);
    drag_frames(report, options);
}
