/*
 * Drives Term_Creator_Manager frame by frame with simulated input and checks the shape and name it
 * holds, the draw calls it leaves on a RecordingCanvas and the files it saves. Every test gets a
 * scratch copy of the fixture maps, so saved files can be compared byte for byte with what the
 * Python script in kOracle prints. A press acts once, and a frame with the left and middle buttons
 * up arms the screen again, which is why the click helpers end with such a frame. The last tests
 * run the screen inside FrameLoop and on a real Surface.
 */
#include <gtest/gtest.h>

#include "ScreenFilesSupport.h"
#include "ScreenTestSupport.h"
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/FrameLoop.h"
#include "app/GameScreens.h"
#include "mapdata/JsonReader.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LoadData.h"
#include "mapdata/TermCatalog.h"
#include "platform/Files.h"
#include "platform/Font.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"
#include "platform/Window.h"
#include "screens/Term_Creator_Manager.h"

namespace fs = std::filesystem;
using Kind = RecordingCanvas::Kind;
using Call = RecordingCanvas::Call;

namespace {

constexpr int kTop = 70;  // the map surface's top on the window
// The recorded calls are told apart by these colours: kPreview picks the drawn shape out of
// everything else on draw_surface, kBar finds the bar's fill, and kCustomArea finds saved areas on
// the overlay.
constexpr Color kPreview{0, 255, 255};
constexpr Color kBar{160, 160, 170};
constexpr Color kButtonFill{120, 100, 100};
constexpr Color kHover{140, 140, 160};
constexpr Color kActing{100, 100, 200};
constexpr Color kCustomArea{100, 100, 100};
using namespace screen_files;

// Python's json module is the reference for what the game writes: given the file as it was, the name
// and the drawn points, it prints the file as it must be afterwards.
constexpr const char* kOracle = R"PY(
import json, sys
mode, name, path = sys.argv[1], bytes.fromhex(sys.argv[2]).decode('utf-8'), sys.argv[3]
with open(path, encoding='utf-8') as f:
    data = json.load(f)
if mode == 'catalog':
    data.setdefault(sys.argv[4], []).append(name)
    sys.stdout.write(json.dumps(data))
    sys.exit(0)
c = [float(v) for v in sys.argv[4:]]
pts = [[c[i], c[i + 1]] for i in range(0, len(c), 2)]
if mode == 'point':
    rec = {'geometry': pts[0], 'rank': 2, 'capital': False}
else:
    if mode == 'area':
        pts.append(list(pts[0]))
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    rec = {'geometry': [{'points': pts, 'bbox': [min(xs), min(ys), max(xs), max(ys)]}]}
data[name] = rec
sys.stdout.write(json.dumps(data, indent=4))
)PY";

// Two lower-case hex digits per byte, so a name with spaces or accents passes through the shell as
// one plain word; kOracle turns it back with bytes.fromhex. "é" is the bytes C3 A9 and becomes
// "c3a9".
std::string hex_of(std::string_view s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Unsigned, because a UTF-8 byte of 0x80 or more may be negative as a plain char, and the
    // shift would then give a negative index into digits.
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// 17 significant digits are enough for any double to read back as the same value, so Python starts
// from exactly the coordinates the screen holds. 0.1 becomes 0.10000000000000001.
std::string exact(double v) {
    // A sign, 17 digits, a point and an exponent such as e-308 take at most 24 characters, plus
    // the terminating zero.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Returns what the command prints on its standard output. If no pipe can be opened the result is
// empty, and the caller's comparison with a saved file then fails.
std::string run_capture(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    // A script that exits with an error is reported here with its command. EXPECT rather than
    // ASSERT, since ASSERT returns without a value and this function returns a string.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return out;
}

// The tolerance holds for each axis by itself and includes its limit: (0, 0) and (5, 5) are near
// at tolerance 5, though about 7.07 apart.
bool near(const Point& a, const Point& b, double tolerance = 1e-6) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

::testing::AssertionResult same_points(const Polygon& got, const Polygon& want) {
    // The sizes are compared first, as the loop indexes both lists by the length of got. Order
    // counts too: the same ring started at another point doesn't match.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " points, expected " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!near(got[i], want[i]))
            return ::testing::AssertionFailure() << "point " << i << " is (" << got[i].x << ", " << got[i].y
                                                 << "), expected (" << want[i].x << ", " << want[i].y << ")";
    return ::testing::AssertionSuccess();
}


// A scratch copy of the fixture maps, the three levels loaded from it, and everything a screen needs.
class TermCreatorTest : public SdlTestSuite {
 protected:

    // The table tests also call this in mid-test, after TearDown, to give a case unchanged files.
    // It doesn't touch tc_, so those tests reset the screen themselves.
    void SetUp() override {
        root = fresh_test_dir("gg_term_");
        fs::create_directories(root);
        // Copied because the tests save into, break and rename these files; the fixtures
        // themselves must stay as they are for the next test.
        fs::copy(fs::path(GG_FIXTURES_DIR) / "maps", root / "maps", fs::copy_options::recursive);
        // The folder's name depends on the running test, so ctx starts with an empty root and gets
        // the real one here, before anything is loaded through it.
        ctx.root = ResourceRoot{root};
        load_data(ctx.root, "High_quality", kAllFiles, high);
        load_data(ctx.root, "Medium_quality", kAllFiles, medium);
        load_data(ctx.root, "Low_quality", kAllFiles, low);
        oracle = root / "oracle.py";
        // The unnamed stream is closed at the end of this statement, so the script is completely
        // on disk before python3 is started on it.
        std::ofstream(oracle) << kOracle;
    }
    // Also runs after a test that stopped at a failed ASSERT, so it can't count on the test having
    // put permissions back.
    void TearDown() override {
        // With an error code these calls report trouble instead of throwing, and a level folder a
        // test left renamed doesn't stop the clean-up.
        std::error_code ec;
        // Files can't be removed from a folder without write permission unless the process is
        // root, so the owner's rights are added to each level before remove_all.
        for (const char* level : {"High_quality", "Medium_quality", "Low_quality"})
            fs::permissions(level_dir(level), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    fs::path maps() const { return root / "maps"; }
    fs::path level_dir(const std::string& level) const { return maps() / level; }
    fs::path catalog() const { return maps() / "terms.json"; }

    // Builds the screen on first use and keeps it. After tc_.reset() the next call builds a new
    // one, which is how each table case gets an empty shape, mask and name.
    Term_Creator_Manager& tc() {
        if (!tc_) tc_ = std::make_unique<Term_Creator_Manager>(ctx, high, medium, low, placeholder);
        return *tc_;
    }
    TermCreatorResult frame() {
        // Clearing first leaves only the latest frame's calls in the recording, so the tests can
        // demand exact counts.
        canvas.clear();
        return tc().update();
    }
    // The pointer at a map-surface position (the window position is 70 pixels lower).
    void at_surface(double x, double y) {
        // The cast cuts fractions off towards zero, so the pointer can be up to a pixel away from
        // the position asked for. The tests place points at whole pixels and compare them as such.
        input.mouse_x = static_cast<int>(x);
        // A negative y lands on the bar: surface y -30 is window row 40.
        input.mouse_y = static_cast<int>(y) + kTop;
    }
    void at_window(int x, int y) {
        input.mouse_x = x;
        input.mouse_y = y;
    }
    // A first frame with both buttons up, which arms the screen.
    void arrive() {
        input.left = input.middle = input.right = false;
        // This spot is on the map and clear of both buttons, so the arming frame hovers over
        // nothing.
        at_window(5, 600);
        frame();
    }
    // Two frames make a click: one with the button down, which acts, and one with it up, which
    // arms the screen for the next. Without the second, a following click would count as the same
    // held press.
    void click_surface(const Point& p) {
        at_surface(p.x, p.y);
        input.left = true;
        frame();
        input.left = false;
        frame();
    }
    // The event takes the pointer and buttons from input, so events and the state the frames read
    // agree. Whatever pointer the caller put into the event is overwritten.
    void send(Event e) {
        e.pointer = {input.mouse_x, input.mouse_y, input.left, input.middle, input.right};
        tc().input(e);
    }
    // Each UTF-8 character is one key event carrying its text: "Nová" is five bytes but four
    // events. The tests read term_name after a later frame.
    void type(std::string_view text) {
        for (const auto& c : characters(text)) send(Event::key_down(Key::Other, c));
    }
    // Points placed by pressing on them; a closed shape is closed by pressing on its first point.
    void draw(const Polygon& surface_points, bool closed) {
        for (const Point& p : surface_points) click_surface(p);
        // Needs at least one point, as front() of an empty list is undefined. For {A} this presses
        // twice on the same spot: place, then close.
        if (closed) click_surface(surface_points.front());
    }
    // Repeats the screen's own layout, since the button tests look for a filled rectangle equal to
    // this one. The label is 10 pixels inside the left and right edges and 5 inside the top and
    // bottom.
    Rect confirm_rect() {
        const Surface& label = tc().enter_text;
        return {10, 10, label.width() + 20, label.height() + 10};
    }
    Rect back_rect() {
        // The text width cancels out of the right edge: x plus width is the screen width minus 20,
        // so 1900 on this screen, in any font.
        const int bw = fonts.get("Arial", 30).size("zpět").width;
        return {screen.width() - bw - 40, 10, bw + 20, 45};
    }
    // Holds the button down for the given number of frames at the middle of r, then adds one frame
    // with it up. With more than one frame it checks that a held press isn't repeated.
    void press(const Rect& r, int frames = 1) {
        at_window(r.x + r.w / 2, r.y + r.h / 2);
        input.left = true;
        for (int i = 0; i < frames; ++i) frame();
        input.left = false;
        frame();
    }
    // Puts the shape in place without any clicks. It converts with the current scale and position,
    // so a test that changes the view has to do so before calling this.
    void set_shape(const Polygon& surface_points, bool closed) {
        tc().new_term.points.clear();
        for (const Point& p : surface_points) tc().new_term.points.push_back(tc().unscale_point(p));
        tc().new_term.closed = closed;
    }
    // Undoes the conversion of set_shape, so results can be compared with a table in surface
    // pixels.
    Polygon shape_on_surface() { return tc().scale_points(tc().new_term.points); }

    // What a file must read after the save, by the reference implementation of the layouts.
    std::string expected_layer(const std::string& mode, const std::string& name, const fs::path& before,
                               const Polygon& map_points) {
        // The arguments stand in the order kOracle reads them: mode, name in hex, path, then the
        // coordinates as x y pairs.
        std::string cmd =
            "python3 '" + oracle.string() + "' " + mode + " " + hex_of(name) + " '" + before.string() + "'";
        // These are map coordinates, not pixels, and an area comes without its closing point: the
        // script repeats the first point itself.
        for (const Point& p : map_points) cmd += " " + exact(p.x) + " " + exact(p.y);
        return run_capture(cmd);
    }
    // The catalogue's key follows the path, where the script reads sys.argv[4]. It is passed
    // without quotes, so it has to be a plain word such as lines or new_polygons.
    std::string expected_catalog(const std::string& key, const std::string& name, const fs::path& before) {
        return run_capture("python3 '" + oracle.string() + "' catalog " + hex_of(name) + " '" +
                           before.string() + "' " + key);
    }
    // A copy of the files as they are, for the oracle to start from.
    fs::path keep_copy(const fs::path& file) {
        // The number keeps copies of files with the same name apart, as copy_file throws when its
        // target exists. Lying beside maps and not in it, the copies don't show up in
        // snapshot(maps()).
        fs::path copy = root / ("before_" + std::to_string(copies_++) + ".json");
        fs::copy_file(file, copy);
        return copy;
    }

    fs::path root;
    fs::path oracle;
    int copies_ = 0;
    Surface screen{1920, 1080, Surface::Kind::Opaque};
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random{1};
    // Screens see the pointer through this context, so the tests change input itself and the next
    // frame picks it up.
    ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{}};
    // The screen keeps the addresses of these objects in map_data, so they have to outlive it.
    MapData high, medium, low;
    ItemSet placeholder;
    // Declared last so that it is destroyed first, while everything the screen was built from
    // still exists.
    std::unique_ptr<Term_Creator_Manager> tc_;
};

const std::vector<std::string> kLevels = {"High_quality", "Medium_quality", "Low_quality"};

// ---------------------------------------------------------------------------------------------------
// Construction and the first frame

TEST_F(TermCreatorTest, StartsBelowTheBarTypingTheNameWithAnEmptyShapeAndMask) {
    EXPECT_TRUE(tc().active);
    EXPECT_EQ(tc().screen_offset, (MapView::Offset{0, 70}));
    EXPECT_TRUE(tc().input_capture.active);
    EXPECT_TRUE(tc().new_term.points.empty());
    EXPECT_FALSE(tc().new_term.closed);
    EXPECT_EQ(tc().changes, (ChangeMask{}));
    EXPECT_EQ(tc().enter_text.label, "Potvrdit");
    EXPECT_EQ(tc().position, (MapView::Pair{900, 900}));
    EXPECT_EQ(tc().scale, 7);
    // The detail levels are the frame loop's own objects, coarsest first.
    EXPECT_EQ(tc().map_data[0], &low);
    // Index 0 is the coarsest level and index 2 the finest, the reverse of the constructor's
    // argument order.
    EXPECT_EQ(tc().map_data[2], &high);

    type("Nová");
    frame();
    EXPECT_EQ(tc().term_name, "Nová");
}

TEST_F(TermCreatorTest, ThePressThatOpenedTheScreenPlacesNoPoint) {
    // "Nový pojem" lies where the map now is, and its press is usually still held.
    at_window(960, 388);
    // arrive() is left out on purpose: it would arm the screen, and this test is about the press
    // the screen meets on its first frame.
    input.left = true;
    frame();
    frame();
    EXPECT_TRUE(tc().new_term.points.empty());
    input.left = false;
    frame();
    // The frame before this one had the button up, so this is a new press. It lands at window row
    // 388, surface row 318.
    input.left = true;
    frame();
    ASSERT_EQ(tc().new_term.points.size(), 1u);
    EXPECT_TRUE(near(shape_on_surface()[0], {960, 388 - kTop}));
}

// ---------------------------------------------------------------------------------------------------
// The shape being drawn

struct ShapeCase {
    const char* what;
    Polygon start;  // surface pixels
    bool start_closed;
    Point pointer;  // surface pixels; y < 0 is on the top bar
    bool left, middle;
    Polygon expect;
    bool expect_closed;
    bool expect_armed;  // whether the press left the arming flag set (it was not taken)
    // Has a default so that the cases not concerned with zoom can leave it out.
    double scale = 7;
};

// Neighbouring points are 100 pixels apart, ten times the reach that closes a shape, so clicking
// through them in order never closes one by accident.
const Point A{600, 400}, B{700, 400}, C{700, 500};

TEST_F(TermCreatorTest, PressesChangeTheShapeAsTheTableSays) {
    // Closing depends on the straight distance to the first point, with 10 included. From A at
    // (600, 400), the pointer (609, 400) is 9 away and closes, (606, 408) is the root of 36 + 64,
    // exactly 10, and closes, and (611, 400) is 11 away and adds a point.
    const ShapeCase cases[] = {
        {"left on an empty shape places the first point",
         {},
         false,
         {320, 250},
         true,
         false,
         {{320, 250}},
         false,
         false},
        {"left away from the first point adds one", {A, B}, false, C, true, false, {A, B, C}, false, false},
        {"left 9 pixels from the first point closes",
         {A, B},
         false,
         {609, 400},
         true,
         false,
         {A, B},
         true,
         false},
        {"left 11 pixels from the first point adds a point",
         {A, B},
         false,
         {611, 400},
         true,
         false,
         {A, B, {611, 400}},
         false,
         false},
        {"left exactly 10 pixels away (6, 8) still closes",
         {A, B},
         false,
         {606, 408},
         true,
         false,
         {A, B},
         true,
         false},
        {"the reach is in screen pixels at any zoom",
         {A, B},
         false,
         {609, 400},
         true,
         false,
         {A, B},
         true,
         false,
         144.627327488},
        {"left on a single point closes it", {A}, false, {603, 402}, true, false, {A}, true, false},
        {"left on a closed shape away from the first point changes nothing",
         {A, B, C},
         true,
         {900, 900},
         true,
         false,
         {A, B, C},
         true,
         false},
        {"left on the first point of a closed shape keeps it closed",
         {A, B, C},
         true,
         A,
         true,
         false,
         {A, B, C},
         true,
         false},
        {"left on the top bar places nothing", {A, B}, false, {800, -30}, true, false, {A, B}, false, true},
        {"middle removes the last point", {A, B, C}, false, {900, 900}, false, true, {A, B}, false, false},
        {"middle removes a single point", {A}, false, {900, 900}, false, true, {}, false, false},
        {"middle reopens a closed shape, keeping its points",
         {A, B, C},
         true,
         {900, 900},
         false,
         true,
         {A, B, C},
         false,
         false},
        {"middle works over the top bar too", {A, B}, false, {800, -30}, false, true, {A}, false, false},
        {"middle on an empty shape is not taken", {}, false, {900, 900}, false, true, {}, false, true},
        {"left and middle together: only left acts", {A, B}, false, C, true, true, {A, B, C}, false, false},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case, or the shape, the arming flag and the view of the last case
        // would carry over.
        tc_.reset();
        arrive();
        // Set before set_shape, which converts surface pixels by the current scale and position.
        // Set afterwards, the shape would appear somewhere else than the table says.
        tc().scale = c.scale;
        tc().position = {0, 0};
        set_shape(c.start, c.start_closed);
        at_surface(c.pointer.x, c.pointer.y);
        input.left = c.left;
        input.middle = c.middle;
        frame();
        // Compared in surface pixels with a small tolerance, as the points have been to map
        // coordinates and back.
        EXPECT_TRUE(same_points(shape_on_surface(), c.expect));
        EXPECT_EQ(tc().new_term.closed, c.expect_closed);
        // A press can be used up without changing the shape: on a closed shape away from its first
        // point the flag is cleared all the same. On the bar, or with the middle button on an
        // empty shape, it stays set.
        EXPECT_EQ(tc().clicked, c.expect_armed);
    }
}

TEST_F(TermCreatorTest, EachPressActsOnceUntilBothButtonsAreUp) {
    arrive();
    at_surface(A.x, A.y);
    input.left = true;
    // Three frames with the button held must give one point, not three.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(tc().new_term.points.size(), 1u);
    // Still held, the middle button finds the screen disarmed.
    input.middle = true;
    frame();
    EXPECT_EQ(tc().new_term.points.size(), 1u);
    input.left = false;
    frame();  // the middle button is still down: no re-arming yet
    EXPECT_EQ(tc().new_term.points.size(), 1u);
    input.middle = false;
    // The first frame with both buttons up since the press; only now does the next click count.
    frame();
    click_surface(B);
    EXPECT_TRUE(same_points(shape_on_surface(), {A, B}));
}

TEST_F(TermCreatorTest, APressDraggedFromTheBarPlacesAPointWhereItEntersTheMap) {
    arrive();
    at_window(500, 30);
    input.left = true;
    // A press on the bar isn't taken, so the screen stays armed while the button is held.
    frame();
    EXPECT_TRUE(tc().new_term.points.empty());
    // Window row 75 is surface row 5, so the held press now meets the map for the first time and
    // places its point there.
    at_window(500, 75);
    frame();
    EXPECT_TRUE(same_points(shape_on_surface(), {{500, 5}}));
}

TEST_F(TermCreatorTest, PointsStayOnTheMapWhileZoomingAndDragging) {
    arrive();
    click_surface(A);
    // Kept in map coordinates, which zooming and dragging must not touch; that is why the check
    // after them can ask for exact equality.
    const Point placed = tc().new_term.points[0];
    at_surface(300, 300);
    // Zooms at (300, 300), away from A, so the point moves on the screen. The drag that follows
    // adds a shift of 50 by 20 pixels.
    send(Event::wheel(1));
    input.right = true;
    send(Event::of(Event::Type::MouseMotion));
    at_surface(350, 320);
    send(Event::of(Event::Type::MouseMotion));
    input.right = false;
    send(Event::of(Event::Type::MouseMotion));
    frame();
    EXPECT_EQ(tc().new_term.points[0], placed);
    // The first point is now elsewhere on the screen, and closing follows it there.
    set_shape({}, false);
    // Two points with the shape open, so that a press near the first one can close it.
    tc().new_term.points = {placed, tc().unscale_point({10, 10})};
    const Point first = tc().scale_point(placed);
    // If the view hadn't moved, closing at the old place and at the new one would look the same
    // and the last check would prove nothing.
    ASSERT_FALSE(near(first, A, 5));
    // 5 pixels away, and less than one more after rounding to whole pixels, which is well inside
    // the reach of 10.
    at_surface(first.x + 5, first.y);
    input.left = true;
    frame();
    EXPECT_TRUE(tc().new_term.closed);
}

// ---------------------------------------------------------------------------------------------------
// Preview

struct PreviewCase {
    const char* what;
    Polygon shape;
    bool closed;
    Point pointer;
    Kind kind;
    Polygon expect;  // surface pixels
    // Looked at for polygon and polyline calls but not for discs. It is true just for the outline
    // that joins its last point to its first; a filled polygon's call is expected to leave it
    // false.
    bool expect_closed = false;
};

TEST_F(TermCreatorTest, PreviewFollowsTheShapeAndThePointer) {
    // The pointer matters only while a shape of two or more points is open: within 10 pixels of
    // the first point the outline snaps shut, and farther off it stretches to the pointer. One
    // point, or a closed shape, is drawn without regard to it.
    const PreviewCase cases[] = {
        {"one point: a disc", {A}, false, {900, 900}, Kind::Disc, {A}},
        {"one closed point: the same disc", {A}, true, {900, 900}, Kind::Disc, {A}},
        {"closed: the filled polygon", {A, B, C}, true, {900, 900}, Kind::FillPolygon, {A, B, C}},
        {"closed with two points: the segment, as nothing encloses",
         {A, B},
         true,
         {900, 900},
         Kind::Polyline,
         {A, B},
         false},
        {"open, pointer away: a rubber band to the pointer",
         {A, B},
         false,
         {900, 900},
         Kind::Polyline,
         {A, B, {900, 900}},
         false},
        {"open, pointer 10 pixels from the first point: the closed outline",
         {A, B, C},
         false,
         {606, 408},
         Kind::Polyline,
         {A, B, C},
         true},
        {"open, pointer 11 pixels away: still the rubber band",
         {A, B, C},
         false,
         {611, 400},
         Kind::Polyline,
         {A, B, C, {611, 400}},
         false},
        {"the rubber band reaches over the top bar",
         {A, B},
         false,
         {800, -40},
         Kind::Polyline,
         {A, B, {800, -40}},
         false},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.what);
        tc_.reset();
        arrive();
        set_shape(c.shape, c.closed);
        at_surface(c.pointer.x, c.pointer.y);
        frame();
        // The map itself is drawn on the same surface, so the preview is picked out by its colour.
        std::vector<Call> preview;
        for (const Call& call : canvas.calls_on(tc().draw_surface))
            if (call.color == kPreview) preview.push_back(call);
        // Exactly one call: a rubber band drawn on top of a closed outline would fail here, and so
        // would no preview at all.
        ASSERT_EQ(preview.size(), 1u);
        const Call& call = preview[0];
        EXPECT_EQ(call.kind, c.kind);
        if (c.kind == Kind::Disc) {
            EXPECT_TRUE(near(call.center, c.expect[0]));
            EXPECT_EQ(call.radius, 5);
        } else {
            // The pointer's end of the rubber band is compared too, as the last point of the list,
            // even where its y is negative and lies over the bar.
            EXPECT_TRUE(same_points(call.points, c.expect));
            EXPECT_EQ(call.closed, c.expect_closed);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The top bar

TEST_F(TermCreatorTest, BarShowsTheNameCentredAndTheMapBelowIt) {
    // Off-screen, so that the map shows as a copy onto the window, in its place among the calls.
    tc().draw_on_window = false;
    arrive();
    type("Nová Říčka");
    frame();
    // The bar's colour goes only where the map, below it, leaves the window uncovered.
    std::vector<Call> fills;
    // Fill is collected along with FillRect so that painting the whole window in the bar's colour
    // would be noticed as well.
    for (const Call& c : canvas.calls_on(screen))
        if ((c.kind == Kind::Fill || c.kind == Kind::FillRect) && c.color == kBar) fills.push_back(c);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].kind, Kind::FillRect);
    EXPECT_EQ(fills[0].rect, (Rect{0, 0, 1920, kTop}));
    const auto name = canvas.blits_of_text("Nová Říčka");
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0].target, &screen);
    const int w = fonts.get("Arial", 30).size("Nová Říčka").width;
    // The half is taken as a fraction and the result cut down: a width of 201 gives 960 - 100.5 =
    // 859.5 and so 859, where whole-number halving would give 860.
    EXPECT_EQ(name[0].rect.x, static_cast<int>(960 - w / 2.0));
    EXPECT_EQ(name[0].rect.y, 10);
    // The map goes on last, below the bar; the buttons lie above it.
    const auto calls = canvas.calls_on(screen);
    // Checked before back() is used, which is undefined on an empty list.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, Kind::Blit);
    EXPECT_EQ(calls.back().source, &tc().draw_surface);
    EXPECT_EQ(calls.back().rect.x, 0);
    EXPECT_EQ(calls.back().rect.y, 70);
}

// The two colours are those of the button outlines: black at rest, kHover under the pointer,
// kActing while pressed.
struct ButtonCase {
    const char* what;
    int x, y;
    bool left;
    Color confirm, back;
    bool keep_going;
};

TEST_F(TermCreatorTest, ButtonsShowHoverAndPressAndZpetEndsTheScreen) {
    // Off-screen, so that a frame's map shows as a copy onto the window.
    tc().draw_on_window = false;
    arrive();
    const Rect confirm = confirm_rect();
    const Rect back = back_rect();
    // The cases run in order on one screen, which goes on working after the frame that asked to
    // close. A button's right and bottom edges are outside it: back.x + back.w - 1 is its last
    // column and back.x + back.w already misses. Pressing Potvrdit writes nothing here, as no
    // shape is drawn.
    const ButtonCase cases[] = {
        {"pointer on the map", 900, 600, false, kBlack, kBlack, true},
        {"over Potvrdit", confirm.x + 2, confirm.y + 2, false, kHover, kBlack, true},
        {"Potvrdit pressed", confirm.x + 2, confirm.y + 2, true, kActing, kBlack, true},
        {"over zpět", back.x + back.w - 1, back.y + back.h - 1, false, kBlack, kHover, true},
        {"zpět pressed", back.x, back.y, true, kBlack, kActing, false},
        {"just right of zpět", back.x + back.w, back.y, true, kBlack, kBlack, true},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        at_window(c.x, c.y);
        input.left = c.left;
        const TermCreatorResult r = frame();
        EXPECT_EQ(r.keep_going, c.keep_going);
        // Keyed by the top left corner, which is enough to tell the buttons apart. A later outline
        // at the same corner replaces the earlier one, as it would on the screen.
        std::map<std::pair<int, int>, Color> outline_at;
        for (const Call& o : canvas.calls_of(Kind::OutlineRect, screen)) {
            EXPECT_EQ(o.width, 4);
            outline_at[{o.rect.x, o.rect.y}] = o.color;
        }
        // Asserted before the lookups below, because at() throws for a missing key.
        ASSERT_EQ(outline_at.count({confirm.x, confirm.y}), 1u);
        ASSERT_EQ(outline_at.count({back.x, back.y}), 1u);
        EXPECT_EQ(outline_at.at({confirm.x, confirm.y}), c.confirm);
        EXPECT_EQ(outline_at.at({back.x, back.y}), c.back);
        bool confirm_filled = false, back_filled = false;
        for (const Call& f : canvas.calls_of(Kind::FillRect, screen)) {
            // Both the rectangle and the colour have to match, so a button drawn in the wrong
            // place counts as not drawn.
            confirm_filled |= f.rect == confirm && f.color == kButtonFill;
            back_filled |= f.rect == back && f.color == kButtonFill;
        }
        EXPECT_TRUE(confirm_filled);
        EXPECT_TRUE(back_filled);
        // The frame that closes the screen does not show the map.
        bool map_shown = false;
        for (const Call& b : canvas.calls_of(Kind::Blit, screen)) map_shown |= b.source == &tc().draw_surface;
        EXPECT_EQ(map_shown, c.keep_going);
        // A frame with the button up between cases, so the next case starts with a press of its
        // own.
        input.left = false;
        frame();
    }
}

// ---------------------------------------------------------------------------------------------------
// Saving

struct SaveCase {
    // One kind of drawn shape and where it has to end up: the layer file in each level folder, the
    // key in terms.json and the flag in the mask all follow from the shape.
    const char* what;
    Polygon shape;  // surface pixels
    bool closed;
    std::string name;
    std::string mode;  // how the oracle builds the record
    std::string file;
    std::string key;
    // The place of the layer file's flag in ChangeMask: 0 for cities.json, 1 for
    // custom_polygons.json, 4 for rivers.json.
    int flag;
    std::string escaped_name;  // how the name stands in the files
};

TEST_F(TermCreatorTest, SavesEachShapeIntoAllThreeLevelsAndTheCatalogue) {
    // One point is a city whether closed or not. From two points on, closed means an area and open
    // means a line.
    const SaveCase cases[] = {
        {"one point: a city",
         {A},
         false,
         "Nové Město",
         "point",
         "cities.json",
         "points",
         0,
         "\"Nov\\u00e9 M\\u011bsto\""},
        {"one point closed on itself: still a city",
         {A},
         true,
         "Ústí",
         "point",
         "cities.json",
         "points",
         0,
         "\"\\u00dast\\u00ed\""},
        {"two points closed: an area of a three-point ring",
         {A, B},
         true,
         "Šumava",
         "area",
         "custom_polygons.json",
         "new_polygons",
         1,
         "\"\\u0160umava\""},
        {"three points closed: an area",
         {A, B, C},
         true,
         "Žďárské vrchy",
         "area",
         "custom_polygons.json",
         "new_polygons",
         1,
         "\"\\u017d\\u010f\\u00e1rsk\\u00e9 vrchy\""},
        {"three open points: a line",
         {A, B, C},
         false,
         "Říčka",
         "line",
         "rivers.json",
         "lines",
         4,
         "\"\\u0158\\u00ed\\u010dka\""},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case has written into the scratch maps, so each case starts again from a
        // new copy and reloads the levels.
        TearDown();
        SetUp();
        // After SetUp, so the screen built by arrive() works with the new folder and the reloaded
        // levels.
        tc_.reset();
        arrive();
        type(c.name);
        draw(c.shape, c.closed);
        // Copied before the press, because a successful save empties the shape. The oracle needs
        // these exact map coordinates.
        const Polygon drawn = tc().new_term.points;
        // The closing press adds no point: {A, B} closed is still two points here, and becomes
        // three only in the file.
        ASSERT_EQ(drawn.size(), c.shape.size());
        ASSERT_EQ(tc().new_term.closed, c.closed);

        std::map<std::string, fs::path> before;
        // Taken before the press, as the oracle has to add the term to each file as it was.
        for (const std::string& level : kLevels) before[level] = keep_copy(level_dir(level) / c.file);
        const fs::path catalog_before = keep_copy(catalog());
        const auto untouched = snapshot(maps());
        // Whether the level in memory has the name already; the end of the loop checks that the
        // save left this as it was.
        const bool known = high.contains(*layer_key_from_name(c.key), c.name);

        press(confirm_rect());

        // The screen is new in each case, so its mask may hold this one flag and nothing else.
        ChangeMask mask{};
        mask[c.flag] = true;
        EXPECT_EQ(tc().changes, mask);
        EXPECT_TRUE(tc().new_term.points.empty());
        EXPECT_FALSE(tc().new_term.closed);
        EXPECT_EQ(tc().term_name, "");
        // Typing goes on at once: the next term can be named without leaving the screen.
        EXPECT_TRUE(tc().input_capture.active);
        EXPECT_EQ(tc().input_capture.get_text(), "");

        for (const std::string& level : kLevels) {
            SCOPED_TRACE(level);
            const std::string text = read_file(level_dir(level) / c.file);
            // Equal byte for byte, so indentation, the spelling of numbers and the order of the
            // members all have to match Python's json.dumps with indent=4.
            EXPECT_EQ(text, expected_layer(c.mode, c.name, before[level], drawn));
            EXPECT_NE(text.find(c.escaped_name), std::string::npos);
            // Plain ASCII throughout, whether char is signed or not: as a signed char a byte from
            // 0x80 up is negative and fails the first test, as an unsigned one it fails the
            // second.
            EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char ch) { return ch > 0 && ch < 0x80; }));
        }
        const std::string catalog_text = read_file(catalog());
        // Unlike the layer files, the catalogue is written without indentation, and the name goes
        // to the end of its key's list.
        EXPECT_EQ(catalog_text, expected_catalog(c.key, c.name, catalog_before));
        EXPECT_NE(catalog_text.find(c.escaped_name), std::string::npos);

        // Nothing else changed, and the written files read back as the drawn term.
        for (const auto& [path, bytes] : snapshot(maps())) {
            // The layer file is skipped by name because it changes in all three level folders, the
            // catalogue by its full path because there is one.
            if (path.filename() == c.file || path == catalog()) continue;
            // at() throws for a path that wasn't there before, so a temporary file left behind
            // fails the test too.
            EXPECT_EQ(bytes, untouched.at(path)) << path;
        }
        MapData reread;
        load_data(ctx.root, "Low_quality", kAllFiles, reread);
        if (c.mode == "point") {
            const PointRecord* city = reread.points.find(c.name);
            ASSERT_NE(city, nullptr);
            // Exact equality: the digits written have to read back as the same doubles.
            EXPECT_EQ(city->geometry, drawn[0]);
            EXPECT_EQ(city->rank, 2);
            EXPECT_FALSE(city->capital);
        } else {
            const ShapeRecord* shape =
                reread.shapes(c.mode == "area" ? LayerKey::NewPolygons : LayerKey::Lines)->find(c.name);
            ASSERT_NE(shape, nullptr);
            ASSERT_EQ(shape->geometry.size(), 1u);
            // In the file an area's ring repeats its first point at the end, so {A, B} is stored
            // as A, B, A. A line is stored as drawn.
            Polygon ring = drawn;
            if (c.mode == "area") ring.push_back(drawn.front());
            EXPECT_EQ(shape->geometry[0].points, ring);
        }
        const TermCatalog terms = TermCatalog::read(catalog());
        ASSERT_NE(terms.find(*layer_key_from_name(c.key)), nullptr);
        EXPECT_EQ(terms.find(*layer_key_from_name(c.key))->back(), c.name);
        // The screen's own map is not changed by a save.
        EXPECT_EQ(high.contains(*layer_key_from_name(c.key), c.name), known);
    }
}

// A name the map already has would replace that term in every level and stand twice in the
// catalogue: it is refused, and the files stay as they were.
TEST_F(TermCreatorTest, AnExistingTermIsNeitherReplacedNorListedTwice) {
    arrive();
    // The fixture's rivers.json already has this river, and the two open points below make a line,
    // so the save would go into the same file.
    type("Labe");
    draw({A, B}, false);
    press(confirm_rect());
    EXPECT_FALSE(tc().new_term.points.empty()) << "the shape is kept for another name";
    for (const std::string& level : kLevels) {
        SCOPED_TRACE(level);
        const json::Value rivers = json::load_file(level_dir(level) / "rivers.json");
        std::vector<std::string> names;
        for (const auto& member : rivers.as_object()) names.push_back(member.first);
        // The list is compared in file order, so a save that removed the river and added it again
        // at the end would fail too.
        EXPECT_EQ(names, (std::vector<std::string>{"Dunaj", "Labe", "Vltava"}));
    }
    const TermCatalog terms = TermCatalog::read(catalog());
    const auto* lines = terms.find(LayerKey::Lines);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(std::count(lines->begin(), lines->end(), "Labe"), 1);
}

// The screen reads the files a save may write ahead of time, in its frames. A file changed on disk
// after that must be saved into as it is now: with what the other program added kept, and checked
// again, since the game never loaded it in this form.
TEST_F(TermCreatorTest, ASaveWorksFromTheFilesAsTheyAreNowNotAsTheyWereReadAhead) {
    const fs::path high_rivers = level_dir("High_quality") / "rivers.json";
    arrive();
    type("Nová řeka");
    draw({A, B, C}, false);
    for (int i = 0; i < 5; ++i) frame();  // every file read ahead by now
    const Polygon drawn = tc().new_term.points;

    // Another program adds a river, in the writer's layout.
    json::Value rivers = json::load_file(high_rivers);
    // The new river borrows the first river's record, which keeps the file one the loader accepts.
    rivers.set("Morava", json::load_file(high_rivers).as_object().front().second);
    write_file_atomic(high_rivers, json::dump_indented(rivers));
    // Copied after the other program's change, so the expected text has "Morava" in it along with
    // the new river.
    const fs::path before = keep_copy(high_rivers);
    press(confirm_rect());
    ASSERT_TRUE(tc().new_term.points.empty()) << "the save failed";
    const std::string text = read_file(high_rivers);
    EXPECT_EQ(text, expected_layer("line", "Nová řeka", before, drawn));
    EXPECT_NE(text.find("\"Morava\""), std::string::npos);

    // Now broken in a way that keeps the layout: a "bbox" of three numbers. The loader would refuse
    // it, so the save must, though the file is read ahead again and looks like every other.
    input.left = false;
    for (int i = 0; i < 5; ++i) frame();
    type("Jiná řeka");
    draw({A, B}, false);
    std::string broken = read_file(high_rivers);
    const std::size_t bbox = broken.find("\"bbox\": [");
    ASSERT_NE(bbox, std::string::npos);
    const std::size_t first_number_end = broken.find(",\n", bbox);
    // Removes the line holding the first of the four numbers, from its first character to the line
    // break after its comma. If the bracket's line break is at 9 and the comma at 17, it erases 9
    // characters, 10 to 18, and the next number's line follows the bracket directly.
    broken.erase(broken.find('\n', bbox) + 1, first_number_end - broken.find('\n', bbox) + 1);
    write_file_atomic(high_rivers, broken);
    // Time for the screen to read the broken file ahead, so that the refusal is tested on a file
    // it has already seen in this form.
    for (int i = 0; i < 5; ++i) frame();
    const auto untouched = snapshot(maps());
    press(confirm_rect());
    EXPECT_FALSE(tc().new_term.points.empty()) << "saved into a file the game cannot load";
    // Medium, Low and the catalogue would have accepted the term, but one bad file must keep all
    // of them unchanged.
    EXPECT_EQ(snapshot(maps()), untouched);
}

TEST_F(TermCreatorTest, HeldConfirmSavesOnceAndAnEmptyShapeWritesNothing) {
    arrive();
    type("Hrad");
    draw({A}, false);
    // Four frames with the button held on Potvrdit. The count below shows that the term went into
    // the catalogue once.
    press(confirm_rect(), 4);
    const TermCatalog terms = TermCatalog::read(catalog());
    const auto* points = terms.find(LayerKey::Points);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(std::count(points->begin(), points->end(), "Hrad"), 1);

    // With nothing drawn the press only empties the name.
    const auto files = snapshot(maps());
    type("Jen jméno");
    // The typed text reaches term_name in a frame, so one is needed before checking that the press
    // empties it.
    frame();
    EXPECT_EQ(tc().term_name, "Jen jméno");
    press(confirm_rect());
    EXPECT_EQ(snapshot(maps()), files);
    EXPECT_EQ(tc().term_name, "");
    // Still the flag of the first save: a press with nothing drawn sets no flag and clears none.
    EXPECT_EQ(tc().changes, (ChangeMask{true, false, false, false, false}));
}

TEST_F(TermCreatorTest, MaskCollectsEverySaveOfTheVisit) {
    arrive();
    type("Město");
    draw({A}, false);
    press(confirm_rect());
    type("Potok");
    draw({A, B, C}, false);
    press(confirm_rect());
    // The second save adds its flag, 4 for rivers.json, to the 0 already set by the city.
    EXPECT_EQ(tc().changes, (ChangeMask{true, false, false, false, true}));
    at_window(back_rect().x + 1, back_rect().y + 1);
    input.left = true;
    // The closing frame hands the collected mask to its caller, which needs it to know what to
    // reload.
    const TermCreatorResult r = frame();
    EXPECT_FALSE(r.keep_going);
    EXPECT_EQ(r.changes, (ChangeMask{true, false, false, false, true}));
}

// ---------------------------------------------------------------------------------------------------
// Failures

struct BrokenCase {
    // A way to damage the scratch maps and its exact undoing. The repair has to restore
    // everything, since the second half of the test expects the same press to succeed.
    const char* what;
    std::function<void(const fs::path& maps)> breakage;
    std::function<void(const fs::path& maps)> repair;
};

TEST_F(TermCreatorTest, AFileThatCannotBeReadWritesNothingAndKeepsTheShapeAndName) {
    const BrokenCase cases[] = {
        {"a level's folder replaced by a file",
         [](const fs::path& m) {
             fs::rename(m / "Low_quality", m / "Low_saved");
             // A regular file where a folder is expected fails for root too, whom permission bits
             // wouldn't stop.
             std::ofstream(m / "Low_quality") << "not a folder";
         },
         [](const fs::path& m) {
             fs::remove(m / "Low_quality");
             fs::rename(m / "Low_saved", m / "Low_quality");
         }},
        {"a malformed layer file",
         [](const fs::path& m) {
             fs::copy_file(m / "Medium_quality/rivers.json", m / "rivers_saved");
             // Cut off inside an array, so the text isn't valid JSON.
             std::ofstream(m / "Medium_quality/rivers.json", std::ios::trunc) << "{\"Dunaj\": [";
         },
         [](const fs::path& m) {
             fs::remove(m / "Medium_quality/rivers.json");
             fs::rename(m / "rivers_saved", m / "Medium_quality/rivers.json");
         }},
        {"a layer file that is no object",
         [](const fs::path& m) {
             fs::copy_file(m / "High_quality/rivers.json", m / "rivers_saved");
             // Valid JSON, but an array at the top where the layer files have an object of names.
             std::ofstream(m / "High_quality/rivers.json", std::ios::trunc) << "[1, 2]";
         },
         [](const fs::path& m) {
             fs::remove(m / "High_quality/rivers.json");
             fs::rename(m / "rivers_saved", m / "High_quality/rivers.json");
         }},
        {"a missing catalogue", [](const fs::path& m) { fs::rename(m / "terms.json", m / "terms_saved"); },
         [](const fs::path& m) { fs::rename(m / "terms_saved", m / "terms.json"); }},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        tc_.reset();
        arrive();
        type("Nová řeka");
        draw({A, B, C}, false);
        c.breakage(maps());
        // Taken after the damage, since this is the state a failed save must leave. It covers the
        // whole scratch folder, so stray files outside maps are noticed as well.
        const auto files = snapshot(root);

        ::testing::internal::CaptureStderr();
        // Pressed by hand instead of through press(), because the result of each frame is checked
        // and the button has to stay down.
        at_window(confirm_rect().x + 5, confirm_rect().y + 5);
        input.left = true;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(frame().keep_going);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // One try per press, however long it is held, and the message names what failed.
        EXPECT_EQ(said.find("term not saved"), said.rfind("term not saved"));
        EXPECT_NE(said.find("term not saved"), std::string::npos);

        EXPECT_EQ(snapshot(root), files);
        EXPECT_EQ(tc().changes, (ChangeMask{}));
        EXPECT_EQ(tc().new_term.points.size(), 3u);
        EXPECT_EQ(tc().term_name, "Nová řeka");
        // The name is held in two places, the screen's term_name and the text being typed, and the
        // two have to survive together.
        EXPECT_EQ(tc().input_capture.get_text(), "Nová řeka");

        // Mended, the next press saves what was kept.
        input.left = false;
        // The failed press used up the arming; without this frame the next one would be ignored as
        // the same held press.
        frame();
        c.repair(maps());
        press(confirm_rect());
        EXPECT_TRUE(tc().new_term.points.empty());
        // Only the successful save sets the flag, and the kept shape was still an open line.
        EXPECT_EQ(tc().changes, (ChangeMask{false, false, false, false, true}));
        for (const std::string& level : kLevels)
            EXPECT_NE(load_data(ctx.root, level).lines.find("Nová řeka"), nullptr) << level;
    }
}

TEST_F(TermCreatorTest, AFailedWriteLeavesWholeFilesAndTheShapeForAnotherTry) {
    arrive();
    type("Nová řeka");
    draw({A, B, C}, false);
    const Polygon drawn = tc().new_term.points;
    const auto before = snapshot(maps());
    const fs::path low_dir = level_dir("Low_quality");
    // The child gives up root, so it has to own the files. Otherwise High and Medium couldn't be
    // written either, and the failure wouldn't be Low's alone.
    if (::geteuid() == 0) chown_tree(root, kNobody);
    // Read-only: its files can be read, but nothing in it can be replaced.
    fs::permissions(low_dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    // As root, the body runs in a child process where a failed EXPECT would be lost to the parent.
    // Each broken promise therefore becomes one bit of the exit status: a lost shape and a lost
    // name together give 2 + 4 = 6.
    const int broken = as_unprivileged([&] {
        int bits = 0;
        at_window(confirm_rect().x + 5, confirm_rect().y + 5);
        input.left = true;
        if (!frame().keep_going) bits |= 1;
        if (!same_points(tc().new_term.points, drawn)) bits |= 2;
        if (tc().term_name != "Nová řeka" || tc().input_capture.get_text() != "Nová řeka") bits |= 4;
        // Every new file is written before any old one is replaced, so Low's failure leaves High and
        // Medium untouched too, and there is nothing for the frame loop to reload.
        if (tc().changes != ChangeMask{}) bits |= 8;
        return bits;
    });
    // The body returns at most 15, while 252 to 254 are as_unprivileged's own codes for a failed
    // wait, a failed change of user and a failed fork.
    ASSERT_LT(broken, 250) << "could not run the press without root";
    EXPECT_EQ(broken & 1, 0) << "the screen closed";
    EXPECT_EQ(broken & 2, 0) << "the shape was lost";
    EXPECT_EQ(broken & 4, 0) << "the name was lost";
    EXPECT_EQ(broken & 8, 0) << "the mask flags files that were not changed";

    // Every file is as it was, in every level; no temporary file is left behind (in the writable
    // folders either, where High's and Medium's new texts had been written).
    const auto after = snapshot(maps());
    // Comparing whole maps catches a changed file, a missing one and an extra one alike.
    EXPECT_EQ(after, before);

    // The folder writable again, another press saves the kept shape once everywhere.
    fs::permissions(low_dir, fs::perms::owner_all, fs::perm_options::add);
    // Needed where the press ran in this very process, without a fork: there the button is still
    // down and the press already used up.
    input.left = false;
    frame();
    if (::geteuid() == 0) {
        // The unprivileged try happened in a child; here the shape and name are still the drawn ones.
        ASSERT_TRUE(same_points(tc().new_term.points, drawn));
        ASSERT_EQ(tc().term_name, "Nová řeka");
    }
    press(confirm_rect());
    EXPECT_TRUE(tc().new_term.points.empty());
    for (const std::string& level : kLevels) {
        const json::Value rivers = json::load_file(level_dir(level) / "rivers.json");
        int count = 0;
        // The comparison adds 1 for each member with the name, so both a missing river and a
        // repeated one differ from 1.
        for (const auto& member : rivers.as_object()) count += member.first == "Nová řeka";
        EXPECT_EQ(count, 1) << level;
    }
    const TermCatalog terms = TermCatalog::read(catalog());
    const auto* lines = terms.find(LayerKey::Lines);
    ASSERT_NE(lines, nullptr);
    // The failed try must not have left an entry either; with one, the count would be 2.
    EXPECT_EQ(std::count(lines->begin(), lines->end(), "Nová řeka"), 1);
}

// ---------------------------------------------------------------------------------------------------
// With the frame loop: closing reloads exactly the flagged files

// The game draws the medium and high levels thinned: their parts carry ranks once the frame loop has
// started (the high level's are taken on a second thread, waited for before any screen), and again
// after a reload replaced a table; the low level is drawn with every point.
TEST_F(TermCreatorTest, TheGameRanksTheMediumAndHighLevelsAtStartAndAfterAReload) {
    // Gives 1 when every part has its ranks, 0 when none has and -1 for a mixture, so a level
    // ranked only in part matches neither expected value. A level without parts gives 0.
    auto ranked = [](const MapData& level) {
        std::size_t parts = 0, with_ranks = 0;
        for (const ShapeTable* table : {&level.polygons, &level.lines, &level.blue_polygons})
            for (const auto& [name, record] : *table)
                for (const ShapePart& part : record.geometry) {
                    ++parts;
                    // A part counts as ranked when it has exactly one rank per point.
                    with_ranks += part.ranks.size() == part.points.size();
                }
        return parts > 0 && with_ranks == parts ? 1 : with_ranks == 0 ? 0 : -1;
    };
    GameScreens screens(ctx);
    FrameLoop<GameScreens> loop(screens);
    loop.start();
    EXPECT_EQ(ranked(loop.map_data_h), 1);
    EXPECT_EQ(ranked(loop.map_data_m), 1);
    EXPECT_EQ(ranked(loop.map_data_s), 0);
    ChangeMask rivers{};
    rivers[4] = true;  // rivers.json
    for (auto [folder, level] : {std::pair{"High_quality", &loop.map_data_h}, std::pair{"Medium_quality", &loop.map_data_m}}) {
        const auto before = level->generation;
        // Only the lines table is read again, but ranked looks at all three tables: the new lines
        // need ranks and the untouched tables must keep theirs.
        screens.reload_data(folder, rivers, *level);
        EXPECT_EQ(ranked(*level), 1) << folder;
        EXPECT_NE(level->generation, before) << folder;
    }
}

TEST_F(TermCreatorTest, ZpetReloadsTheFlaggedFilesSoLaterScreensSeeTheNewTerms) {
    GameScreens screens(ctx);
    FrameLoop<GameScreens> loop(screens);
    loop.start();
    // The loop's counterpart of send and frame: the events get the current pointer, and the
    // recording is cleared so that it holds only this frame. The list is taken by value because
    // its events are changed.
    auto run = [&](std::vector<Event> events = {}) {
        for (Event& e : events)
            e.pointer = {input.mouse_x, input.mouse_y, input.left, input.middle, input.right};
        canvas.clear();
        loop.run_frame(events);
    };
    auto open_term_creator = [&] {
        // Sets the active flags directly to get from the menu to the creator screen, as the test
        // isn't about the menu.
        loop.Menu_M->active = false;
        loop.Creator_M->active = true;
        input.left = false;
        run();
        at_window(960, 388);  // "Nový pojem"
        input.left = true;
        // This frame presses the button and opens the term creator. The frames after it hold and
        // then release the same press, so it places no point.
        run();
        EXPECT_TRUE(loop.term_creator_active());
        run();  // the press is still held over the map
        input.left = false;
        run();
    };
    auto click = [&](const Point& s) {
        at_surface(s.x, s.y);
        input.left = true;
        run();
        input.left = false;
        run();
    };
    auto type_name = [&](std::string_view text) {
        // All characters go into a single frame's events, so the screen has to take several key
        // presses in one frame.
        std::vector<Event> keys;
        for (const auto& c : characters(text)) keys.push_back(Event::key_down(Key::Other, c));
        run(keys);
    };
    auto confirm = [&] {
        const Surface& label = loop.Term_M->enter_text;
        // The button starts at (10, 10) and is the label's height plus 10 tall, so its middle row
        // is 10 + (h + 10) / 2, which is 15 + h / 2.
        at_window(15, 15 + label.height() / 2);
        input.left = true;
        run();
        input.left = false;
        run();
    };

    open_term_creator();
    EXPECT_TRUE(loop.Term_M->new_term.points.empty());
    type_name("Nová řeka");
    for (const Point& p : {A, B, C}) click(p);
    // Read before confirm(), which empties the shape on success.
    const Polygon line = loop.Term_M->new_term.points;
    confirm();
    type_name("Nová oblast");
    // The fourth click falls on the first point and closes the shape, so three points remain.
    for (const Point& p : {A, B, C, A}) click(p);
    const Polygon area = loop.Term_M->new_term.points;
    ASSERT_TRUE(loop.Term_M->new_term.closed);
    confirm();
    // Not shown in the screen it was drawn in: the map reloads only when the screen closes.
    run();
    for (const Call& f : canvas.calls_of(Kind::FillPolygon, loop.Term_M->highlight_surface))
        EXPECT_NE(f.color, kCustomArea);

    // A layer file changed behind the game's back is not reread unless its flag is set.
    {
        // A country is added to High's polygons.json only. The two saves above flag lines and
        // custom areas, so this file's flag stays clear.
        json::Value polygons = json::load_file(level_dir("High_quality") / "polygons.json");
        polygons.set("Cizí", polygons.as_object().front().second);
        write_file_atomic(level_dir("High_quality") / "polygons.json", json::dump_indented(polygons));
    }
    const std::size_t countries = loop.map_data_h.polygons.size();

    at_window(back_rect().x + 2, back_rect().y + 2);
    input.left = true;
    // The frame that closes the screen: by its end the creator is active again, and the checks
    // below find the new terms in the loop's levels.
    run();
    EXPECT_FALSE(loop.term_creator_active());
    EXPECT_TRUE(loop.creator_active());
    input.left = false;
    run();

    // The reloaded area has its first point repeated at the end, as saved, while the screen held
    // it without.
    Polygon ring = area;
    ring.push_back(area.front());
    for (MapData* level : {&loop.map_data_h, &loop.map_data_m, &loop.map_data_s}) {
        const ShapeRecord* river = level->lines.find("Nová řeka");
        ASSERT_NE(river, nullptr);
        EXPECT_EQ(river->geometry[0].points, line);
        const ShapeRecord* region = level->new_polygons.find("Nová oblast");
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->geometry[0].points, ring);
    }
    // Together with the next check this shows that the reload follows the flags and doesn't simply
    // read everything again.
    EXPECT_EQ(loop.map_data_h.polygons.size(), countries);
    EXPECT_FALSE(loop.map_data_h.polygons.contains("Cizí"));
    ASSERT_NE(loop.Creator_M->objects.find(LayerKey::Lines), nullptr);
    // The creator's list of terms has to follow the catalogue too, with the new names at the end
    // of their keys.
    EXPECT_EQ(loop.Creator_M->objects.find(LayerKey::Lines)->back(), "Nová řeka");
    EXPECT_EQ(loop.Creator_M->objects.find(LayerKey::NewPolygons)->back(), "Nová oblast");

    // A quiz made now asks the new line and finds it where clicks are judged.
    ItemSet asked{{LayerKey::Lines, {"Nová řeka"}}};
    auto quiz = screens.make_quiz(loop.map_data_h, loop.map_data_m, loop.map_data_s, asked);
    quiz->check_tested_place_and_draw();
    // Asserted first because the next line dereferences the optional.
    ASSERT_TRUE(quiz->tested_place.has_value());
    EXPECT_NE(quiz->finest_level_holding(*quiz->tested_place), nullptr);

    // The next term creator shows the new area grey on its overlay.
    open_term_creator();
    run();
    bool shown = false;
    for (const Call& f : canvas.calls_of(Kind::FillPolygon, loop.Term_M->highlight_surface))
        shown |= f.color == kCustomArea && same_points(f.points, loop.Term_M->scale_points(ring));
    EXPECT_TRUE(shown);
}

// ---------------------------------------------------------------------------------------------------
// The real picture

TEST_F(TermCreatorTest, DrawnScreenWithALineBeingDrawn) {
    // The recording canvas gets a real one to pass its calls on to, so this test has actual pixels
    // to look at.
    SurfaceCanvas real;
    RecordingCanvas both(&real);
    Surface shot(1920, 1080, Surface::Kind::Opaque);
    shot.fill(kWhite);
    ScreenContext draw_ctx{shot, both, fonts, input, random, ResourceRoot{root}};
    // Built here and not through tc(), whose screen draws on the fixture's own surface and canvas.
    Term_Creator_Manager t(draw_ctx, high, medium, low, placeholder);
    // Zoomed in on the fixture's central Europe, so the map shows.
    for (int i = 0; i < 4; ++i) {
        Event e = Event::wheel(1);
        // The pointer is in window pixels, so the surface row 560 needs the bar's height added.
        // All four wheel steps use the same spot.
        e.pointer = {1030, 560 + kTop, false, false, false};
        t.input(e);
    }
    for (const auto& c : characters("Nová řeka")) t.input(Event::key_down(Key::Other, c));
    // Set after the zoom, because unscale_point depends on the view: only so do the points appear
    // at these pixels.
    t.new_term.points = {t.unscale_point({600, 400}), t.unscale_point({800, 400}),
                         t.unscale_point({800, 600})};
    // The open line continues from (800, 600) to this pointer, well away from the segment whose
    // pixels are measured below.
    at_surface(1100, 700);
    input.left = false;
    EXPECT_TRUE(t.update().keep_going);
    shot.save_png(fs::path(GG_BINARY_DIR) / "term_creator_1920x1080.png");

    EXPECT_EQ(shot.get_pixel(300, 40), (Color{160, 160, 170, 255}));
    // The button's corner is at (10, 10) and its outline is 4 pixels wide, covering 10 to 13, so
    // (14, 14) is the first pixel of the fill and (11, 11) is black outline.
    EXPECT_EQ(shot.get_pixel(14, 14), (Color{120, 100, 100, 255}));
    EXPECT_EQ(shot.get_pixel(11, 11), (Color{0, 0, 0, 255}));
    // The horizontal segment at surface y 400 is window row 470, over the sea there: an antialiased
    // line one pixel wide, so its cyan coverage over the rows around it adds up to about one pixel.
    double coverage = 0;
    // Nine rows with row 470 in the middle, so the sum takes in the soft edges wherever the
    // antialiasing puts them.
    for (int y = 466; y <= 474; ++y) {
        const Color c = shot.get_pixel(700, y);
        // The sea and the cyan line both have full blue, so a different value would mean that
        // something else was drawn here.
        EXPECT_EQ(c.b, 255) << y;
        // Green runs from 100 for bare sea to 255 for full cyan, so this is the covered share of
        // the pixel. A line split evenly over two rows gives green of about 178 in each, close to
        // 0.5 + 0.5 = 1.
        coverage += (c.g - 100) / 155.0;
    }
    EXPECT_NEAR(coverage, 1.0, 0.15);
    // Above the bar's bottom edge nothing of the map shows.
    EXPECT_EQ(shot.get_pixel(1500, 69), (Color{160, 160, 170, 255}));
}

}  // namespace
