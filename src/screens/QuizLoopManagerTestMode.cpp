// Test mode: ten questions in a panel at the window's right (five names to find on the map, five
// highlighted terms to name), a check button that marks every slot and an again button for a new test.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "geometry/Collision.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/InputState.h"
#include "platform/LowerCase.h"
#include "platform/Random.h"
#include "screens/QuizLoopManager.h"
#include "ui/ButtonLook.h"

namespace {

constexpr Color kPanel{160, 160, 170};
constexpr Color kSlotFill{120, 100, 100};
constexpr Color kSquareRight{100, 250, 100};
constexpr Color kSquareWrong{250, 100, 100};

// Slots 0-4 ask to find a term on the map, slots 5-9 to name a highlighted one.
constexpr int kFindSlots = 5;

// Slot geometry in window pixels: the column stands this far left of the window's right edge, one
// slot every kSlotPitch pixels from `button_begin_point` down.
constexpr int kSlotFromRight = 380;
constexpr int kSlotWidth = 300;
constexpr int kSlotHeight = 50;
constexpr int kSlotPitch = 60;
constexpr int kSlotTextX = 30;  // from the slot's left edge
constexpr int kSlotTextY = 10;  // from its top
constexpr int kSlotOutline = 4;
// The verdict squares stand in a column of their own right of the slots.
constexpr int kSquareFromRight = 60;
constexpr int kSquareSize = 50;

// A pick counts only where the map shows in test mode: left of the panel and below the button strip.
constexpr int kPanelWidth = 400;
constexpr int kButtonStrip = 100;
// Surface pixels around the pointer within which a pick reaches a term.
constexpr double kReach = 10;

constexpr Rect kCheckButton{10, 10, 195, 45};
constexpr Rect kAgainButton{220, 10, 110, 45};
constexpr int kLabelX = 15;  // from the button's left edge
constexpr int kLabelY = 5;   // from its top

constexpr double kPointRadius = 5;
constexpr double kMarkerRadius = 7;
constexpr double kStrokeWidth = 4;

// What an answer says: the picked term's name or the typed text.
const std::string& answer_text(const std::variant<TermRef, std::string>& answer) {
    if (const TermRef* picked = std::get_if<TermRef>(&answer)) return picked->name;
    return std::get<std::string>(answer);
}

}  // namespace

bool QuizLoopManager::can_fill_quiz() const {
    std::set<std::pair<LayerKey, std::string>> distinct;
    for (const auto& [key, names] : items)
        for (const std::string& name : names) distinct.emplace(key, name);

    // When slot i is drawn, the slots before it hold new terms, all distinct and from the set, and
    // the slots from i on still hold the previous test's terms, distinct from the new ones. The draw
    // of slot i can succeed only if the set has a term outside all of them, so a first test needs
    // ten distinct terms and every later one eleven. Deciding this up front keeps a set with too
    // few distinct terms (enough entries, but repeated names) from drawing for ever.
    for (int i = 0; i < kTestSlots; ++i) {
        std::size_t standing = i;
        for (int j = i; j < kTestSlots; ++j)
            if (tested_places[j] && distinct.count({tested_places[j]->layer, tested_places[j]->name}))
                ++standing;
        if (distinct.size() <= standing) return false;
    }
    return true;
}

void QuizLoopManager::fill_quiz() {
    if (!can_fill_quiz()) return;
    // A candidate is compared with the slots as they stand, not yet refilled ones included, so a new
    // test also avoids the previous test's terms while they are still there.
    const auto& entries = items.entries();
    for (int i = 0; i < kTestSlots;) {
        std::size_t key_index = ctx.random.choice_index(entries.size());
        while (entries[key_index].second.empty()) key_index = ctx.random.choice_index(entries.size());
        const ItemSet::Names& names = entries[key_index].second;
        TermRef candidate{entries[key_index].first, names[ctx.random.choice_index(names.size())]};
        if (std::find(tested_places.begin(), tested_places.end(), candidate) != tested_places.end()) continue;
        tested_places[i++] = std::move(candidate);
    }
    for (int i = 0; i < kFindSlots; ++i)
        answer_text_surfaces[i] = {font.render(tested_places[i]->name, kBlack), tested_places[i]->name};
    for (int i = kFindSlots; i < kTestSlots; ++i) answer_text_surfaces[i] = {transparent_surface(1, 1), ""};
    logged_slots_ = {};
}

Rect QuizLoopManager::test_slot(int i) const {
    const int y = button_begin_point + kSlotPitch * i + (i >= kFindSlots ? second_row_difference : 0);
    return {screen.width() - kSlotFromRight, y, kSlotWidth, kSlotHeight};
}

void QuizLoopManager::test_block() {
    const InputState& in = ctx.input;
    Canvas& canvas = ctx.canvas;
    // The panel goes on the window first, only where the shifted map surface leaves it uncovered (the
    // strips at the right and at the top): the map is copied over all the rest.
    for (const Rect& strip :
         screen.outside({screen_offset[0], screen_offset[1], draw_surface.width(), draw_surface.height()}))
        canvas.fill_rect(screen, strip, kPanel);
    find_on_map_slots();
    pick_on_map();
    name_it_slots();

    for (int i = kFindSlots; i < kTestSlots; ++i)
        if (tested_places[i]) highlight_test_term(*tested_places[i], selected_colors[i], selected_place == i);
    for (int i = 0; i < kFindSlots; ++i) {
        if (!answered_places[i]) continue;
        if (const TermRef* picked = std::get_if<TermRef>(&*answered_places[i]))
            highlight_test_term(*picked, selected_colors[i], selected_place == i);
    }

    // One latch serves both buttons, so a press that marked the test and slid onto "znovu" does not
    // also start a new one.
    if (draw_text_button(canvas, screen, kCheckButton, check_label_, kCheckButton.x + kLabelX,
                         kCheckButton.y + kLabelY, in, clicked))
        check_answers();
    if (clicked && !in.left) clicked = false;
    if (draw_text_button(canvas, screen, kAgainButton, again_label_, kAgainButton.x + kLabelX,
                         kAgainButton.y + kLabelY, in, clicked))
        start_new_test();
    if (clicked && !in.left) clicked = false;
}

void QuizLoopManager::find_on_map_slots() {
    const InputState& in = ctx.input;
    Canvas& canvas = ctx.canvas;
    for (int i = 0; i < kFindSlots; ++i) {
        const Rect rect = test_slot(i);
        Color outline = selected_place == i ? outlines_colors[2] : outlines_colors[0];
        canvas.fill_rect(screen, rect, kSlotFill);
        if (answer_text_surfaces[i].first)
            canvas.blit(screen, *answer_text_surfaces[i].first, rect.x + kSlotTextX, rect.y + kSlotTextY);
        if (rect.contains(in.mouse_x, in.mouse_y)) {
            // Selecting has no latch: a held press keeps the outline this frame began with.
            if (in.left)
                selected_place = i;
            else
                outline = outlines_colors[1];
        }
        // An answered slot shows the colour its answer has on the map.
        if (answered_places[i]) outline = selected_colors[i];
        canvas.outline_rect(screen, rect, outline, kSlotOutline);
    }
}

void QuizLoopManager::pick_on_map() {
    const InputState& in = ctx.input;
    if (!selected_place || *selected_place >= kFindSlots || !in.left) return;
    if (in.mouse_x >= screen.width() - kPanelWidth || in.mouse_y <= kButtonStrip) return;
    const Point pointer{static_cast<double>(in.mouse_x - screen_offset[0]),
                        static_cast<double>(in.mouse_y - screen_offset[1])};

    // The first hit is the answer unless a later one is among the asked terms: the first such hit
    // wins, and as nothing after it can change that, the walk stops there.
    std::optional<TermRef> first_hit;
    std::optional<TermRef> asked_hit;
    auto hit = [&](LayerKey layer, const std::string& name) {
        TermRef term{layer, name};
        if (std::find(tested_places.begin(), tested_places.end(), term) != tested_places.end()) {
            asked_hit = std::move(term);
            return false;
        }
        if (!first_hit) first_hit = std::move(term);
        return true;
    };
    auto parts_of = [&](LayerKey layer) {
        return [&, layer](const Polygon& points, const std::string& name) {
            const bool reached = layer == LayerKey::Lines ? circle_polyline_collision(pointer, kReach, points)
                                                          : circle_polygon_collision(pointer, kReach, points);
            return !reached || hit(layer, name);
        };
    };
    bool walking = get_visible_points([&](const Point& at, const std::string& name, double, bool) {
        return !circle_point_collision(pointer, kReach, at) || hit(LayerKey::Points, name);
    });
    walking = walking && get_visible_lines(parts_of(LayerKey::Lines));
    walking = walking && get_visible_water_bodeys(parts_of(LayerKey::BluePolygons));
    walking = walking && get_visible_custom_polygons(parts_of(LayerKey::NewPolygons));
    if (walking) get_visible_polygons(parts_of(LayerKey::Polygons));

    // Nothing in reach keeps the answer the slot had.
    if (asked_hit)
        answered_places[*selected_place] = std::move(*asked_hit);
    else if (first_hit)
        answered_places[*selected_place] = std::move(*first_hit);
}

void QuizLoopManager::name_it_slots() {
    const InputState& in = ctx.input;
    Canvas& canvas = ctx.canvas;
    for (int i = kFindSlots; i < kTestSlots; ++i) {
        auto& [rendered, shown] = answer_text_surfaces[i];
        // An unset answer shows no text, as an empty one does, so the blank placeholder of a new test
        // stands for both until something is typed.
        const std::string answer = answered_places[i] ? answer_text(*answered_places[i]) : std::string();
        if (!rendered || answer != shown) {
            rendered = font.render(answer, kBlack);
            shown = answer;
        }

        const Rect rect = test_slot(i);
        Color outline = selected_place == i ? outlines_colors[3] : selected_colors[i];
        canvas.fill_rect(screen, rect, kSlotFill);
        canvas.blit(screen, *rendered, rect.x + kSlotTextX, rect.y + kSlotTextY);
        if (rect.contains(in.mouse_x, in.mouse_y)) {
            if (in.left) {
                selected_place = i;
                // Each slot keeps its own text: the capture takes up this one's. It is not switched on
                // here, so after Return nothing typed reaches a slot until a new test.
                input_capture.input_text = answer;
            } else {
                outline = outlines_colors[1];
            }
        }
        canvas.outline_rect(screen, rect, outline, kSlotOutline);
        if (selected_place == i) answered_places[i] = input_capture.get_text();
    }
}

void QuizLoopManager::highlight_test_term(const TermRef& term, Color colour, bool marked) {
    // A term that no level from the current one up holds (an asked term missing from the High level,
    // or a picked one the coarser level had and the finer ones lack) has no shape to show: nothing is
    // drawn for it, and the rest of the test goes on.
    const MapData* level = first_level_holding(term);
    if (!level) return;
    Canvas& canvas = ctx.canvas;
    // The marker goes on the map surface, under the translucent colour of the overlay.
    if (term.layer == LayerKey::Points) {
        const Point at = scale_point(level->points.find(term.name)->geometry);
        canvas.disc(highlight_surface, at, kPointRadius, colour);
        if (marked) canvas.disc(draw_surface, at, kMarkerRadius, kBlack);
        return;
    }
    const bool line = term.layer == LayerKey::Lines;
    Polygon points;
    for (const ShapePart& part : level->shapes(term.layer)->find(term.name)->geometry) {
        // The overlay and the map are the same size.
        if (part_misses(part, highlight_surface, kStrokeWidth)) continue;
        scale_points(part.points, points);
        if (line) {
            canvas.wide_polyline(highlight_surface, points, colour, kStrokeWidth, false);
        } else {
            if (points.size() <= 2) continue;
            canvas.fill_polygon(highlight_surface, points, colour);
        }
        // An area's marker is open, like the base map's outlines.
        if (marked) canvas.wide_polyline(draw_surface, points, kBlack, kStrokeWidth, false);
    }
}

void QuizLoopManager::check_answers() {
    clicked = true;
    const int W = screen.width();
    answer_surface = transparent_surface(W, screen.height());
    for (int i = 0; i < kTestSlots; ++i) {
        // Only the names count, in full Unicode lower case: a find-on-map answer from another layer
        // that bears the asked name is right.
        const bool right = tested_places[i] && answered_places[i] &&
                           to_lower(answer_text(*answered_places[i])) == to_lower(tested_places[i]->name);
        ctx.canvas.fill_rect(answer_surface, {W - kSquareFromRight, test_slot(i).y, kSquareSize, kSquareSize},
                             right ? kSquareRight : kSquareWrong);
        log_checked_slot(i, right);
    }
}

void QuizLoopManager::start_new_test() {
    clicked = true;
    // A set too short of distinct terms for another test ends in click-on mode here.
    switch_modes(3);
    for (auto& answer : answered_places) answer.reset();
    answer_surface = transparent_surface(screen.width(), screen.height());
}
