/*
 * Drives the quiz creator screen without a real window and checks what it draws, what it keeps and
 * what it writes to disk. The fixture builds a scratch resource root with a small catalogue, then
 * a test sets the mouse state, hands over key and wheel events and runs updates one frame at a
 * time. Results are read from three places: the calls recorded on the canvas, the screen object's
 * own fields, and the files under the root. Tests normally start with a frame in which the button
 * is up, because a press already held when the screen appears is ignored. Most expected positions
 * are for a 1920×1080 surface, with other sizes covered by the layout tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "app/GameScreens.h"
#include "mapdata/DataError.h"
#include "mapdata/LearningSet.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"
#include "platform/Window.h"
#include "screens/CreatorLoopManager.h"

namespace fs = std::filesystem;
using Kind = RecordingCanvas::Kind;
using Names = std::vector<std::string>;

namespace {

// Fill colours of the search hits by catalogue layer, in the order polygons, blue polygons,
// points, lines and new polygons. The search test and the picture test both compare against them.
constexpr Color kPolygons{255, 204, 0};
constexpr Color kBlue{0, 51, 153};
constexpr Color kPoints{180, 100, 180};
constexpr Color kLines{51, 153, 255};
constexpr Color kNew{120, 120, 120};
// Fill behind a chosen term under the pointer, whatever its layer. The text on it turns from black
// to white.
constexpr Color kChosenHover{150, 0, 0};

// Where the screen's parts lie at 1920×1080.
constexpr Rect kNameField{656, 86, 608, 50};
constexpr Rect kRegionField{656, 198, 608, 50};
constexpr Rect kSearchField{656, 298, 608, 50};
constexpr Rect kNewTerm{656, 358, 608, 60};
constexpr Rect kSave{656, 964, 608, 70};
// Row i of the chosen terms, with the list unscrolled. Rows are 34 high at a pitch of 40, so at
// this size there is a gap of 6 pixels between them where no row is hit.
Rect chosen_row(int i) { return {1296, 22 + 40 * i, 640, 34}; }
// Row i of the search hits in the left column. Height and pitch are both 40, so the rows touch:
// row 1 covers y 40 to 79.
Rect search_row(int i) { return {0, 40 * i, 640, 40}; }

// Accented and upper-case names are mixed in on purpose, so that the search tests cover case
// folding beyond ASCII. The order of keys and names matters too, since hits are expected in
// exactly this order.
constexpr const char* kCatalogJson =
    R"({"polygons": ["Česko", "Slovensko", "Rakousko"], "blue_polygons": ["ČERNÉ MOŘE", "Balaton"], )"
    R"("points": ["Praha", "Bratislava", "Černošice", "Brno"], "lines": ["Vltava", "Labe"], )"
    R"("new_polygons": ["ŠUMAVA"]})";

// The count is in copies, not bytes: 24 copies of a two-byte letter give 48 bytes.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The colour a rendered text was drawn in: its most opaque pixel.
Color text_colour(const RecordingCanvas::Call& blit) {
    // Starts fully transparent, so the first pixel with any opacity replaces it. Glyph edges are
    // blended and partly transparent; the most opaque pixel lies inside a stroke and carries the
    // plain text colour.
    Color best{0, 0, 0, 0};
    for (int y = 0; y < blit.source->height(); ++y)
        for (int x = 0; x < blit.source->width(); ++x) {
            Color c = blit.source->get_pixel(x, y);
            if (c.a > best.a) best = c;
        }
    // Alpha is left at its default, so the result compares equal to named colours such as kBlack.
    return {best.r, best.g, best.b};
}

// A scratch resource root with a catalogue and a quiz-set folder, and everything a screen needs.
class CreatorTest : public SdlTestSuite {
 protected:
    void SetUp() override {
        root = fresh_test_dir("gg_creator_");
        // Must come before the catalogue is written, because opening an output file does not
        // create its parent folders.
        fs::create_directories(sets_dir());
        write(root / "maps" / "terms.json", kCatalogJson);
        // ctx was built by its member initialiser while root was still an empty path, so the real
        // folder has to be put in here, before any screen is created from ctx.
        ctx.root = ResourceRoot{root};
    }
    void TearDown() override {
        // The read-only test takes write permission from this folder, and remove_all could not
        // empty it without that. The error code overload keeps this from throwing when a test has
        // left no such folder.
        fs::permissions(sets_dir(), fs::perms::owner_all, fs::perm_options::add, ec_);
        fs::remove_all(root);
    }

    // Binary mode keeps the bytes exactly as given and an existing file is replaced. The folder
    // must exist; a failed open is not reported.
    static void write(const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    fs::path sets_dir() const { return root / "maps" / "learning_sets"; }
    // Every file below the root, so a test can tell that a press wrote nothing anywhere.
    std::vector<fs::path> all_files() const {
        // Directory iteration has no fixed order, so the paths are sorted to make two listings
        // comparable with ==.
        std::vector<fs::path> out;
        for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The screen is built on first use, not in SetUp, so a test can first change the catalogue or
    // the surface size. Calling creator_.reset() makes the next call build a new one, but mouse
    // state, canvas and files carry over. The active flag is set only on creation; a test that
    // reopens a closed screen must set it itself.
    CreatorLoopManager& creator() {
        if (!creator_) {
            creator_ = std::make_unique<CreatorLoopManager>(ctx);
            creator_->active = true;
        }
        return *creator_;
    }

    CreatorResult frame() {
        // Drops the calls of the previous frame, so that counts and indexes in the tests refer to
        // one frame alone.
        canvas.clear();
        return creator().update();
    }
    // The first frame of a visit, with the button up, so that later presses are the player's own.
    void arrive() {
        // The button goes up before the frame runs, so the screen has seen it released and the
        // next press counts as new. The pointer waits in the bottom left corner, away from the
        // fields and buttons.
        input.left = false;
        point_at(5, screen.height() - 5);
        frame();
    }
    void point_at(int x, int y) {
        input.mouse_x = x;
        input.mouse_y = y;
    }
    // Presses the centre of the rectangle and leaves the button down. Another press is taken as
    // new only after release() has run a frame with the button up.
    CreatorResult press(const Rect& r) {
        point_at(r.x + r.w / 2, r.y + r.h / 2);
        input.left = true;
        return frame();
    }
    // Runs a frame as well, because the screen learns of the button from input during an update
    // and not from an event.
    CreatorResult release() {
        input.left = false;
        return frame();
    }
    // Events go to the capture first, then to the screen, as the frame loop hands them out.
    void hand(const Event& e) {
        creator().input_capture.handle_event(e);
        creator().input(e);
    }
    // Sends one key event per character, not per byte, so "Č" is a single key press. No frame runs
    // here; the text reaches the screen's own fields at the next update.
    void type(std::string_view text) {
        for (const auto& c : characters(text)) hand(Event::key_down(Key::Other, c));
    }
    // Clicks the field to make it the typing target and types. The closing frame copies the
    // captured text into the screen's field and draws it.
    void select_and_type(const Rect& field, std::string_view text) {
        press(field);
        release();
        type(text);
        frame();
    }
    // Works the button out from its label, since the label's size depends on the font. The label
    // sits 10 pixels inside the left edge and 5 below the top, so the button starts at width - l.w
    // - 40 where the label starts at width - l.w - 30. A frame showing the button must have been
    // drawn just before.
    Rect discard_rect() {
        auto label = canvas.blits_of_text("zahodit");
        EXPECT_EQ(label.size(), 1u);
        if (label.empty()) return {};
        const Rect& l = label.front().rect;
        return {screen.width() - l.w - 40, screen.height() - l.h - 20, l.w + 20, 45};
    }
    // Texts drawn in the left or right column, in drawing order.
    Names texts_at_x(int x) const {
        // Matches the exact left edge: 0 gives the search hits, and 1296 the chosen terms at
        // 1920×1080.
        Names out;
        for (const auto& c : canvas.calls_of(Kind::Blit))
            if (c.rect.x == x) out.push_back(c.text);
        return out;
    }
    // Outlines drawn on the screen surface, in drawing order. A full frame gives seven: 0 the
    // middle frame, 1 to 3 the name, region and search fields, 4 Nový pojem, 5 Uložit, 6 zahodit.
    // Tests index into this order. When a button press ends the frame early the list is shorter,
    // and the pressed button is the last entry.
    std::vector<RecordingCanvas::Call> outlines() const { return canvas.calls_of(Kind::OutlineRect, screen); }

    fs::path root;
    std::error_code ec_;
    // Declaration order matters from here on. ctx is built from the surface, canvas, fonts, input
    // and random members, so they must come before it, and creator_ comes last so that it is
    // destroyed before the things it works with.
    Surface screen{1920, 1080, Surface::Kind::Opaque};
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random{1};
    ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{root}};
    std::unique_ptr<CreatorLoopManager> creator_;
};

// ---------------------------------------------------------------------------------------------------
// Construction

TEST_F(CreatorTest, StartsInactiveWithFiveEmptyListsAndTheCatalogue) {
    // Built directly and not through creator(), which would set the active flag this test expects
    // to be off.
    CreatorLoopManager c(ctx);
    EXPECT_FALSE(c.active);
    EXPECT_FALSE(static_cast<bool>(c));
    ItemSet five{{LayerKey::Polygons, {}},
                 {LayerKey::BluePolygons, {}},
                 {LayerKey::Points, {}},
                 {LayerKey::Lines, {}},
                 {LayerKey::NewPolygons, {}}};
    EXPECT_EQ(c.my_objects, five);
    ASSERT_EQ(c.objects.entries.size(), 5u);
    // The entries keep the order of the catalogue file, in which "points" is the third key.
    EXPECT_EQ(c.objects.entries[2].first, "points");
    EXPECT_EQ(c.objects.entries[2].second, (Names{"Praha", "Bratislava", "Černošice", "Brno"}));
    EXPECT_EQ(c.max_name_length, 24);
    EXPECT_EQ(c.input_active, 0);
    EXPECT_EQ(c.text_offset, 0);
}

TEST_F(CreatorTest, BadCatalogueStopsTheGameNamingTheFile) {
    struct Case {
        const char* what;
        // Receives the path of a valid catalogue and spoils it in one way.
        std::function<void(const fs::path&)> damage;
        bool data_error;    // else a FileError
        std::string fault;  // a word the message must hold besides the file name
    };
    const Case cases[] = {
        {"missing", [](const fs::path& f) { fs::remove(f); }, false, "No such file"},
        {"cut short", [](const fs::path& f) { write(f, "{\"points\": [\"Praha\""); }, true, "line 1"},
        {"not an object", [](const fs::path& f) { write(f, "[\"Praha\"]"); }, true, "object"},
    };
    for (const auto& c : cases) {
        // Puts a good catalogue back first, because the case before has deleted or spoiled it.
        write(root / "maps" / "terms.json", kCatalogJson);
        c.damage(root / "maps" / "terms.json");
        GameScreens screens{ctx};
        try {
            screens.make_creator();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const DataError& e) {
            // Each handler accepts only the cases meant for its type, so a missing file reported
            // as a data error fails here even if the message is right.
            EXPECT_TRUE(c.data_error) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("terms.json"), std::string::npos)
                << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << c.what << ": " << e.what();
        } catch (const FileError& e) {
            EXPECT_FALSE(c.data_error) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("terms.json"), std::string::npos)
                << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Layout

TEST_F(CreatorTest, LayoutFollowsTheWindowSize) {
    // Expected numbers are written out instead of computed, so a wrong formula in the screen
    // cannot agree with itself. They follow a pattern: T is the area divided by 207 360, rounded
    // down, so 1280×720 gives 4.44 and T = 4. A chosen row starts at y = 12 + T and is 24 + T
    // high, which gives 16 and 28 there. The middle column is a third of the width: 1280 / 3 =
    // 426.
    struct Case {
        int w, h;
        int T, outline;
        Rect frame, name, region, search, new_term, chosen0, save, search0;
        int name_label_x, name_label_y, region_label_x, region_label_y, search_label_y;
        int text_x, name_text_y, region_text_y, search_text_y, new_term_label_y, chosen_text_y;
    };
    const Case cases[] = {
        {1920,
         1080,
         10,
         4,
         {640, 20, 640, 1040},
         kNameField,
         kRegionField,
         kSearchField,
         kNewTerm,
         chosen_row(0),
         kSave,
         search_row(0),
         662,
         42,
         656,
         148,
         248,
         662,
         92,
         204,
         304,
         368,
         34},
        {1280,
         720,
         4,
         2,
         {426, 20, 426, 680},
         {436, 80, 406, 50},
         {436, 192, 406, 50},
         {436, 292, 406, 50},
         {436, 352, 406, 60},
         {863, 16, 426, 28},
         {436, 610, 406, 70},
         {0, 0, 426, 40},  //
         442,
         36,
         436,
         142,
         242,
         442,
         86,
         198,
         298,
         362,
         28},
        {800,
         600,
         2,
         1,
         {266, 20, 266, 560},
         {274, 78, 250, 50},
         {274, 190, 250, 50},
         {274, 290, 250, 50},
         {274, 350, 250, 60},
         {541, 14, 266, 26},
         {274, 492, 250, 70},
         {0, 0, 266, 40},  //
         280,
         34,
         274,
         140,
         240,
         280,
         84,
         196,
         296,
         360,
         26},
        // Less than 207 360 pixels of area: the thickness would be 0 and is raised to 1.
        {400,
         300,
         1,
         1,
         {133, 20, 133, 260},
         {140, 77, 119, 50},
         {140, 189, 119, 50},
         {140, 289, 119, 50},
         {140, 349, 119, 60},
         {273, 13, 133, 25},
         {140, 193, 119, 70},
         {0, 0, 133, 40},  //
         146,
         33,
         140,
         139,
         239,
         146,
         83,
         195,
         295,
         359,
         25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Assigning to the member keeps the same Surface object, so ctx still refers to it. The
        // screen is then rebuilt, so nothing from the previous size carries over.
        screen = Surface(c.w, c.h, Surface::Kind::Opaque);
        creator_.reset();
        creator().name = "Evropa";
        creator().continent = "Svět";
        creator().object_text = "Praha";  // no typing target: stays as set
        // One chosen term gives the right column exactly one row to measure and hover.
        creator().my_objects.find(LayerKey::Points)->push_back("Brno");
        point_at(c.chosen0.x, c.chosen0.y);  // the top-left pixel of the first chosen row
        EXPECT_TRUE(frame().keep_going);

        auto o = outlines();
        // A hard stop, because the checks below index up to o[6].
        ASSERT_EQ(o.size(), 7u) << "frame, three fields, Nový pojem, Uložit, zahodit";
        EXPECT_EQ(o[0].rect, c.frame);
        EXPECT_EQ(o[0].width, c.T);
        EXPECT_EQ(o[0].color, kBlack);
        const Rect inner[] = {c.name, c.region, c.search, c.new_term, c.save};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(o[1 + i].rect, inner[i]) << "outline " << i + 1;
            EXPECT_EQ(o[1 + i].width, c.outline) << "outline " << i + 1;
        }
        EXPECT_EQ(o[6].width, 4) << "zahodit has the standard button outline";

        // Expects the text to be drawn exactly once. If it is missing, an empty rectangle comes
        // back, so the test goes on to report the other positions instead of crashing.
        auto at = [&](const std::string& text) {
            auto b = canvas.blits_of_text(text);
            EXPECT_EQ(b.size(), 1u) << text;
            return b.empty() ? Rect{} : b.front().rect;
        };
        Rect l = at("Název kvízu");
        // Compares the position alone; the size of a label depends on the font.
        EXPECT_EQ(std::pair(l.x, l.y), std::pair(c.name_label_x, c.name_label_y));
        l = at("Oblast");
        EXPECT_EQ(std::pair(l.x, l.y), std::pair(c.region_label_x, c.region_label_y));
        l = at("Pojmy");
        EXPECT_EQ(std::pair(l.x, l.y), std::pair(c.region_label_x, c.search_label_y));
        l = at("Evropa");
        EXPECT_EQ(std::pair(l.x, l.y), std::pair(c.text_x, c.name_text_y));
        l = at("Svět");
        EXPECT_EQ(std::pair(l.x, l.y), std::pair(c.text_x, c.region_text_y));
        // The search text shows in its field and as the one hit in the left column.
        auto praha = canvas.blits_of_text("Praha");
        ASSERT_EQ(praha.size(), 2u);
        EXPECT_EQ(std::pair(praha[0].rect.x, praha[0].rect.y), std::pair(c.text_x, c.search_text_y));
        EXPECT_EQ(std::pair(praha[1].rect.x, praha[1].rect.y), std::pair(0, 0));
        l = at("Nový pojem");
        // The halves are taken as doubles and only the result is cut to an integer. With a label
        // 101 wide in a 1920 window, 960 - 50.5 = 909.5 gives 909, while integer halves would give
        // 910.
        EXPECT_EQ(l.x, static_cast<int>(c.w / 2.0 - l.w / 2.0));
        EXPECT_EQ(l.y, c.new_term_label_y);
        l = at("Brno");
        EXPECT_EQ(std::pair(l.x, l.y), std::pair(c.chosen0.x, c.chosen_text_y));
        l = at("Uložit");
        // Here the centre itself is an integer. In the 400 pixel window the save area is 119 wide,
        // so cx = 140 + 59 = 199.
        const int cx = c.save.x + c.save.w / 2, cy = c.save.y + c.save.h / 2;
        EXPECT_EQ(std::pair(l.x, l.y),
                  std::pair(static_cast<int>(cx - l.w / 2.0), static_cast<int>(cy - l.h / 2.0)));
        l = at("zahodit");
        EXPECT_EQ(std::pair(l.x, l.y), std::pair(c.w - l.w - 30, c.h - l.h - 15));
        EXPECT_EQ(o[6].rect, (Rect{c.w - l.w - 40, c.h - l.h - 20, l.w + 20, 45}));

        auto fills = canvas.calls_of(Kind::FillRect, screen);
        // Uložit has an outline but no fill, so it is absent from this list.
        ASSERT_EQ(fills.size(), 4u) << "Nový pojem, the hovered chosen row, the search hit, zahodit";
        EXPECT_EQ(fills[0].rect, c.new_term);
        EXPECT_EQ(fills[0].color, (Color{120, 100, 100}));
        EXPECT_EQ(fills[1].rect, c.chosen0);
        EXPECT_EQ(fills[1].color, kChosenHover);
        EXPECT_EQ(fills[2].rect, c.search0);
        EXPECT_EQ(fills[2].color, kPoints);
        EXPECT_EQ(fills[3].rect, o[6].rect);

        // One pixel above or left of the chosen row is outside it.
        point_at(c.chosen0.x - 1, c.chosen0.y);
        frame();
        // Losing the hover fill brings the count from four down to three, which shows that the
        // row's left and top edges are inclusive and nothing before them counts.
        EXPECT_EQ(canvas.calls_of(Kind::FillRect, screen).size(), 3u);
        point_at(c.chosen0.x, c.chosen0.y - 1);
        frame();
        EXPECT_EQ(canvas.calls_of(Kind::FillRect, screen).size(), 3u);
    }
}

TEST_F(CreatorTest, EmptyFieldsAndSearchShowNoText) {
    arrive();
    EXPECT_TRUE(texts_at_x(0).empty());
    // An empty field must make no text call at all, not even one with an empty string.
    EXPECT_TRUE(canvas.blits_of_text("").empty());
    for (const auto& b : canvas.calls_of(Kind::Blit))
        EXPECT_TRUE(b.text == "Název kvízu" || b.text == "Oblast" || b.text == "Pojmy" ||
                    b.text == "Nový pojem" || b.text == "Uložit" || b.text == "zahodit")
            << b.text;
}

// ---------------------------------------------------------------------------------------------------
// Typing

TEST_F(CreatorTest, TypedNameAndRegionStopAt24Characters) {
    struct Case {
        const char* what;
        Rect field;
        // Pointer to the member that the typing should end up in, so one loop can check both the
        // name and the region.
        std::string CreatorLoopManager::*text;
        std::string typed;
        std::string kept;
    };
    const std::string czech24 = repeat("Č", 24);  // 48 bytes: the limit counts characters
    // The mixed case cuts inside the ASCII tail: 20 two-byte letters and "abcd" make 24 characters
    // but 44 bytes, so a limit counted in bytes would give a different result.
    const Case cases[] = {
        {"name, ASCII", kNameField, &CreatorLoopManager::name, repeat("a", 25), repeat("a", 24)},
        {"name, two-byte letters", kNameField, &CreatorLoopManager::name, czech24 + "ř", czech24},
        {"region, mixed", kRegionField, &CreatorLoopManager::continent, repeat("ž", 20) + "abcdef",
         repeat("ž", 20) + "abcd"},
        {"name, exactly 24", kNameField, &CreatorLoopManager::name, repeat("é", 24), repeat("é", 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case, since selecting a field continues its old text and the
        // previous case would use up the limit.
        creator_.reset();
        arrive();
        select_and_type(c.field, c.typed);
        EXPECT_EQ(creator().*c.text, c.kept);
        EXPECT_EQ(creator().input_capture.input_text, c.kept) << "the capture itself is cut";
        EXPECT_EQ(canvas.blits_of_text(c.kept).size(), 1u) << "the field shows the cut text";
        type("x");  // another character beyond the limit never shows
        frame();
        EXPECT_EQ(creator().*c.text, c.kept);
        EXPECT_EQ(canvas.blits_of_text(c.kept).size(), 1u);
    }
}

TEST_F(CreatorTest, SelectingAFieldContinuesItsTextAndReturnStopsTyping) {
    arrive();
    select_and_type(kNameField, "Praha");
    EXPECT_EQ(creator().input_active, 1);
    // Entry 1 is the name field and entry 2 the region field, so this also shows that only the
    // selected one is lit.
    EXPECT_EQ(outlines()[1].color, (Color{150, 150, 150})) << "the running field is light";
    EXPECT_EQ(outlines()[2].color, (Color{50, 50, 50}));

    hand(Event::key_down(Key::Return));
    frame();
    EXPECT_FALSE(creator().input_capture.active);
    EXPECT_EQ(creator().name, "Praha");
    EXPECT_EQ(outlines()[1].color, (Color{50, 50, 50})) << "dark again once typing stopped";

    // Changing the target must not carry the captured text over: the region starts from its own
    // empty text and the name stays as it was.
    select_and_type(kRegionField, "Evropa");
    EXPECT_EQ(creator().continent, "Evropa");
    EXPECT_EQ(creator().name, "Praha") << "the name keeps its text";

    select_and_type(kNameField, " 2");
    EXPECT_EQ(creator().name, "Praha 2") << "typing goes on at the end of the old text";
    // Two presses remove "2" and then the space before it. Both are handled before a single frame
    // runs.
    hand(Event::key_down(Key::Backspace));
    hand(Event::key_down(Key::Backspace));
    frame();
    EXPECT_EQ(creator().name, "Praha");
    EXPECT_EQ(creator().continent, "Evropa");
}

// Unlike the name and region fields, which continue their old text, the search field starts over
// each time it is selected.
TEST_F(CreatorTest, SelectingTheSearchFieldStartsAnEmptySearch) {
    arrive();
    select_and_type(kSearchField, "Br");
    EXPECT_EQ(creator().object_text, "Br");
    EXPECT_EQ(texts_at_x(0), (Names{"Bratislava", "Brno"}));
    press(kSearchField);  // the search text is gone from the next update on
    // The update run by this call copies the emptied capture into object_text, which is why the
    // checks come after it.
    release();
    EXPECT_EQ(creator().object_text, "");
    EXPECT_TRUE(texts_at_x(0).empty());
}

// ---------------------------------------------------------------------------------------------------
// Search

TEST_F(CreatorTest, SearchIgnoresLetterCaseInCatalogueOrder) {
    struct Hit {
        std::string name;
        Color row;
    };
    struct Case {
        std::string search;
        std::vector<Hit> hits;
    };
    // One list serves three searches: upper and lower case "Č" and the longer "ČE" must find the
    // same names across three layers, which requires folding of accented letters.
    const std::vector<Hit> with_c = {{"Česko", kPolygons}, {"ČERNÉ MOŘE", kBlue}, {"Černošice", kPoints}};
    // The search text may stand anywhere in a name: "ava" matches three endings and "é m" spans
    // the space in "ČERNÉ MOŘE".
    const Case cases[] = {
        {"PRA", {{"Praha", kPoints}}},
        {"šumava", {{"ŠUMAVA", kNew}}},
        {"Č", with_c},
        {"č", with_c},
        {"ČE", with_c},
        {"é m", {{"ČERNÉ MOŘE", kBlue}}},
        {"ava", {{"Bratislava", kPoints}, {"Vltava", kLines}, {"ŠUMAVA", kNew}}},
        {"KO", {{"Česko", kPolygons}, {"Slovensko", kPolygons}, {"Rakousko", kPolygons}}},
        {"q", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        creator_.reset();
        arrive();
        select_and_type(kSearchField, c.search);
        Names names;
        for (const auto& h : c.hits) names.push_back(h.name);
        EXPECT_EQ(texts_at_x(0), names);
        std::vector<RecordingCanvas::Call> rows;
        // Hit rows start at x = 0, which separates them from the fill of Nový pojem and of
        // zahodit.
        for (const auto& f : canvas.calls_of(Kind::FillRect, screen))
            if (f.rect.x == 0) rows.push_back(f);
        // Must hold before the loop, which uses the same index for both lists.
        ASSERT_EQ(rows.size(), c.hits.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].rect, search_row(static_cast<int>(i)));
            EXPECT_EQ(rows[i].color, c.hits[i].row) << c.hits[i].name;
        }
    }
}

TEST_F(CreatorTest, PressingAHitAddsItOnceAndEndsTheSearch) {
    arrive();
    // Praha is there beforehand so that the added name can be seen to go to the end of the list.
    creator().my_objects.find(LayerKey::Points)->push_back("Praha");
    select_and_type(kSearchField, "br");
    point_at(100, 60);  // second hit: Brno
    frame();
    auto fills = canvas.calls_of(Kind::FillRect, screen);  // Nový pojem, two hits, the hover, zahodit
    // The hover is an extra fill drawn after the ordinary row fills: 0 is Nový pojem, 1 and 2 the
    // hits, 3 the hover on the second hit and 4 zahodit.
    ASSERT_EQ(fills.size(), 5u);
    EXPECT_EQ(fills[3].rect, search_row(1));
    EXPECT_EQ(fills[3].color, (Color{100, 180, 100})) << "hover";
    EXPECT_EQ(creator().my_objects.names(LayerKey::Points), (Names{"Praha"})) << "hovering adds nothing";

    input.left = true;
    frame();
    EXPECT_EQ(creator().my_objects.names(LayerKey::Points), (Names{"Praha", "Brno"}));
    EXPECT_EQ(texts_at_x(0), (Names{"Bratislava", "Brno"})) << "this frame still shows the whole list";
    // After a hit is taken the search stays the typing target with an empty capture, so the player
    // can type the next term straight away.
    EXPECT_EQ(creator().input_active, 3);
    EXPECT_EQ(creator().input_capture.input_text, "");

    // The button stays down over the place where the hit was. Brno must not be added again, and
    // the first of these updates brings the emptied search text into the screen.
    for (int i = 0; i < 3; ++i) frame();  // held
    EXPECT_EQ(creator().object_text, "");
    EXPECT_TRUE(texts_at_x(0).empty());
    EXPECT_EQ(creator().my_objects.names(LayerKey::Points), (Names{"Praha", "Brno"}));
    EXPECT_EQ(texts_at_x(1296), (Names{"Praha", "Brno"}));

    // A hit in another layer goes to the end of its own list.
    release();
    select_and_type(kSearchField, "labe");
    press(search_row(0));
    EXPECT_EQ(creator().my_objects.names(LayerKey::Lines), (Names{"Labe"}));
    EXPECT_EQ(creator().my_objects.names(LayerKey::Points), (Names{"Praha", "Brno"}));
}

// A catalogue key that is not one of the five layers still takes part in the search, but its names
// have no row colour and no list to go into.
TEST_F(CreatorTest, NamesUnderAnUnknownKeyShowWithoutColourAndCannotBeAdded) {
    // Written before arrive(), which builds the screen and with it loads the catalogue.
    write(root / "maps" / "terms.json", R"({"regions": ["Praha-západ"], "points": ["Praha"]})");
    arrive();
    select_and_type(kSearchField, "praha");
    EXPECT_EQ(texts_at_x(0), (Names{"Praha-západ", "Praha"}));
    auto fills = canvas.calls_of(Kind::FillRect, screen);
    ASSERT_EQ(fills.size(), 3u) << "Nový pojem, the one coloured hit, zahodit";
    // The uncoloured hit still takes up row 0, so the coloured one lies in row 1.
    EXPECT_EQ(fills[1].rect, search_row(1));
    EXPECT_EQ(fills[1].color, kPoints);

    press(search_row(0));
    for (const auto& [key, names] : creator().my_objects) EXPECT_TRUE(names.empty());
    EXPECT_EQ(creator().object_text, "praha") << "the press did nothing";
}

// ---------------------------------------------------------------------------------------------------
// Chosen terms

TEST_F(CreatorTest, PressedRepeatedNameRemovesItsFirstEntryOncePerPress) {
    arrive();
    // This reference belongs to the current screen object and stays good because the test does not
    // reset creator_.
    auto& items = creator().my_objects;
    items.find(LayerKey::Polygons)->push_back("Česko");
    *items.find(LayerKey::Points) = {"Praha", "Brno", "Praha"};
    // Rows: 0 Česko, 1 Praha, 2 Brno, 3 Praha.
    press(chosen_row(3));
    // Removal goes by name and not by row: the pressed row 3 is the second Praha, yet the list
    // loses the earlier one, leaving Brno in front.
    EXPECT_EQ(items.names(LayerKey::Points), (Names{"Brno", "Praha"})) << "the first Praha goes";
    EXPECT_EQ(items.names(LayerKey::Polygons), (Names{"Česko"}));
    // This frame still draws all four rows where they were, the pressed one white on red.
    auto rows = canvas.calls_of(Kind::Blit);
    std::vector<RecordingCanvas::Call> right;
    for (const auto& b : rows)
        if (b.rect.x == 1296) right.push_back(b);
    ASSERT_EQ(right.size(), 4u);
    const Names drawn{"Česko", "Praha", "Brno", "Praha"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(right[i].text, drawn[i]);
        // Text starts 12 pixels below the top of its row: 22 + 12 = 34 for the first.
        EXPECT_EQ(right[i].rect.y, 34 + 40 * i);
        EXPECT_EQ(text_colour(right[i]), i == 3 ? kWhite : kBlack) << i;
    }
    auto red = canvas.calls_of(Kind::FillRect, screen);
    // Entry 0 is the fill of Nový pojem, so the hovered row is entry 1.
    ASSERT_GE(red.size(), 2u);
    EXPECT_EQ(red[1].rect, chosen_row(3));
    EXPECT_EQ(red[1].color, kChosenHover);

    for (int i = 0; i < 5; ++i) frame();  // held: nothing more goes
    EXPECT_EQ(items.names(LayerKey::Points), (Names{"Brno", "Praha"}));
    EXPECT_EQ(texts_at_x(1296), (Names{"Česko", "Brno", "Praha"})) << "later rows moved up";

    release();
    press(chosen_row(0));
    EXPECT_TRUE(items.names(LayerKey::Polygons).empty());
    EXPECT_EQ(items.names(LayerKey::Points), (Names{"Brno", "Praha"}));
}

// In large windows the rows grow taller than their pitch, so one pixel line belongs to two rows.
// Both show the hover, but a press must remove a single term.
TEST_F(CreatorTest, OverlappingRowsRemoveOnlyTheUpperOne) {
    screen = Surface(2560, 1440, Surface::Kind::Opaque);  // T = 17: rows 41 high at a pitch of 40
    arrive();
    *creator().my_objects.find(LayerKey::Points) = {"A", "B"};
    const int C = 2560 / 3;
    // Row A begins at y = 17 + 12 = 29 and is 41 high, so it ends at 69. Row B begins at 29 + 40 =
    // 69, the same line.
    point_at(2 * C + 30, 17 + 12 + 40);  // first pixel row of B, last of A
    input.left = true;
    frame();
    std::vector<Rect> red;
    for (const auto& f : canvas.calls_of(Kind::FillRect, screen))
        if (f.color == kChosenHover) red.push_back(f.rect);
    ASSERT_EQ(red.size(), 2u) << "the pointer colours both rows";
    EXPECT_EQ(red[0].h, 41);
    // Confirms that the last line of the upper row is the first line of the lower one, so the
    // pointer really was in the overlap.
    EXPECT_EQ(red[0].y + red[0].h - 1, red[1].y);
    EXPECT_EQ(creator().my_objects.names(LayerKey::Points), (Names{"B"}));
}

// Each notch moves the list by 3 pixels and the offset is kept at 0 or less. The limit applies
// after each event: notches -4 and 10 give -12, then 18, which becomes 0. There is no limit in the
// other direction.
TEST_F(CreatorTest, WheelScrollsTheChosenTermsNeverBelowTheirStart) {
    struct Case {
        std::vector<int> notches;
        int offset;
    };
    const Case cases[] = {
        {{-1}, -3}, {{-2, -5}, -21}, {{1}, 0}, {{-4, 1}, -9}, {{-4, 10}, 0}, {{-1000}, -3000},
    };
    for (const auto& c : cases) {
        creator_.reset();
        arrive();
        *creator().my_objects.find(LayerKey::Lines) = {"Vltava", "Labe"};
        for (int n : c.notches) hand(Event::wheel(n));
        hand(Event::key_down(Key::Other, "x"));  // other events leave the offset alone
        hand(Event::of(Event::Type::MouseButtonDown));
        EXPECT_EQ(creator().text_offset, c.offset);
        frame();
        auto labe = canvas.blits_of_text("Labe");
        // At -3000 the second row would lie at y = 34 + 40 - 3000 = -2926, and a row that far
        // outside is not drawn at all.
        if (c.offset < -1000) {
            EXPECT_TRUE(labe.empty()) << "scrolled far above the window";
            continue;
        }
        ASSERT_EQ(labe.size(), 1u);
        // Labe is the second term, hence the extra 40. With an offset of -21 it is drawn at y =
        // 53.
        EXPECT_EQ(labe.front().rect.y, 34 + 40 + c.offset);
    }
}

// ---------------------------------------------------------------------------------------------------
// Buttons

TEST_F(CreatorTest, NewTermButtonClosesAtOnce) {
    arrive();
    point_at(kNewTerm.x + 5, kNewTerm.y + 5);
    frame();
    // Hovering only changes the outline; the button acts when the mouse button goes down.
    EXPECT_EQ(outlines()[4].color, (Color{140, 140, 160})) << "hover";
    input.left = true;
    CreatorResult r = frame();
    EXPECT_FALSE(r.keep_going);
    EXPECT_TRUE(r.open_term_creator);
    // The press ends the frame right after this button is drawn, so its outline is the last one
    // recorded.
    EXPECT_EQ(outlines().back().color, (Color{100, 100, 200}));
    EXPECT_TRUE(canvas.blits_of_text("Uložit").empty()) << "nothing is drawn after the press";
}

// The test leaves out arrive() on purpose: the very first update must see the button already down.
// Such a press stays without effect until the button has been up for a frame.
TEST_F(CreatorTest, PressThatBroughtTheScreenUpDoesNotActHere) {
    *creator().my_objects.find(LayerKey::Points) = {"Praha"};
    creator().name = "Sada";
    // The press that opened the screen is still held over the save area (the menu's new-quiz button
    // reaches it in narrow windows).
    point_at(kSave.x + 10, kSave.y + 10);
    input.left = true;
    // Two frames, so that the held press is refused on later updates too and not just on the
    // first.
    EXPECT_TRUE(frame().keep_going);
    EXPECT_TRUE(frame().keep_going);
    EXPECT_FALSE(fs::exists(sets_dir() / "Sada.json"));
    release();
    input.left = true;
    EXPECT_FALSE(frame().keep_going) << "a fresh press saves";
    EXPECT_TRUE(fs::exists(sets_dir() / "Sada.json"));

    // Back from the term creator with its back button held over the first chosen row.
    creator().active = true;
    // The button is still down from the save above, and the point lies in the first chosen row,
    // which spans x 1296 to 1935 and y 22 to 55. Setting active again starts a new visit, in which
    // this old press must not remove Praha.
    point_at(1900, 30);
    EXPECT_TRUE(frame().keep_going);
    EXPECT_EQ(creator().my_objects.names(LayerKey::Points), (Names{"Praha"}));
    release();
    input.left = true;
    frame();
    EXPECT_TRUE(creator().my_objects.names(LayerKey::Points).empty());
}

// Discard clears the chosen terms and the search text, and leaves the name, the region and the
// scroll offset alone.
TEST_F(CreatorTest, DiscardEmptiesTermsAndSearchButKeepsNameAndRegion) {
    arrive();
    select_and_type(kNameField, "Moje");
    select_and_type(kRegionField, "Evropa");
    *creator().my_objects.find(LayerKey::Points) = {"Praha", "Brno"};
    hand(Event::wheel(-2));
    select_and_type(kSearchField, "ra");
    const auto files_before = all_files();

    // Relies on the frame drawn at the end of select_and_type, from which the label's size is
    // taken.
    const Rect discard = discard_rect();
    point_at(discard.x + 3, discard.y + 3);
    frame();
    EXPECT_EQ(outlines().back().color, (Color{140, 140, 160})) << "hover";
    input.left = true;
    CreatorResult r = frame();
    EXPECT_FALSE(r.keep_going);
    // Both closing buttons return keep_going as false; this flag is what tells the caller whether
    // to open the term creator next.
    EXPECT_FALSE(r.open_term_creator);
    EXPECT_EQ(outlines().back().color, (Color{100, 100, 200}));

    for (const auto& [key, names] : creator().my_objects) EXPECT_TRUE(names.empty());
    // The lists are emptied but their five keys stay, because adding a term needs a list to go
    // into.
    EXPECT_EQ(creator().my_objects.size(), 5u);
    EXPECT_EQ(creator().object_text, "");
    EXPECT_EQ(creator().name, "Moje");
    EXPECT_EQ(creator().continent, "Evropa");
    // Two notches at 3 pixels each.
    EXPECT_EQ(creator().text_offset, -6);
    EXPECT_EQ(all_files(), files_before) << "a discard writes nothing";

    // The next visit shows an empty search field even though the search was the typing target.
    release();
    // The release above ran an update, which copies the capture into the search text. Had the
    // discard emptied object_text alone, "ra" would be back here.
    EXPECT_EQ(creator().object_text, "");
    EXPECT_TRUE(texts_at_x(0).empty());
    EXPECT_EQ(creator().input_active, 3);
}

// ---------------------------------------------------------------------------------------------------
// Saving

TEST_F(CreatorTest, SaveWritesTheOneLineLayoutAndKeepsTheSet) {
    struct Case {
        const char* what;
        std::string name, continent;
        ItemSet items;
        std::string file;
        std::string bytes;
    };
    const Case cases[] = {
        {"terms in several layers, a repeat",
         "Střední Evropa",
         "Evropa",
         {{LayerKey::Polygons, {"Česko", "Polsko"}},
          {LayerKey::BluePolygons, {}},
          {LayerKey::Points, {"Praha", "Praha"}},
          {LayerKey::Lines, {"Labe"}},
          {LayerKey::NewPolygons, {}}},
         "Střední Evropa.json",
         R"({"Continent": "Evropa", "items": {"polygons": ["\u010cesko", "Polsko"], "blue_polygons": [], )"
         R"("points": ["Praha", "Praha"], "lines": ["Labe"], "new_polygons": []}})"},
        {"no terms, empty region",
         "prázdná",
         "",
         {{LayerKey::Polygons, {}},
          {LayerKey::BluePolygons, {}},
          {LayerKey::Points, {}},
          {LayerKey::Lines, {}},
          {LayerKey::NewPolygons, {}}},
         "prázdná.json",
         R"({"Continent": "", "items": {"polygons": [], "blue_polygons": [], "points": [], "lines": [], )"
         R"("new_polygons": []}})"},
        {"a name with dots and spaces",
         "v. 2 .a",
         "Svět \"1\"",
         {{LayerKey::Polygons, {}},
          {LayerKey::BluePolygons, {"Balaton"}},
          {LayerKey::Points, {}},
          {LayerKey::Lines, {}},
          {LayerKey::NewPolygons, {"ŠUMAVA"}}},
         "v. 2 .a.json",
         R"({"Continent": "Sv\u011bt \"1\"", "items": {"polygons": [], "blue_polygons": ["Balaton"], )"
         R"("points": [], "lines": [], "new_polygons": ["\u0160UMAVA"]}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        creator_.reset();
        arrive();
        // Fields can be set directly here because no typing target is selected; otherwise the next
        // update would overwrite the target's text from the capture.
        creator().name = c.name;
        creator().continent = c.continent;
        creator().my_objects = c.items;
        point_at(kSave.x + 1, kSave.y + 1);
        frame();
        EXPECT_EQ(outlines()[5].color, (Color{150, 150, 150})) << "hover";
        input.left = true;
        CreatorResult r = frame();
        EXPECT_FALSE(r.keep_going);
        EXPECT_FALSE(r.open_term_creator);
        // Stops the test here if there is no file, before its content is read.
        ASSERT_TRUE(fs::exists(sets_dir() / c.file));
        EXPECT_EQ(read_file(sets_dir() / c.file), c.bytes);
        EXPECT_EQ(creator().name, c.name) << "a save clears nothing";
        EXPECT_EQ(creator().my_objects, c.items);
        fs::remove(sets_dir() / c.file);
    }
}

TEST_F(CreatorTest, SavingUnderAnExistingNameReplacesTheFileOnASecondPress) {
    // Content that is plainly not a quiz set, so any write shows up in the comparison.
    write(sets_dir() / "Sada.json", "old");
    arrive();
    creator().name = "Sada";
    creator().continent = "Asie";
    // Another set of that name is not replaced without a word: the first press asks.
    EXPECT_TRUE(press(kSave).keep_going);
    // The confirmation needs a separate press, so the button has to be seen up in between.
    release();
    EXPECT_EQ(read_file(sets_dir() / "Sada.json"), "old");
    EXPECT_FALSE(press(kSave).keep_going);
    EXPECT_EQ(
        read_file(sets_dir() / "Sada.json"),
        R"({"Continent": "Asie", "items": {"polygons": [], "blue_polygons": [], "points": [], "lines": [], )"
        R"("new_polygons": []}})");
    // Only the final file may be in the folder once the save is over.
    for (const auto& e : fs::directory_iterator(sets_dir()))
        EXPECT_EQ(e.path().filename(), "Sada.json") << "no temporary file is left";
}

TEST_F(CreatorTest, NamesThatAreNotOneFileNameAreNotSaved) {
    // Refused are path separators of both kinds, two dots in a row anywhere in the name, a zero
    // byte, and names that exceed 255 bytes with ".json" added. The zero byte case passes its
    // length, because a plain literal would end at "a".
    const std::string cases[] = {
        "a/b",
        "../menu",
        "/abs",
        "x\\y",
        "..",
        "a..b",
        "tečka..",
        std::string("a\0b", 3),
        repeat("é", 125) + "a",  // 251 bytes + ".json" = 256
        repeat("x", 300),
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE("name of " + std::to_string(bad.size()) + " bytes: " + bad);
        creator_.reset();
        arrive();
        creator().name = bad;
        // Taken over the whole root and not just the set folder, so that "../menu" could not slip
        // a file in beside it.
        const auto before = all_files();
        point_at(kSave.x + 1, kSave.y + 1);
        input.left = true;
        CreatorResult r = frame();
        EXPECT_TRUE(r.keep_going);
        EXPECT_EQ(all_files(), before) << "nothing written anywhere";
        // zahodit is drawn last, so finding it shows that the refused press did not cut the frame
        // short.
        EXPECT_EQ(canvas.blits_of_text("zahodit").size(), 1u) << "the frame goes on";
        EXPECT_EQ(canvas.blits_of_text("Uložit").size(), 1u);
    }
    // The same press with an ordinary name saves, so the refusals above are about the names.
    creator().name = "a.b";
    // The button has been down since the last refused case and was not released. A refused name
    // therefore does not use up the press: it saves as soon as the name is acceptable.
    EXPECT_FALSE(frame().keep_going);
    EXPECT_TRUE(fs::exists(sets_dir() / "a.b.json"));
}

TEST_F(CreatorTest, NamesThatLookOddButAreOneFileNameAreSaved) {
    // The rule about two dots applies to the name before the extension is added, so "." passes
    // even though the file is called "..json". An empty name is accepted as well.
    const std::pair<std::string, std::string> cases[] = {{"", ".json"}, {".", "..json"}, {"a.b", "a.b.json"}};
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE("name \"" + name + "\"");
        creator_.reset();
        arrive();
        creator().name = name;
        point_at(kSave.x + 1, kSave.y + 1);
        input.left = true;
        EXPECT_FALSE(frame().keep_going);
        EXPECT_TRUE(fs::exists(sets_dir() / file));
    }
}

TEST_F(CreatorTest, SaveIntoAMissingFolderCreatesIt) {
    // The quiz-set folder alone, then the whole map folder (the last case: the catalogue goes too).
    for (const fs::path& missing : {sets_dir(), root / "maps"}) {
        SCOPED_TRACE(missing.string());
        creator_.reset();
        arrive();
        creator().name = "Sada";
        creator().continent = "Evropa";
        *creator().my_objects.find(LayerKey::Points) = {"Praha"};
        // Removed after arrive(), which has already loaded the catalogue. Saving must therefore
        // not need terms.json, and must create both folder levels in the second case.
        fs::remove_all(missing);
        point_at(kSave.x + 1, kSave.y + 1);
        input.left = true;
        EXPECT_FALSE(frame().keep_going);
        // Reads the file back through the loader, so the saved set is shown to be usable and not
        // merely present.
        EXPECT_EQ(read_learning_set(sets_dir() / "Sada.json").items.names(LayerKey::Points),
                  (Names{"Praha"}));
    }
}

TEST_F(CreatorTest, SaveIntoAnUnusableFolderKeepsTheScreenOpenAndSaysWhyOncePerPress) {
    fs::remove_all(sets_dir());
    // A plain file where the folder should be makes creating the folder fail for any user, even
    // root, for whom permissions would not help.
    write(sets_dir(), "not a folder");
    arrive();
    creator().name = "Sada";
    creator().continent = "Evropa";
    *creator().my_objects.find(LayerKey::Points) = {"Praha"};
    const auto before = all_files();
    point_at(kSave.x + 1, kSave.y + 1);
    input.left = true;
    // Counts how often the message occurs, moving one character past each find so that the search
    // goes on.
    auto reasons_in = [](const std::string& err) {
        std::size_t lines = 0;
        for (std::size_t at = err.find("quiz set not saved"); at != std::string::npos;
             at = err.find("quiz set not saved", at + 1))
            ++lines;
        return lines;
    };
    ::testing::internal::CaptureStderr();
    // The button stays down for five frames, yet the reason must appear once and not once per
    // frame.
    for (int held = 0; held < 5; ++held) EXPECT_TRUE(frame().keep_going) << "frame " << held;
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(reasons_in(err), 1u) << err;
    EXPECT_NE(err.find("learning_sets"), std::string::npos) << "the reason names the place: " << err;
    EXPECT_EQ(all_files(), before);
    // The screen stays open with its content intact, so a failed save loses no work.
    EXPECT_EQ(creator().my_objects.names(LayerKey::Points), (Names{"Praha"})) << "the player keeps the set";
    EXPECT_EQ(creator().name, "Sada");

    // A new press tries again, and says so again.
    release();
    input.left = true;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(frame().keep_going);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(reasons_in(err), 1u) << err;

    // Once the folder can be made, the next press saves.
    fs::remove(sets_dir());
    release();
    input.left = true;
    // The same screen object recovers without being rebuilt, and creates the folder itself.
    EXPECT_FALSE(frame().keep_going);
    EXPECT_TRUE(fs::exists(sets_dir() / "Sada.json"));
}

TEST_F(CreatorTest, SaveIntoAReadOnlyFolderKeepsTheOldFileAndTheScreen) {
    write(sets_dir() / "Sada.json", "old set");
    arrive();
    creator().name = "Sada";
    *creator().my_objects.find(LayerKey::Lines) = {"Labe"};
    point_at(kSave.x + 1, kSave.y + 1);
    input.left = true;
    // Everyone may list and enter the folder, but no one may create, rename or delete files in it.
    // TearDown gives the owner the write permission back.
    fs::permissions(sets_dir(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    CreatorResult r;
    if (::geteuid() != 0) {
        // Calls update directly; the pointer and button were set above, and the canvas is not
        // examined here.
        r = creator().update();
    } else {
        // Root writes into read-only folders regardless, so the press is made by a child that has
        // given up root; it reports the result and whether the set survived in its exit status.
        ::fflush(nullptr);
        // The child gets a copy of the whole test, including the screen and the held button. It
        // must leave through _exit, since a normal exit would run the parent's cleanup code a
        // second time. Output is flushed beforehand so that buffered text is not printed twice.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group is given up first, because after setuid the process no longer has the
            // right to change it. Status 3 is kept apart from a failed check, which gives 1.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            CreatorResult cr = creator().update();
            // Judged in the child, because its press changes its own copy of the lists and the
            // parent cannot see that.
            const bool kept = creator().my_objects.names(LayerKey::Lines) == Names{"Labe"};
            ::_exit(cr.keep_going && !cr.open_term_creator && kept ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit status to read, so this is checked before
        // WEXITSTATUS is used.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 3) << "could not give up root";
        r.keep_going = WEXITSTATUS(status) == 0;
    }
    EXPECT_TRUE(r.keep_going);
    EXPECT_EQ(creator().my_objects.names(LayerKey::Lines), (Names{"Labe"}));
    EXPECT_EQ(read_file(sets_dir() / "Sada.json"), "old set");
    // Lists the folder to show that nothing was left beside the old file.
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(sets_dir())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"Sada.json"});
}

// ---------------------------------------------------------------------------------------------------
// The real picture

TEST_F(CreatorTest, DrawnScreenAt1920x1080) {
    SurfaceCanvas real;
    // Records the calls and passes them on to the real canvas, so pixels are actually drawn.
    RecordingCanvas both(&real);
    Surface shot(1920, 1080, Surface::Kind::Opaque);
    // The screen paints no background of its own, so the white expected by some probes comes from
    // here.
    shot.fill(kWhite);
    // A context of its own, because the fixture's ctx draws on another surface and through a
    // canvas that only records.
    ScreenContext draw_ctx{shot, both, fonts, input, random, ResourceRoot{root}};
    CreatorLoopManager c(draw_ctx);
    c.active = true;
    c.name = "Střední Evropa";
    c.continent = "Evropa";
    c.my_objects = ItemSet{{LayerKey::Polygons, {"Česko", "Slovensko"}},
                           {LayerKey::BluePolygons, {"Balaton"}},
                           {LayerKey::Points, {"Praha", "Brno"}},
                           {LayerKey::Lines, {"Vltava"}},
                           {LayerKey::NewPolygons, {}}};
    // Goal 3 is the search field. Setting it directly starts the typing without a mouse press and
    // the extra frames that go with one.
    c.change_input_goal(3);
    for (const auto& ch : characters("a")) c.input_capture.handle_event(Event::key_down(Key::Other, ch));
    point_at(1500, chosen_row(1).y + 10);
    input.left = false;
    EXPECT_TRUE(c.update().keep_going);
    // Saved before the probes run, so the picture is there to look at when one of them fails.
    shot.save_png(fs::path(GG_BINARY_DIR) / "creator_1920x1080.png");

    struct Probe {
        const char* what;
        int x, y;
        Color colour;
    };
    // The points in the side columns lie near the right end of the rows, at x = 630 and x = 1910,
    // clear of the text. Seven hits of 40 pixels end at y = 280, so y = 290 must still show the
    // background.
    const Probe probes[] = {
        {"middle frame, left edge", 642, 500, kBlack},
        {"middle frame, right edge", 1275, 500, kBlack},
        {"name field outline", 657, 110, Color{50, 50, 50}},
        {"search field outline while typing", 657, 320, Color{150, 150, 150}},
        {"Nový pojem fill", 660, 412, Color{120, 100, 100}},
        {"Nový pojem outline", 657, 390, kBlack},
        {"save area outline", 657, 1000, Color{50, 50, 50}},
        {"inside the save area, no fill", 700, 970, kWhite},
        {"hovered chosen row", 1910, chosen_row(1).y + 2, kChosenHover},
        {"plain chosen row", 1910, chosen_row(0).y + 2, kWhite},
        // "a" finds Rakousko, Balaton, Praha, Bratislava, Vltava, Labe, ŠUMAVA.
        {"first hit, a country", 630, 5, kPolygons},
        {"second hit, a lake", 630, 45, kBlue},
        {"third hit, a city", 630, 85, kPoints},
        {"fifth hit, a river", 630, 165, kLines},
        {"last hit, a drawn area", 630, 245, kNew},
        {"below the hits", 630, 290, kWhite},
    };
    for (const auto& p : probes) EXPECT_EQ(shot.get_pixel(p.x, p.y), p.colour) << p.what;
}

}  // namespace
