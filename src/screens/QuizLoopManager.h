#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "mapdata/ItemSet.h"
#include "mapdata/MapData.h"
#include "platform/Color.h"
#include "platform/Rect.h"
#include "platform/Surface.h"
#include "screens/AnswerLog.h"
#include "screens/ScreenContext.h"
#include "view/MapView.h"

class Font;

// The quiz screen: the map view with a quiz on top, in one of three modes (1 click on the named
// place, 2 type the name of the highlighted place, 3 a ten-question test), a mode button that cycles
// through them and a back button that ends the screen. Each mode block lives in a source file of its
// own (QuizLoopManagerClickOn.cpp, QuizLoopManagerNaming.cpp, QuizLoopManagerTestMode.cpp);
// QuizLoopManager.cpp holds the frame as a whole, the mode switch, the buttons and the term pools that
// click-on and naming mode share.
//
// The term creator derives from this class and reuses its view and its constructor.
class QuizLoopManager : public MapView {
 public:
    // The levels come finest first, as the frame loop holds them. `quiz_info` is read by reference
    // for the screen's whole life; the caller keeps it alive.
    QuizLoopManager(const ScreenContext& ctx, MapData& world_map_h, MapData& world_map_m,
                    MapData& world_map_s, const ItemSet& quiz_info);

    explicit operator bool() const { return active; }

    // One frame: base map, the current mode's block, composition onto the window, the mode and back
    // buttons. The window was cleared by the frame loop.
    void update();

    // Puts the screen into mode 1, 2 or 3; nothing but the mode, the offset and the capture changes.
    void switch_modes(int new_mode);

    // Makes sure `tested_place` holds a term when the set has any name, drawing it from the pools.
    void check_tested_place_and_draw();

    // The entries a test draws from: every name under the four layers a test asks, repeats counted.
    int counted_entries() const;

    // Whether fill_quiz can draw ten terms, each distinct from every term standing in the slots when
    // it is drawn; decided before any draw, so a set short of distinct terms never loops.
    bool can_fill_quiz() const;
    // Draws the ten questions of a new test and renders the slot texts. Leaves everything as it was
    // when can_fill_quiz says no.
    void fill_quiz();

    // How a term is drawn over the map: a point as a disc, a line's parts as open polylines, an area's
    // parts filled and then outlined (closed). Surface pixels.
    struct TermLook {
        double point_radius;
        double line_width;
        Color colour;
        Color outline;
        double outline_width;
    };
    // The term as `level` holds it (the caller found it there), transformed to the current view.
    void draw_term(Surface& target, const MapData& level, const TermRef& term, const TermLook& look);
    // Whether none of the part's ink (its fill, and strokes up to `stroke_width` wide) can fall on
    // `target`: such a part is not transformed at all.
    bool part_misses(const ShapePart& part, const Surface& target, double stroke_width) const;
    // The coarsest level from `map_index` up to High that holds the term; nullptr when none does.
    const MapData* first_level_holding(const TermRef& term) const;
    // The finest level from `map_index` up to High that holds the term; nullptr when none does.
    const MapData* finest_level_holding(const TermRef& term) const;

    static constexpr int kTestSlots = 10;
    // An answer's verdict, shared by click-on and naming mode: green when right, red when wrong,
    // shown for this long (ms).
    static constexpr Color kRightColor{50, 200, 50};
    static constexpr Color kWrongColor{200, 60, 60};
    static constexpr std::int64_t kVerdictMs = 1000;

    const ItemSet& items;
    bool active = true;
    int mode = 1;  // 1 click-on, 2 naming, 3 test
    std::array<std::string, 3> mode_names{"mód: klikni na", "mód: pojmenuj", "mód: kvíz"};
    bool mode_clicked = false;  // latch of the mode and back buttons: one action per press
    const Font& font;
    std::optional<TermRef> tested_place;   // the asked term of click-on and naming mode
    std::optional<TermRef> previous_term;  // the last term judged in click-on mode, for its feedback
    std::int64_t highlight_until;          // ticks (ms) at which the answer feedback ends
    Color clicked_color{50, 200, 50};      // click-on feedback: green after a hit, red after a miss
    Color highlight_color{255, 200, 0};    // the asked term in naming mode
    // Latch of the answers, shared by the modes. Set at the start, so the left press that chose the
    // set in the menu, still held, is not taken as an answer.
    bool clicked = true;
    ItemSet tested_terms_pool;              // names still to be asked in this cycle
    ItemSet next_tested_terms_pool;         // the next cycle: every item again, plus each click-on miss
    Surface text_surface;                   // naming mode's answer as last rendered
    Color background_color{150, 150, 170};  // naming mode's answer box
    Surface answer_surface;                 // over the window, per-pixel alpha: test mode's verdicts

    // Test mode's state. Slots 0-4 ask to find a term on the map, slots 5-9 to name one.
    std::array<std::optional<TermRef>, kTestSlots> tested_places;
    // A find-on-map slot holds the picked term, a name-it slot the typed text.
    std::array<std::optional<std::variant<TermRef, std::string>>, kTestSlots> answered_places;
    // Slots 0-4: the asked name rendered. Slots 5-9: the answer rendered and the text it shows.
    std::array<std::pair<std::optional<Surface>, std::string>, kTestSlots> answer_text_surfaces;
    int button_begin_point = 100;     // window pixels: top of slot 0
    int second_row_difference = 100;  // extra gap above slot 5
    std::optional<int> selected_place;
    // Slot outlines: idle, hover, selected find-on-map slot, selected name-it slot.
    std::array<Color, 4> outlines_colors{Color{200, 200, 200}, Color{255, 200, 200}, Color{200, 220, 255},
                                         Color{0, 0, 0}};
    std::array<Color, kTestSlots> selected_colors{
        Color{220, 20, 60}, Color{34, 139, 34},  Color{70, 130, 180},  Color{218, 165, 32},
        Color{139, 69, 19}, Color{128, 0, 128},  Color{105, 105, 105}, Color{210, 105, 30},
        Color{0, 128, 128}, Color{176, 196, 222}};

    // Told of every judged answer when set; the screen works the same without it (the term creator
    // has none).
    AnswerLog* answer_log = nullptr;

 protected:
    // Whether the pointer (window pixels) is within reach of the asked term as the High level holds
    // it; an asked city off the map surface is brought to the window's centre on a miss.
    bool judge_click(const TermRef& term, const Point& pointer);
    // Whether a press at `pointer` (surface pixels) reaches a part of the shape, as the view shows it
    // now: a line within 10 pixels of a segment, an area within 10 pixels of its inside.
    bool shape_within_reach(const ShapeRecord& shape, LayerKey layer, const Point& pointer) const;

 private:
    void click_on_block();
    void naming_block();
    void test_block();
    // Test mode's pieces, in the order the test block runs them.
    void find_on_map_slots();
    void pick_on_map();
    void name_it_slots();
    // A term of a test drawn over the map in `colour`, with the black marker of the selected slot
    // beneath it when `marked`.
    void highlight_test_term(const TermRef& term, Color colour, bool marked);
    void check_answers();
    void start_new_test();
    // Window pixels of test slot i (0-9).
    Rect test_slot(int i) const;
    // A text button in the standard look, its right edge 20 pixels from the window's right and its
    // top `from_bottom` pixels above the window's bottom; true in the frame in which it acts.
    bool text_button(const Surface& label, int from_bottom);
    Rect text_button_rect(const Surface& label, int from_bottom) const;
    // Whether window pixel (x, y) lies on the mode or the back button. Click-on mode judges a press
    // there like any other, but it says nothing of what the player knows, so the log is not told.
    bool on_screen_buttons(int x, int y) const;
    // The answers to the log: click-on and naming mode as judged, a test's slots at each check, each
    // slot once per answer it held at a check (checking the same answers again tells nothing new).
    void log_answer(const TermRef& term, bool right);
    void log_checked_slot(int slot, bool right);
    void mode_button();
    void back_button();
    static Surface transparent_surface(int width, int height);

    // The labels never change, so they are rendered once.
    std::array<Surface, 3> mode_labels_;
    Surface back_label_;
    Surface check_label_;
    Surface again_label_;
    // The asked name on white, rendered again only when the name changes.
    std::optional<Surface> asked_label_;
    // The answer each test slot held when the log was last told of it; cleared by every new test.
    struct LoggedSlot {
        bool logged = false;
        std::optional<std::variant<TermRef, std::string>> answer;
    };
    std::array<LoggedSlot, kTestSlots> logged_slots_;
};
