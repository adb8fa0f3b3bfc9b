// Frame times over a scripted tour of the map at 1920x1080: the whole world at scale 5 and 7, zooming
// step by step about Prague up to the largest scale, then a drag across Europe at scale 52.7 (medium
// level) and at 144.6 (high level). Every zoom and drag goes through MapView::input as wheel and
// right-button events, so the zoom ladder, the clamp and the detail levels are the game's own. A
// frame is what the quiz does with the map each frame: its events, draw_base_map, and the overlay
// composited onto the map and the map onto the window surface.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Samples.h"
#include "Sections.h"
#include "mapdata/LoadData.h"
#include "platform/Event.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"
#include "screens/ScreenContext.h"
#include "view/MapView.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kFrameTarget = 8;  // ms, 99th percentile, every step
constexpr double kWorldTarget = 4;  // ms, 99th percentile, the whole world in view
// Pointer travel per frame of a timed drag: a brisk drag at 60 frames a second.
constexpr double kDragPerFrame = 24;
// Keep the pointer this far inside the map area while dragging.
constexpr int kDragMargin = 20;

struct LonLat {
    double lon, lat;
};
constexpr LonLat kPrague{14.42, 50.09};
// The drag runs from a view centred west of Europe to one centred on its north-east.
constexpr LonLat kDragFrom{-5, 45};
constexpr LonLat kDragTo{40, 55};

struct Step {
    std::string name;
    double scale = 0;
    int level = 0;
    Samples frames;  // wall time, ms
    Samples cpu;     // this thread's CPU time, ms: what the frame costs when the machine is shared
};

Event pointer_event(Event::Type type, double x, double y, bool right) {
    Event e = Event::of(type);
    e.pointer.x = static_cast<int>(std::lround(x));
    e.pointer.y = static_cast<int>(std::lround(y));
    e.pointer.right = right;
    if (type == Event::Type::MouseButtonDown || type == Event::Type::MouseButtonUp) e.button = 3;
    return e;
}

// The events of a right-button drag that moves the map by (dx, dy) window pixels, at most `per_event`
// pixels along the longer axis per event. The pointer must stay in the map area, so a long drag is
// done in strokes: press near one edge, move, release near the other, press again.
std::vector<Event> drag_events(double dx, double dy, double per_event) {
    std::vector<Event> events;
    const int moves =
        std::max(1, static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)) / per_event)));
    const double step_x = dx / moves, step_y = dy / moves;
    const double start_x = dx < 0 ? kWidth - kDragMargin : kDragMargin;
    const double start_y = dy < 0 ? kHeight - kDragMargin : kDragMargin;
    auto inside = [](double x, double y) {
        return x >= kDragMargin && x <= kWidth - kDragMargin && y >= kDragMargin &&
               y <= kHeight - kDragMargin;
    };
    double x = start_x, y = start_y;
    events.push_back(pointer_event(Event::Type::MouseButtonDown, x, y, true));
    for (int i = 0; i < moves; ++i) {
        if (!inside(x + step_x, y + step_y)) {
            events.push_back(pointer_event(Event::Type::MouseButtonUp, x, y, false));
            x = start_x;
            y = start_y;
            events.push_back(pointer_event(Event::Type::MouseButtonDown, x, y, true));
        }
        x += step_x;
        y += step_y;
        events.push_back(pointer_event(Event::Type::MouseMotion, x, y, true));
    }
    events.push_back(pointer_event(Event::Type::MouseButtonUp, x, y, false));
    return events;
}

class Tour {
 public:
    Tour(MapData& high, MapData& medium, MapData& low)
        : screen_(kWidth, kHeight, Surface::Kind::Opaque),
          random_(1),
          ctx_{screen_, canvas_, fonts_, input_, random_, ResourceRoot{}},
          view_(ctx_, high, medium, low) {
        bench_bands(canvas_);
    }

    // One frame: the frame's events, then the map drawn and composited, timed as a whole.
    void frame(const std::vector<Event>& events, Step& step) {
        const double cpu_start = thread_cpu_ms();
        const Clock::time_point start = Clock::now();
        for (const Event& e : events) view_.input(e);
        view_.draw_base_map(false);
        view_.composite_overlay();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        step.frames.add(ms);
        step.cpu.add(thread_cpu_ms() - cpu_start);
        by_level_[view_.map_index].add(ms);
        cpu_by_level_[view_.map_index].add(thread_cpu_ms() - cpu_start);
        step.scale = view_.scale;
        step.level = view_.map_index;
    }

    // `frames` frames of a still view, the first of them with the event that brought the view there.
    void still(const std::string& name, const std::vector<Event>& arrive, int frames) {
        Step& step = begin(name);
        frame(arrive, step);
        for (int i = 1; i < frames; ++i) frame({}, step);
    }

    void wheel_at(int amount, LonLat where, const std::string& name, int frames) {
        still(name, {wheel_event(amount, where)}, frames);
    }

    // Without timing: gets the view somewhere before a timed step.
    void wheel_untimed(int amount, LonLat where) { view_.input(wheel_event(amount, where)); }
    void centre_untimed(LonLat where) {
        const Point p = view_.scale_point(where.lon, where.lat);
        for (const Event& e : drag_events(kWidth / 2.0 - p.x, kHeight / 2.0 - p.y, 1e9)) view_.input(e);
    }

    // One frame per event of a drag that brings `to` where `from` was (the centre).
    void drag(const std::string& name, LonLat from, LonLat to) {
        centre_untimed(from);
        const Point a = view_.scale_point(from.lon, from.lat);
        const Point b = view_.scale_point(to.lon, to.lat);
        Step& step = begin(name);
        for (const Event& e : drag_events(a.x - b.x, a.y - b.y, kDragPerFrame)) frame({e}, step);
    }

    const std::vector<Step>& steps() const { return steps_; }
    const std::map<int, Samples>& by_level() const { return by_level_; }
    const std::map<int, Samples>& cpu_by_level() const { return cpu_by_level_; }

 private:
    Step& begin(const std::string& name) {
        steps_.emplace_back();
        steps_.back().name = name;
        return steps_.back();
    }

    // A wheel event with the pointer over the place, or over the window's centre when it is off it.
    Event wheel_event(int amount, LonLat where) {
        Point p = view_.scale_point(where.lon, where.lat);
        if (p.x < 0 || p.x >= kWidth || p.y < 0 || p.y >= kHeight) p = {kWidth / 2.0, kHeight / 2.0};
        Event e = pointer_event(Event::Type::MouseWheel, p.x, p.y, false);
        e.wheel_y = amount;
        return e;
    }

    Surface screen_;
    SurfaceCanvas canvas_;
    Fonts fonts_;
    InputState input_;
    Random random_;
    ScreenContext ctx_;
    MapView view_;
    std::vector<Step> steps_;
    std::map<int, Samples> by_level_;
    std::map<int, Samples> cpu_by_level_;
};

}  // namespace

void tour_section(Report& report, const BenchOptions& options) {
    report.section("Frame times: scripted tour at 1920x1080 (draw_base_map + composite_overlay)");
    const ResourceRoot root{options.source_dir};
    MapData high = load_level(root, "High_quality");
    MapData medium = load_level(root, "Medium_quality");
    MapData low = load_level(root, "Low_quality");
    Tour tour(high, medium, low);
    const int n = options.frames_per_step;

    tour.still("world, start view", {}, n);
    tour.wheel_at(-1, kPrague, "world, zoomed out", n);
    for (int k = 0; k < 12; ++k) tour.wheel_at(1, kPrague, "zoom in about Prague", n);
    for (int k = 0; k < 5; ++k) tour.wheel_untimed(-1, kPrague);  // back to 52.7
    tour.drag("drag across Europe", kDragFrom, kDragTo);
    for (int k = 0; k < 3; ++k) tour.wheel_untimed(1, kDragFrom);  // on to 144.6
    tour.drag("drag across Europe", kDragFrom, kDragTo);

    report.line(format("  %-22s %8s %5s %6s | %-26s | %-17s", "step", "scale", "level", "frames",
                       "wall: median    p99    max", "CPU: median   p99"));
    double worst_p99 = 0, world_p99 = 0, worst_cpu_p99 = 0, world_cpu_p99 = 0;
    std::string worst_step;
    for (const Step& step : tour.steps()) {
        const double p99 = step.frames.percentile(99);
        const double cpu_p99 = step.cpu.percentile(99);
        report.line(format("  %-22s %8.3f %5d %6zu | %11.2f %6.2f %6.2f | %10.2f %6.2f", step.name.c_str(),
                           step.scale, step.level, step.frames.size(), step.frames.median(), p99,
                           step.frames.max(), step.cpu.median(), cpu_p99));
        if (p99 > worst_p99) {
            worst_p99 = p99;
            worst_step = format("%s at %.1f", step.name.c_str(), step.scale);
        }
        worst_cpu_p99 = std::max(worst_cpu_p99, cpu_p99);
        if (step.scale <= 7.0 + 1e-9) {
            world_p99 = std::max(world_p99, p99);
            world_cpu_p99 = std::max(world_cpu_p99, cpu_p99);
        }
    }
    report.line("  per detail level (ms):");
    for (const auto& [level, frames] : tour.by_level()) {
        const Samples& cpu = tour.cpu_by_level().at(level);
        report.line(format(
            "  level %d  %5zu frames | wall median %6.2f  p99 %6.2f  max %6.2f | CPU median %6.2f  p99 %6.2f",
            level, frames.size(), frames.median(), frames.percentile(99), frames.max(), cpu.median(),
            cpu.percentile(99)));
    }
    report.line(
        format("  worst step p99: wall %.2f ms, CPU %.2f ms; whole world p99: wall %.2f ms, CPU %.2f ms",
               worst_p99, worst_cpu_p99, world_p99, world_cpu_p99));
    report.verdict("frame: worst step p99, wall (" + worst_step + ")",
                   format("%.2f ms (CPU %.2f)", worst_p99, worst_cpu_p99), format("< %.0f ms", kFrameTarget),
                   worst_p99 < kFrameTarget);
    report.verdict("frame: whole world p99, wall (scale 5 and 7)",
                   format("%.2f ms (CPU %.2f)", world_p99, world_cpu_p99), format("< %.0f ms", kWorldTarget),
                   world_p99 < kWorldTarget);
}
