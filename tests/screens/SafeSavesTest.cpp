// Both editors refuse what would lose or clobber data, and say on the screen why nothing was saved:
// the term creator a name that is empty or already names a term, the set creator a name that cannot
// be a file name and, until a second press confirms, a set file it did not write itself; a failed
// write in either keeps what the player made for another try. Everything they say stands in free
// room of their screens.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScreenFilesSupport.h"
#include "ScreenTestSupport.h"
#include "mapdata/LearningSet.h"
#include "mapdata/LoadData.h"
#include "mapdata/SavePreparation.h"
#include "mapdata/TermCatalog.h"
#include "platform/Files.h"
#include "platform/Font.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "screens/CreatorLoopManager.h"
#include "screens/Term_Creator_Manager.h"

namespace fs = std::filesystem;
using Kind = RecordingCanvas::Kind;
using Call = RecordingCanvas::Call;
using Names = std::vector<std::string>;

namespace {

using namespace screen_files;
// The bar's background is told apart from other fills by this exact colour, so it has to equal
// what the term creator fills its bar with.
constexpr Color kBar{160, 160, 170};

// Compared with the text of a single blit, so the hint has to be drawn whole and in one call.
const std::string kHint =
    "levé tlačítko: bod · klik na první bod: uzavřít plochu · prostřední tlačítko: zpět";

// The colour a rendered text was drawn in: its most opaque pixel.
Color text_colour(const Call& blit) {
    // Glyph edges are blended with partial alpha, so the pixel with the highest alpha comes
    // closest to the colour asked for. Starting at alpha 0 with a strict comparison means
    // transparent pixels never replace it. An image without a visible pixel gives black, which
    // dark() accepts but dark_red() and dark_green() do not.
    Color best{0, 0, 0, 0};
    for (int y = 0; y < blit.source->height(); ++y)
        for (int x = 0; x < blit.source->width(); ++x) {
            const Color c = blit.source->get_pixel(x, y);
            if (c.a > best.a) best = c;
        }
    return {best.r, best.g, best.b};
}
// Ranges rather than exact values, so a shade may change a little without breaking the tests. A
// colour that passes here needs r of at least 100 and so fails the other two. Those two can both
// accept the same colour, for example (0, 70, 0).
bool dark_red(Color c) { return c.r >= 100 && c.g < 60 && c.b < 60; }
bool dark_green(Color c) { return c.g >= 60 && c.g < 160 && c.r < 60 && c.b < 60; }
bool dark(Color c) { return c.r < 80 && c.g < 80 && c.b < 80; }

// Edges that merely touch do not count: x 0..10 beside x 10..15 fails on 10 < 10. A zero-sized
// rect at the origin overlaps nothing that has non-negative coordinates.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}


// Read and execute without write for all three classes of user: the folder can be listed and its
// files opened, but no entry can be created, renamed or removed in it.
const fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

// ---------------------------------------------------------------------------------------------------
// The term creator

constexpr int kTop = 70;  // the map's top on the window: the bar lies above
// Besides giving the geometry, this row is how the drawn name is recognised among the other blits.
constexpr int kNameTop = 10;
// Positions on the map's surface, not on the window: A is clicked at window (600, 470) once the
// bar's height is added. A, B and C form a right-angled triangle, and D stands apart so it can
// begin or extend a term without hitting the others.
const Point A{600, 400}, B{700, 400}, C{700, 500}, D{900, 300};

// A scratch copy of the fixture maps, the three levels loaded from it, and a term creator on them.
class SafeSavesTermTest : public SdlTestSuite {
 protected:
    // The copy has to exist before the levels are loaded from it. After this the levels live in
    // memory, so a test that changes a file later makes disk and memory differ on purpose.
    void SetUp() override {
        root = fresh_test_dir("gg_safe_term_");
        fs::copy(fs::path(GG_FIXTURES_DIR) / "maps", root / "maps", fs::copy_options::recursive);
        ctx.root = ResourceRoot{root};
        load_data(ctx.root, "High_quality", kAllFiles, high);
        load_data(ctx.root, "Medium_quality", kAllFiles, medium);
        load_data(ctx.root, "Low_quality", kAllFiles, low);
    }
    void TearDown() override {
        // Errors are collected instead of thrown, because a test may have replaced or removed a
        // level's folder. Write permission is given back first, as an ordinary user cannot delete
        // the contents of a read-only folder.
        std::error_code ec;
        for (const char* level : {"High_quality", "Medium_quality", "Low_quality"})
            fs::permissions(maps() / level, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    // A fresh scratch copy and a fresh screen, for each case of a table.
    void start_over() {
        // The old screen goes before its files and levels are renewed, and the next tc() then
        // builds one on the new state. Window surface, canvas and input are kept, which lets a
        // test pick a window size before calling this.
        tc_.reset();
        TearDown();
        SetUp();
    }

    fs::path maps() const { return root / "maps"; }
    // Built on first use, so whatever a test sets up beforehand, such as another window size, is
    // in place when the screen is constructed.
    Term_Creator_Manager& tc() {
        if (!tc_) {
            tc_ = std::make_unique<Term_Creator_Manager>(ctx, high, medium, low, placeholder);
            // The map is copied onto the window as one blit, so the bar's own calls stand apart.
            tc_->draw_on_window = false;
        }
        return *tc_;
    }
    // Clearing first means the canvas holds the calls of the latest frame alone, so the helpers
    // that read the bar always describe that frame.
    TermCreatorResult frame() {
        canvas.clear();
        return tc().update();
    }
    void at_window(int x, int y) {
        input.mouse_x = x;
        input.mouse_y = y;
    }
    void at_surface(const Point& p) { at_window(static_cast<int>(p.x), static_cast<int>(p.y) + kTop); }
    // A first frame with every button up, which arms the screen.
    void arrive() {
        input.left = input.middle = input.right = false;
        at_window(5, 600);
        frame();
    }
    // Press and release take a frame each. Without the released frame, two clicks in a row would
    // look like one long press.
    void click_surface(const Point& p) {
        at_surface(p);
        input.left = true;
        frame();
        input.left = false;
        frame();
    }
    void middle_click() {
        input.middle = true;
        frame();
        input.middle = false;
        frame();
    }
    // Clicking the first point again is what closes the shape, so {A, B, C} closed takes four
    // clicks but still stores three points. A closed shape needs at least one point here.
    void draw(const Polygon& surface_points, bool closed) {
        for (const Point& p : surface_points) click_surface(p);
        if (closed) click_surface(surface_points.front());
    }
    // One key event per character, carrying the current pointer state. No frame is run, so a test
    // that wants to see the result on the bar has to call frame() afterwards.
    void type(std::string_view text) {
        for (const auto& c : characters(text)) {
            Event e = Event::key_down(Key::Other, c);
            e.pointer = {input.mouse_x, input.mouse_y, input.left, input.middle, input.right};
            tc().input(e);
        }
    }
    // Follows the label's measured size: a label of 100 x 35 gives {10, 10, 120, 45}. The bar test
    // compares recorded calls with this rect exactly, so the padding has to match the screen's.
    Rect confirm_rect() {
        const Surface& label = tc().enter_text;
        return {10, 10, label.width() + 20, label.height() + 10};
    }
    // The right edge always ends 20 pixels from the window's edge. With a text width of 60 on a
    // 1920 window the rect is {1820, 10, 80, 45}, ending at 1900.
    Rect back_rect() {
        const int bw = fonts.get("Arial", 30).size("zpět").width;
        return {screen.width() - bw - 40, 10, bw + 20, 45};
    }
    // Pressed for one frame and let go; the canvas then holds the frame after the press.
    void press_confirm() {
        // A message read after this has outlived the frame of the press itself, since the released
        // frame redraws the bar.
        const Rect r = confirm_rect();
        at_window(r.x + r.w / 2, r.y + r.h / 2);
        input.left = true;
        frame();
        input.left = false;
        frame();
    }
    int name_bottom() { return kNameTop + fonts.get("Arial", 30).height(); }
    // The texts drawn in the bar below the name's line.
    std::vector<Call> bar_line() {
        // Selected by the top edge alone: the name and whatever else starts higher fall out, and
        // so does the map's blit, which starts at kTop. The hint and the notices share this line.
        std::vector<Call> out;
        for (const Call& c : canvas.calls_of(Kind::Blit, screen))
            if (c.rect.y >= name_bottom() && c.rect.y < kTop) out.push_back(c);
        return out;
    }
    // A count other than one comes back as a marker text, so a comparison fails with a readable
    // message instead of reading front() of an empty list.
    std::string bar_line_text() {
        const auto line = bar_line();
        if (line.size() != 1) return "<" + std::to_string(line.size()) + " texts below the name>";
        return line.front().text;
    }
    // What the bar shows of its own lies between the buttons and above the map.
    ::testing::AssertionResult in_free_room(const Rect& r) {
        // Touching a button's edge or the map's top is allowed; crossing it is not. The right-hand
        // limit depends on the window's width through back_rect().
        const Rect confirm = confirm_rect(), back = back_rect();
        if (r.x >= confirm.x + confirm.w && r.x + r.w <= back.x && r.y >= 0 && r.y + r.h <= kTop)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h
                                             << ") is not between the buttons above the map";
    }
    // The term keeps its points in map units, so they are scaled back to the surface before
    // comparing, and the tolerance absorbs the rounding of that round trip. The size check leaves
    // this helper early, which keeps the loop's indexing in range.
    void expect_shape(const Polygon& surface_points, bool closed) {
        const Polygon on_surface = tc().scale_points(tc().new_term.points);
        ASSERT_EQ(on_surface.size(), surface_points.size());
        for (std::size_t i = 0; i < on_surface.size(); ++i) {
            EXPECT_NEAR(on_surface[i].x, surface_points[i].x, 1e-6) << i;
            EXPECT_NEAR(on_surface[i].y, surface_points[i].y, 1e-6) << i;
        }
        EXPECT_EQ(tc().new_term.closed, closed);
    }
    // Reads the catalogue from disk on each call and counts across all layers, so a name listed
    // once under two different kinds gives 2.
    std::size_t times_listed(const std::string& name) {
        const TermCatalog catalog = TermCatalog::read(maps() / "terms.json");
        std::size_t n = 0;
        for (const auto& [key, names] : catalog.entries) n += std::count(names.begin(), names.end(), name);
        return n;
    }

    fs::path root;
    Surface screen{1920, 1080, Surface::Kind::Opaque};
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random{1};
    // Built from the members above it. Members are initialised in declaration order, so it has to
    // stay below them.
    ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{}};
    MapData high, medium, low;
    ItemSet placeholder;
    // Declared last and therefore destroyed first, while the context and the levels it was built
    // on still exist.
    std::unique_ptr<Term_Creator_Manager> tc_;
};

// Each case types a name, draws a shape and presses confirm, then checks that files, shape and
// typed text are untouched. It ends by extending the name and saving, which shows that the refused
// state is still fully usable.
TEST_F(SafeSavesTermTest, RefusedNamesKeepTheShapeTheNameAndEveryFile) {
    struct Case {
        const char* what;
        std::string typed;
        Polygon shape;
        bool closed;
        std::string said;
        bool only_in_the_catalogue = false;  // the name is added to the catalogue after the levels loaded
    };
    // Where a name is taken, the drawn kind differs from the existing term's, so a check within
    // one kind would let it through. The blanks around " Balaton " are dropped for the comparison
    // and the message, yet the typed text keeps them.
    const Case cases[] = {
        {"nothing typed", "", {A}, false, "Zadej název."},
        {"only blanks", "   ", {A, B, C}, false, "Zadej název."},
        {"a city's name for a new city", "Praha", {A}, false, "Název „Praha“ už na mapě je – zvol jiný."},
        {"a river's name for an area", "Labe", {A, B, C}, true, "Název „Labe“ už na mapě je – zvol jiný."},
        {"a lake's name between blanks, for a line",
         " Balaton ",
         {A, B},
         false,
         "Název „Balaton“ už na mapě je – zvol jiný."},
        {"a country's name for a point", "Česko", {A}, false, "Název „Česko“ už na mapě je – zvol jiný."},
        {"a name that only the catalogue lists",
         "Krkonoše",
         {A, B, C},
         true,
         "Název „Krkonoše“ už na mapě je – zvol jiný.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        // Added after start_over() has loaded the levels, so none of the tables in memory holds
        // the name and only a look into terms.json can refuse it. The snapshot is taken later and
        // includes this write.
        if (c.only_in_the_catalogue) {
            TermCatalog catalog = TermCatalog::read(maps() / "terms.json");
            catalog.append(LayerKey::NewPolygons, c.typed);
            catalog.write(maps() / "terms.json");
        }
        arrive();
        type(c.typed);
        draw(c.shape, c.closed);
        const auto files = snapshot(root);

        press_confirm();
        EXPECT_EQ(snapshot(root), files) << "nothing is written";
        // An empty mask: the refused press must not report to its caller that any map data
        // changed.
        EXPECT_EQ(tc().changes, ChangeMask{});
        expect_shape(c.shape, c.closed);
        EXPECT_EQ(tc().term_name, c.typed);
        EXPECT_EQ(tc().input_capture.get_text(), c.typed) << "typing goes on where it was";
        EXPECT_TRUE(tc().input_capture.active);

        const auto line = bar_line();
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0].text, c.said);
        EXPECT_TRUE(dark_red(text_colour(line[0])));
        EXPECT_TRUE(in_free_room(line[0].rect));

        // Corrected, the same shape saves under the new name.
        type(" 2");
        // The typed text went on from where it stood, so "Praha" is now "Praha 2" and the blank
        // name has become one that ends in 2. The shape was not drawn again.
        press_confirm();
        EXPECT_TRUE(tc().new_term.points.empty()) << bar_line_text();
        // Only the beginning is compared, as the rest depends on the name and the kind of each
        // case.
        EXPECT_EQ(bar_line_text().rfind("Uloženo: ", 0), 0u) << bar_line_text();
    }
}

// The kind in the message follows from the drawing alone: one point is "bod", several open points
// "čára", a closed shape "plocha".
TEST_F(SafeSavesTermTest, ASaveSaysWhatWasSavedAndListsTheNameOnce) {
    struct Case {
        const char* what;
        Polygon shape;
        bool closed;
        std::string name;
        std::string said;
    };
    const Case cases[] = {
        {"one point", {A}, false, "Hradec", "Uloženo: Hradec (bod)"},
        {"open points", {A, B, C}, false, "Potok", "Uloženo: Potok (čára)"},
        {"closed points", {A, B, C}, true, "Les", "Uloženo: Les (plocha)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        arrive();
        type(c.name);
        draw(c.shape, c.closed);
        press_confirm();
        // A successful save empties both the shape and the name, so the next term starts from
        // nothing and a further confirm cannot store the same one again.
        EXPECT_TRUE(tc().new_term.points.empty());
        EXPECT_EQ(tc().term_name, "");
        const auto line = bar_line();
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0].text, c.said);
        EXPECT_TRUE(dark_green(text_colour(line[0])));
        EXPECT_TRUE(in_free_room(line[0].rect));
        EXPECT_EQ(times_listed(c.name), 1u);

        // Saved in this visit, the name is taken: the screen's tables do not hold it yet, the
        // catalogue does. A second term of that name, of another kind, is refused.
        type(c.name);
        draw({D}, false);
        // Taken after the first save, so the comparison below isolates what the second press does.
        const auto files = snapshot(root);
        press_confirm();
        EXPECT_EQ(bar_line_text(), "Název „" + c.name + "“ už na mapě je – zvol jiný.");
        EXPECT_EQ(snapshot(root), files);
        EXPECT_EQ(times_listed(c.name), 1u);
    }
}

TEST_F(SafeSavesTermTest, ANoticeStaysUntilThePlayersNextAction) {
    struct Case {
        const char* what;
        // The actions reach the screen through the fixture's helpers, so they still work after
        // start_over() has replaced it.
        std::function<void()> action;
    };
    const Case cases[] = {
        {"typing",
         [&] {
             type("x");
             frame();
         }},
        {"a new point", [&] { click_surface(D); }},
        {"a middle press", [&] { middle_click(); }},
        {"a left press on the bar",
         [&] {
             // Halfway across the window at row 30 the pointer is on the bar but on neither
             // button, so this press has no effect other than withdrawing the notice.
             at_window(screen.width() / 2, 30);
             input.left = true;
             frame();
             input.left = false;
             frame();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        arrive();
        type("Praha");
        draw({A, B}, false);
        press_confirm();
        const std::string refusal = bar_line_text();
        ASSERT_EQ(refusal, "Název „Praha“ už na mapě je – zvol jiný.");

        // Neither time nor pointing nor zooming is an action of the player's on the term.
        for (const Point& p : {C, D}) {
            at_surface(p);
            frame();
        }
        Event wheel = Event::wheel(1);
        wheel.pointer = {input.mouse_x, input.mouse_y, false, false, false};
        tc().input(wheel);
        frame();
        EXPECT_EQ(bar_line_text(), refusal);

        c.action();
        // The hint is back in the notice's place, and bar_line_text() also proves that it is the
        // only text there.
        EXPECT_EQ(bar_line_text(), kHint);
    }
}

TEST_F(SafeSavesTermTest, HeldConfirmSaysOnceAndARefusedPressDoesNotRetry) {
    arrive();
    type("Hrad");
    draw({A}, false);
    const Rect r = confirm_rect();
    at_window(r.x + 3, r.y + 3);
    input.left = true;
    // The first frame saves and empties the shape. If the held button counted again, the second
    // frame would find nothing drawn and replace the answer with "Není co uložit".
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(bar_line_text(), "Uloženo: Hrad (bod)") << "the later frames of the press find nothing to save";
    input.left = false;
    frame();

    // With nothing drawn, the press says so (and empties the name, as a confirm always did).
    type("Jen jméno");
    press_confirm();
    EXPECT_EQ(bar_line_text(), "Není co uložit: nakresli bod, čáru nebo plochu.");
    EXPECT_EQ(tc().term_name, "");

    // A refused press held on does not retry: the shape stays, the answer stays.
    type("Brno");
    draw({A, B}, false);
    at_window(r.x + 3, r.y + 3);
    input.left = true;
    // Drawing ended with the button up, so the first of these frames is a new press. The three
    // after it must neither save nor drop the two points.
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(bar_line_text(), "Název „Brno“ už na mapě je – zvol jiný.");
    EXPECT_EQ(tc().new_term.points.size(), 2u);
    EXPECT_EQ(tc().term_name, "Brno");
}

TEST_F(SafeSavesTermTest, TheBarShowsTheHintAndMarksTheNameOnlyInItsFreeRoom) {
    struct Case {
        int w, h;
        std::string typed;
        bool label;  // whether "název:" fits left of the name
    };
    const Case cases[] = {
        {1920, 1080, "", true},
        {1920, 1080, "Nová řeka", true},
        {1280, 720, "Nová řeka", true},
        {800, 600, "", true},
        // A name reaching the left end of its frame hides the label rather than running over it.
        {1280, 720, std::string(60, 'W'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " \"" + c.typed + "\"");
        // Replaced before start_over(), so the screen built by the following arrive() is laid out
        // for this size.
        screen = Surface(c.w, c.h, Surface::Kind::Opaque);
        start_over();
        arrive();
        type(c.typed);
        at_window(c.w / 2, c.h / 2);
        frame();

        const auto line = bar_line();
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0].text, kHint) << "the hint is shown whole";
        EXPECT_TRUE(dark(text_colour(line[0])));
        EXPECT_EQ(canvas.blits_of_text("název:").size(), c.label ? 1u : 0u);

        // Everything on the window that is not of the bar as it always was lies in the free room
        // between the buttons, above the map, clear of the name.
        const Rect confirm = confirm_rect(), back = back_rect();
        // Stays zero-sized at the origin if no name is found, in which case the overlap checks
        // below pass.
        Rect name{};
        std::vector<Rect> frame_strips;
        for (const Call& call : canvas.calls_on(screen)) {
            // What the bar consists of apart from the additions under test: its background, both
            // buttons with their labels, the copied map and the name. Any other call on the window
            // has to lie in the free room.
            const bool always_there = (call.kind == Kind::FillRect && call.color == kBar) ||
                                      ((call.kind == Kind::FillRect || call.kind == Kind::OutlineRect) &&
                                       (call.rect == confirm || call.rect == back)) ||
                                      (call.kind == Kind::Blit &&
                                       (call.source == &tc().draw_surface || call.text == "Potvrdit" ||
                                        call.text == "zpět" || (call.text == c.typed && call.rect.y == 10)));
            if (call.kind == Kind::Blit && call.text == c.typed && call.rect.y == 10) name = call.rect;
            if (always_there) continue;
            EXPECT_TRUE(in_free_room(call.rect)) << "call of kind " << static_cast<int>(call.kind);
            // The background and button fills have been skipped by now, so the fills left over are
            // the strips of the name's frame.
            if (call.kind == Kind::FillRect) frame_strips.push_back(call.rect);
        }
        // A second pass, because the name's rect is certain only once all calls of the frame have
        // been looked at.
        for (const Call& call : canvas.calls_of(Kind::Blit, screen)) {
            if (call.text != "název:" && call.text != kHint) continue;
            EXPECT_FALSE(overlap(call.rect, name)) << call.text;
        }
        // The frame: four strips around the name's line.
        ASSERT_EQ(frame_strips.size(), 4u);
        // Starts from the opposite extremes, so the first strip replaces both values and the loop
        // ends with the outer top and bottom of the frame.
        int top = kTop, bottom = 0;
        for (const Rect& s : frame_strips) {
            top = std::min(top, s.y);
            bottom = std::max(bottom, s.y + s.h);
        }
        EXPECT_LT(top, kNameTop);
        EXPECT_GT(bottom, name_bottom());
        EXPECT_LE(bottom, line[0].rect.y) << "the hint lies below the frame";
    }
}

TEST_F(SafeSavesTermTest, AFailedWriteIsSaidOnTheBarAndTheShapeStays) {
    arrive();
    type("Nová řeka");
    draw({A, B, C}, false);
    const auto before = snapshot(maps());
    const fs::path low_dir = maps() / "Low_quality";
    // Permission bits do not stop root. The tree is therefore handed to kNobody, so that the press
    // can be made by an ordinary user who owns the files and is held back by the folder's mode
    // alone.
    if (::geteuid() == 0) chown_tree(root, kNobody);
    fs::permissions(low_dir, kReadOnlyFolder);

    // The outcome comes back as one integer, so each check has its own bit: a missing reason
    // together with a lost shape gives 1 + 4 = 5. The highest sum is 15, well below the values
    // from 250 up that mean the press could not be run.
    const int broken = as_unprivileged([&] {
        int bits = 0;
        press_confirm();
        if (bar_line_text() != "Pojem nelze uložit: složka je jen pro čtení.") bits |= 1;
        // The emptiness check comes first, since front() on an empty list is undefined.
        if (bar_line().empty() || !dark_red(text_colour(bar_line().front()))) bits |= 2;
        if (tc().new_term.points.size() != 3 || tc().term_name != "Nová řeka") bits |= 4;
        // Until the next action the screen keeps saying it.
        frame();
        if (bar_line_text() != "Pojem nelze uložit: složka je jen pro čtení.") bits |= 8;
        return bits;
    });
    ASSERT_LT(broken, 250) << "could not run the press without root";
    EXPECT_EQ(broken & 1, 0) << "the reason is not on the bar";
    EXPECT_EQ(broken & 2, 0) << "the reason is not in dark red";
    EXPECT_EQ(broken & 4, 0) << "the shape or the name was lost";
    EXPECT_EQ(broken & 8, 0) << "the reason went away by itself";
    // Covers all levels and the catalogue, although only one folder was locked. A save that had
    // written the other levels before failing on this one would show up here.
    EXPECT_EQ(snapshot(maps()), before);

    fs::permissions(low_dir, fs::perms::owner_all, fs::perm_options::add);
    // Nothing is typed or drawn again: the save succeeds with the shape and the name left over
    // from the failed attempt.
    press_confirm();
    EXPECT_EQ(bar_line_text(), "Uloženo: Nová řeka (čára)");
    EXPECT_EQ(times_listed("Nová řeka"), 1u);
}

TEST_F(SafeSavesTermTest, AFileThatCannotBeReadIsNamedOnTheBar) {
    struct Case {
        const char* what;
        // Gets the folder as an argument because start_over() makes a new scratch copy for each
        // case.
        std::function<void(const fs::path& maps)> breakage;
        std::string file;  // as the bar names it
    };
    const Case cases[] = {
        {"a level's folder replaced by a file",
         [](const fs::path& m) {
             fs::remove_all(m / "Low_quality");
             std::ofstream(m / "Low_quality") << "not a folder";
         },
         "Low_quality/rivers.json"},
        {"a malformed layer file",
         [](const fs::path& m) {
             // Truncating replaces the whole file with JSON that breaks off inside an array.
             std::ofstream(m / "Medium_quality/rivers.json", std::ios::trunc) << "{\"Dunaj\": [";
         },
         "Medium_quality/rivers.json"},
        {"a missing catalogue", [](const fs::path& m) { fs::remove(m / "terms.json"); }, "terms.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        arrive();
        type("Nová řeka");
        draw({A, B, C}, false);
        // Done after the levels were loaded and the term was drawn, so the damage is first met by
        // the save itself.
        c.breakage(maps());
        ::testing::internal::CaptureStderr();
        // Standard error is captured around the press and thrown away, which keeps expected
        // complaints out of the test's output.
        press_confirm();
        ::testing::internal::GetCapturedStderr();
        const std::string said = bar_line_text();
        // The blank after the file name makes sure the name ends there. The reason that follows is
        // left open.
        EXPECT_EQ(said.rfind("Pojem nelze uložit: soubor " + c.file + " ", 0), 0u) << said;
        EXPECT_EQ(tc().new_term.points.size(), 3u);
        EXPECT_EQ(tc().term_name, "Nová řeka");
    }
}

// A save that failed part-way leaves a level with the term but the catalogue without it; saved again
// under its name, the term is listed once, however often it is saved.
TEST_F(SafeSavesTermTest, SavingANameTheCatalogueListsAlreadyListsItOnce) {
    // save_term() is called directly, which goes past the confirm button's refusal of a name
    // already in use. Two open points make a line, the kind under which the catalogue lists
    // "Labe".
    for (int save = 0; save < 2; ++save) {
        tc().new_term = {{tc().unscale_point(A), tc().unscale_point(B)}, false};
        tc().term_name = "Labe";
        ASSERT_TRUE(tc().save_term());
    }
    EXPECT_EQ(times_listed("Labe"), 1u);
    // The last river is still "Vltava", so "Labe" was neither appended again nor removed and added
    // at the end.
    EXPECT_EQ(TermCatalog::read(maps() / "terms.json").find(LayerKey::Lines)->back(), "Vltava")
        << "in its place";
}

// ---------------------------------------------------------------------------------------------------
// The set creator

// Where the screen's parts lie at 1920×1080.
constexpr Rect kNameField{656, 86, 608, 50};
constexpr Rect kRegionField{656, 198, 608, 50};
// With kSave this bounds the room for notices: the button ends at y 358 + 60 = 418 and "Uložit"
// starts at 964, which leaves 546 rows between x 656 and 1264.
constexpr Rect kNewTerm{656, 358, 608, 60};
constexpr Rect kSave{656, 964, 608, 70};

// A scratch folder holding just the term catalogue and an empty folder for sets, with a set
// creator on it. Presses and releases are separate steps here, so a test can hold the button for
// as many frames as it needs.
class SafeSavesSetTest : public SdlTestSuite {
 protected:
    void SetUp() override {
        root = fresh_test_dir("gg_safe_set_");
        // Creates "maps" on the way, and copying the catalogue into it on the next line relies on
        // that.
        fs::create_directories(sets_dir());
        fs::copy_file(fs::path(GG_FIXTURES_DIR) / "maps" / "terms.json", root / "maps" / "terms.json");
        ctx.root = ResourceRoot{root};
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(sets_dir(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    void start_over() {
        creator_.reset();
        TearDown();
        SetUp();
    }

    fs::path sets_dir() const { return root / "maps" / "learning_sets"; }
    // Marked active only when it is built. A test that goes on after a successful save has to set
    // the flag again for the next visit.
    CreatorLoopManager& creator() {
        if (!creator_) {
            creator_ = std::make_unique<CreatorLoopManager>(ctx);
            creator_->active = true;
        }
        return *creator_;
    }
    CreatorResult frame() {
        canvas.clear();
        return creator().update();
    }
    void point_at(int x, int y) {
        input.mouse_x = x;
        input.mouse_y = y;
    }
    // The first frame of a visit, with the button up, so that later presses are the player's own.
    void arrive() {
        input.left = false;
        point_at(5, screen.height() - 5);
        frame();
    }
    // Leaves the button down, so further calls of frame() continue the same press until release().
    // The result's keep_going turns false when a save went through and the screen is done.
    CreatorResult press(const Rect& r) {
        point_at(r.x + r.w / 2, r.y + r.h / 2);
        input.left = true;
        return frame();
    }
    CreatorResult release() {
        input.left = false;
        return frame();
    }
    // The keys go straight to the input capture, so they reach whichever field is being typed
    // into. The screen shows their effect after the next frame().
    void type(std::string_view text) {
        for (const auto& c : characters(text))
            creator().input_capture.handle_event(Event::key_down(Key::Other, c));
    }
    // The chosen set of the tests: a name, a region and two terms.
    void make_set(const std::string& name) {
        // Fills the fields directly, without typing or picking terms, so no press or key of the
        // set-up can influence a notice.
        creator().name = name;
        creator().continent = "Evropa";
        *creator().my_objects.find(LayerKey::Points) = {"Praha", "Brno"};
    }
    // The texts drawn in the middle column between "Nový pojem" and "Uložit", in drawing order; each
    // must lie there whole.
    std::vector<Call> notice_lines() {
        // Bounds are checked on every call, and a text outside them is reported but still
        // returned, so the comparison of the words runs as well.
        std::vector<Call> out;
        for (const Call& c : canvas.calls_of(Kind::Blit, screen)) {
            if (c.rect.y < kNewTerm.y + kNewTerm.h || c.rect.y >= kSave.y) continue;
            EXPECT_GE(c.rect.x, kNewTerm.x) << c.text;
            EXPECT_LE(c.rect.x + c.rect.w, kNewTerm.x + kNewTerm.w) << c.text;
            EXPECT_LE(c.rect.y + c.rect.h, kSave.y) << c.text;
            out.push_back(c);
        }
        return out;
    }
    // Joins the lines with blanks, which makes the result independent of where the text was
    // wrapped. No notice gives an empty string.
    std::string notice() {
        std::string text;
        for (const Call& c : notice_lines()) text += (text.empty() ? "" : " ") + c.text;
        return text;
    }

    fs::path root;
    Surface screen{1920, 1080, Surface::Kind::Opaque};
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random{1};
    ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{}};
    std::unique_ptr<CreatorLoopManager> creator_;
};

TEST_F(SafeSavesSetTest, ReplacingASetFileAsksFirstAndTheNextPressOnUlozitConfirms) {
    // Written by the helper and not by the screen, so to the creator this is somebody else's file.
    // Its region and term differ from the new set's, which makes a replacement visible.
    write_learning_set(sets_dir() / "Sada.json", LearningSet{"Asie", {{LayerKey::Points, {"Peking"}}}});
    const std::string old_file = read_file(sets_dir() / "Sada.json");
    arrive();
    make_set("Sada");

    EXPECT_TRUE(press(kSave).keep_going);
    // Three more frames of the same press. Taking one of them for the second press would overwrite
    // the file before the question could be read.
    for (int held = 0; held < 3; ++held) EXPECT_TRUE(frame().keep_going);
    EXPECT_EQ(read_file(sets_dir() / "Sada.json"), old_file) << "asked, not replaced";
    const std::string question = "Sada „Sada“ už existuje. Dalším stiskem „Uložit“ ji přepíšeš.";
    EXPECT_EQ(notice(), question);
    for (const Call& line : notice_lines()) EXPECT_TRUE(dark(text_colour(line)));
    release();
    EXPECT_EQ(notice(), question) << "the question waits for the answer";

    EXPECT_FALSE(press(kSave).keep_going) << "the second press confirms";
    const LearningSet saved = read_learning_set(sets_dir() / "Sada.json");
    // Region and names both come from the new set, so the old content was replaced and not merged.
    EXPECT_EQ(saved.continent, "Evropa");
    EXPECT_EQ(saved.items.names(LayerKey::Points), (Names{"Praha", "Brno"}));
}

TEST_F(SafeSavesSetTest, AnyOtherActionWithdrawsTheQuestion) {
    struct Case {
        const char* what;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"a press on the region field",
         [&] {
             press(kRegionField);
             release();
         }},
        {"a press on empty room in the middle column",
         [&] {
             // The centre, (705, 705), lies in the room between the two buttons, so the press
             // lands on no control.
             press({700, 700, 10, 10});
             release();
         }},
        {"typing into the region",
         [&] {
             // The region is being typed into, so the name and with it the clash stay the same.
             // The question can therefore only go because something was typed.
             type("x");
             frame();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        write_learning_set(sets_dir() / "Sada.json", LearningSet{"Asie", {}});
        const std::string old_file = read_file(sets_dir() / "Sada.json");
        arrive();
        make_set("Sada");
        // The region is the typing target, so that typing goes somewhere other than the name.
        press(kRegionField);
        release();
        press(kSave);
        release();
        // Makes sure there is a question to withdraw; otherwise the check after the action would
        // prove nothing.
        ASSERT_NE(notice(), "");

        c.action();
        EXPECT_EQ(notice(), "") << "the question went away";
        EXPECT_TRUE(press(kSave).keep_going) << "a press after another action asks again";
        EXPECT_NE(notice(), "");
        release();
        // Two presses on "Uložit" have happened, but neither directly followed the question, so
        // the file must be unchanged.
        EXPECT_EQ(read_file(sets_dir() / "Sada.json"), old_file);
    }
}

TEST_F(SafeSavesSetTest, ASetWrittenInThisRunIsReplacedWithoutAsking) {
    arrive();
    make_set("Moje");
    EXPECT_FALSE(press(kSave).keep_going);
    ASSERT_TRUE(fs::exists(sets_dir() / "Moje.json"));

    // The next visit: one more term, saved under the same name at once.
    creator().active = true;
    release();
    creator().my_objects.find(LayerKey::Lines)->push_back("Labe");
    EXPECT_FALSE(press(kSave).keep_going);
    EXPECT_EQ(read_learning_set(sets_dir() / "Moje.json").items.names(LayerKey::Lines), (Names{"Labe"}));

    // Another screen, as in another run, asks about the same file.
    creator_.reset();
    arrive();
    make_set("Moje");
    EXPECT_TRUE(press(kSave).keep_going);
    EXPECT_NE(notice().find("Moje"), std::string::npos) << notice();
}

TEST_F(SafeSavesSetTest, NamesThatCannotBeFileNamesAreRefusedOnTheScreen) {
    // Separators, an absolute path, dots that lead upwards or stand inside the name, a NUL byte
    // and sheer length. The NUL case passes its length of 3, as the string would otherwise end
    // after "a". The last one exceeds the 255 bytes that common file systems allow for a name.
    const std::string cases[] = {
        "a/b", "/abs", "x\\y", "..", "a..b", std::string("a\0b", 3), std::string(300, 'x')};
    for (const std::string& bad : cases) {
        SCOPED_TRACE("name of " + std::to_string(bad.size()) + " bytes: " + bad);
        start_over();
        arrive();
        make_set(bad);
        const auto files = snapshot(root);
        EXPECT_TRUE(press(kSave).keep_going);
        EXPECT_EQ(snapshot(root), files);
        release();
        const auto lines = notice_lines();
        ASSERT_FALSE(lines.empty());
        // The common beginning is enough, because the rest may differ with the reason for the
        // refusal.
        EXPECT_EQ(notice().rfind("Název sady ", 0), 0u) << notice();
        for (const Call& line : lines) EXPECT_TRUE(dark_red(text_colour(line)));
        EXPECT_EQ(creator().name, bad) << "the name stays for a correction";

        // Corrected, the message goes, and the next press saves.
        creator().name = "ab";
        // No key or button is involved: a frame that finds the name changed is enough to take the
        // message away.
        frame();
        EXPECT_EQ(notice(), "");
        EXPECT_FALSE(press(kSave).keep_going);
        EXPECT_TRUE(fs::exists(sets_dir() / "ab.json"));
    }
}

TEST_F(SafeSavesSetTest, AFailedWriteIsSaidAndTheSetStaysForAnotherTry) {
    struct Case {
        const char* what;
        // Both work on the current scratch folder. The repair removes the obstacle and nothing
        // more, so the retry has to cope with what is left.
        std::function<void()> breakage, repair;
        std::string said;
    };
    const Case cases[] = {
        {"a folder where the set file would go",
         [&] { fs::create_directories(sets_dir() / "Sada.json" / "x"); },
         [&] { fs::remove_all(sets_dir() / "Sada.json"); },
         "Sadu nelze uložit: místo souboru je tam složka."},
        {"a file where the set folder would be",
         [&] {
             // The folder has to go before a file can take its path.
             fs::remove_all(sets_dir());
             std::ofstream(sets_dir()) << "not a folder";
         },
         [&] { fs::remove(sets_dir()); }, "Sadu nelze uložit: v cestě je soubor místo složky."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        arrive();
        make_set("Sada");
        c.breakage();
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(press(kSave).keep_going);
        // The press is held on and then released, so the reason has to stay through further frames
        // without turning into a question or a second attempt.
        for (int held = 0; held < 3; ++held) frame();
        release();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(notice(), c.said);
        for (const Call& line : notice_lines()) EXPECT_TRUE(dark_red(text_colour(line)));
        EXPECT_EQ(creator().name, "Sada");
        EXPECT_EQ(creator().continent, "Evropa");
        EXPECT_EQ(creator().my_objects.names(LayerKey::Points), (Names{"Praha", "Brno"}));

        c.repair();
        // In the second case the repair leaves no set folder at all, so this save also has to
        // create it.
        EXPECT_FALSE(press(kSave).keep_going) << "mended, the next press saves";
        EXPECT_EQ(read_learning_set(sets_dir() / "Sada.json").items.names(LayerKey::Points),
                  (Names{"Praha", "Brno"}));
    }
}

TEST_F(SafeSavesSetTest, AReadOnlyFolderIsSaidAndTheSetStays) {
    arrive();
    make_set("Sada");
    // Others keep read and execute as well, so a user who does not own the folder can still look
    // into it and is stopped at writing.
    fs::permissions(sets_dir(), kReadOnlyFolder);
    const int broken = as_unprivileged([&] {
        int bits = 0;
        if (!press(kSave).keep_going) bits |= 1;
        release();
        if (notice() != "Sadu nelze uložit: složka je jen pro čtení.") bits |= 2;
        // Checked where the failed press was made, since the screen's state after that press is
        // what matters. The checks use bits 1, 2 and 4, as one integer is all that comes back.
        if (creator().my_objects.names(LayerKey::Points) != Names{"Praha", "Brno"} ||
            creator().name != "Sada")
            bits |= 4;
        return bits;
    });
    ASSERT_LT(broken, 250) << "could not run the press without root";
    EXPECT_EQ(broken & 1, 0) << "the screen closed";
    EXPECT_EQ(broken & 2, 0) << "the reason is not on the screen";
    EXPECT_EQ(broken & 4, 0) << "the set was lost";
    EXPECT_FALSE(fs::exists(sets_dir() / "Sada.json"));
}

// A notice too long for the free room of a small window is set in smaller type, never over
// "Nový pojem" or "Uložit".
TEST_F(SafeSavesSetTest, TheQuestionFitsTheFreeRoomOfASmallWindow) {
    screen = Surface(800, 600, Surface::Kind::Opaque);
    // The free room runs from y 350 + 60 = 410 to 492, so the whole question has to fit into 82
    // rows of 250 pixels.
    const Rect new_term{274, 350, 250, 60}, save{274, 492, 250, 70};  // at 800×600
    // An empty set is enough, because the question depends on the file being there and not on its
    // content.
    write_learning_set(sets_dir() / "Evropa – hlavní města.json", LearningSet{});
    arrive();
    make_set("Evropa – hlavní města");
    press(save);
    release();
    std::string shown;
    // Collects the lines as notice_lines() does, but against this window's rects, as that helper
    // is tied to the 1920 x 1080 layout.
    for (const Call& c : canvas.calls_of(Kind::Blit, screen)) {
        if (c.rect.y < new_term.y + new_term.h || c.rect.y >= save.y) continue;
        EXPECT_GE(c.rect.x, new_term.x) << c.text;
        EXPECT_LE(c.rect.x + c.rect.w, new_term.x + new_term.w) << c.text;
        EXPECT_LE(c.rect.y + c.rect.h, save.y) << c.text;
        shown += (shown.empty() ? "" : " ") + c.text;
    }
    // The complete sentence is expected, so making it fit must not cut anything off.
    EXPECT_EQ(shown, "Sada „Evropa – hlavní města“ už existuje. Dalším stiskem „Uložit“ ji přepíšeš.");
}

// ---------------------------------------------------------------------------------------------------
// The reasons in words

TEST(SafeSavesWords, WriteFailuresAreToldInTheirOwnWords) {
    struct Case {
        int code;
        // Tells whether the file was being written or read. The same EACCES is about a read-only
        // folder in the first case and about missing read permission in the second.
        bool writing;
        std::string words;
    };
    const Case cases[] = {
        {ENOSPC, true, "disk je plný"},
        {EDQUOT, true, "disk je plný"},
        {EROFS, true, "disk je jen pro čtení"},
        {EACCES, true, "složka je jen pro čtení"},
        {EACCES, false, "chybí oprávnění ke čtení"},
        {EISDIR, true, "místo souboru je tam složka"},
        {ENOTDIR, true, "v cestě je soubor místo složky"},
        // Anything else as the system words it.
        {EMFILE, true, std::strerror(EMFILE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.code));
        // The path contains a ": " of its own. Cutting the message at the first one would leave
        // "b/Sada.json: ..." in front of the reason, so the reason has to be found at the end.
        const FileError error("cannot replace /a: b/Sada.json: " + std::string(std::strerror(c.code)));
        EXPECT_EQ(file_error_words(error, c.writing), c.words);
    }
    // A reason that does not come from the system is passed on as it stands, with just the path
    // before it removed.
    EXPECT_EQ(file_error_words(FileError("/a/terms.json: not a regular file (folder)"), false),
              "not a regular file (folder)");
}

}  // namespace
