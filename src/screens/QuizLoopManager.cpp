#include "screens/QuizLoopManager.h"

#include <algorithm>

#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "ui/ButtonLook.h"

namespace {

constexpr int kButtonHeight = 45;
// Both buttons keep their right edge this far from the window's right edge, whatever their label.
constexpr int kButtonRightGap = 20;
constexpr int kButtonPadding = 10;
constexpr int kModeButtonFromBottom = 50;
constexpr int kBackButtonFromBottom = 100;

// Until the first answer, the feedback end lies this far ahead of the screen's start (ms). Nothing has
// been judged yet, so it only matters to naming mode, whose box stays grey either way.
constexpr std::int64_t kStartFeedbackMs = 5000;

// The layers a test asks; user-drawn areas are asked by the other modes but do not count for a test.
constexpr std::array<LayerKey, 4> kCountedLayers = {LayerKey::Polygons, LayerKey::Lines,
                                                    LayerKey::BluePolygons, LayerKey::Points};
constexpr int kTestEntries = 10;
// In test mode the map surface moves left and down, leaving a strip at the window's right for the
// ten slots and one at its top for the check and again buttons.
constexpr MapView::Offset kTestOffset{-400, 100};

bool all_lists_empty(const ItemSet& pool) {
    return std::all_of(pool.begin(), pool.end(), [](const ItemSet::Entry& e) { return e.second.empty(); });
}

}  // namespace

QuizLoopManager::QuizLoopManager(const ScreenContext& context, MapData& world_map_h, MapData& world_map_m,
                                 MapData& world_map_s, const ItemSet& quiz_info)
    : MapView(context, world_map_h, world_map_m, world_map_s),
      items(quiz_info),
      font(context.fonts.get("Arial", 30)),
      highlight_until(static_cast<std::int64_t>(context.input.ticks) + kStartFeedbackMs),
      tested_terms_pool(quiz_info),
      next_tested_terms_pool(quiz_info),
      text_surface(font.render(input_capture.get_text(), kBlack)),
      answer_surface(transparent_surface(context.screen.width(), context.screen.height())),
      mode_labels_{font.render(mode_names[0], kBlack), font.render(mode_names[1], kBlack),
                   font.render(mode_names[2], kBlack)},
      back_label_(font.render("zpět", kBlack)),
      check_label_(font.render("zkontrolovat", kBlack)),
      again_label_(font.render("znovu", kBlack)) {}

Surface QuizLoopManager::transparent_surface(int width, int height) {
    Surface surface(width, height, Surface::Kind::PerPixelAlpha);
    surface.fill({0, 0, 0, 0});
    return surface;
}

void QuizLoopManager::update() {
    draw_base_map(false);
    // No block changes `mode`, so exactly one runs.
    if (mode == 1) click_on_block();
    if (mode == 2) naming_block();
    if (mode == 3) test_block();
    composite_overlay();
    ctx.canvas.blit(screen, answer_surface, 0, 0);
    // The buttons come last so that they lie over the map and over test mode's panel.
    mode_button();
    back_button();
    if (mode_clicked && !ctx.input.left) mode_clicked = false;
    if (answer_log) {
        if (active)
            answer_log->frame_done(ctx.input.ticks);
        else
            answer_log->screen_left(ctx.input.ticks);
    }
}

void QuizLoopManager::switch_modes(int new_mode) {
    switch (new_mode) {
        case 1:
            mode = 1;
            screen_offset = {0, 0};
            break;
        case 2:
            mode = 2;
            input_capture.activate();
            screen_offset = {0, 0};
            break;
        case 3:
            // A set with enough entries may still repeat names so often that ten distinct terms
            // cannot be drawn; such a test is refused as a small set's is, and the screen ends in
            // click-on mode (from the mode button and from the again button alike).
            if (counted_entries() < kTestEntries || !can_fill_quiz()) {
                switch_modes(1);
                break;
            }
            mode = 3;
            screen_offset = kTestOffset;
            input_capture.activate();
            fill_quiz();
            break;
        default:
            break;
    }
}

int QuizLoopManager::counted_entries() const {
    std::size_t n = 0;
    for (LayerKey key : kCountedLayers) n += items.names(key).size();
    return static_cast<int>(n);
}

void QuizLoopManager::check_tested_place_and_draw() {
    if (tested_place) return;
    if (all_lists_empty(tested_terms_pool)) {
        tested_terms_pool = next_tested_terms_pool;
        next_tested_terms_pool = items;
    }
    // A set without any name has nothing to ask: the screen shows the map alone rather than drawing
    // keys for ever.
    if (all_lists_empty(tested_terms_pool)) return;

    // Drawing among all keys and again while the list is empty makes every non-empty layer equally
    // likely, however many names it holds.
    const auto& entries = tested_terms_pool.entries();
    std::size_t key_index = ctx.random.choice_index(entries.size());
    while (entries[key_index].second.empty()) key_index = ctx.random.choice_index(entries.size());
    const LayerKey key = entries[key_index].first;

    ItemSet::Names& names = *tested_terms_pool.find(key);
    std::string name = names[ctx.random.choice_index(names.size())];
    names.erase(std::find(names.begin(), names.end(), name));
    tested_place = TermRef{key, std::move(name)};
}

const MapData* QuizLoopManager::first_level_holding(const TermRef& term) const {
    for (int level = map_index; level < static_cast<int>(map_data.size()); ++level)
        if (map_data[level]->contains(term.layer, term.name)) return map_data[level];
    return nullptr;
}

const MapData* QuizLoopManager::finest_level_holding(const TermRef& term) const {
    const MapData* found = nullptr;
    for (int level = map_index; level < static_cast<int>(map_data.size()); ++level)
        if (map_data[level]->contains(term.layer, term.name)) found = map_data[level];
    return found;
}

// The stored box is the box of the points, and a fill or stroke touches nothing farther than its reach
// from them, so a part this rejects would have drawn nothing. A highlighted country of a hundred
// islands mostly lies off the view when zoomed in; this spares it transforming them every frame.
// (A box with NaN passes, and the part is drawn as before.)
bool QuizLoopManager::part_misses(const ShapePart& part, const Surface& target, double stroke_width) const {
    // A fill reaches a pixel beyond its points, a stroke half its width and its antialiased fringe.
    const double reach = std::max(1.0, stroke_width / 2 + 2);
    const Bbox box = scale_bbox(part.bbox);
    return box[2] < -reach || box[0] > target.width() + reach || box[3] < -reach || box[1] > target.height() + reach;
}

void QuizLoopManager::draw_term(Surface& target, const MapData& level, const TermRef& term,
                                const TermLook& look) {
    Canvas& canvas = ctx.canvas;
    if (term.layer == LayerKey::Points) {
        if (const PointRecord* point = level.points.find(term.name))
            canvas.disc(target, scale_point(point->geometry), look.point_radius, look.colour);
        return;
    }
    const ShapeRecord* shape = level.shapes(term.layer)->find(term.name);
    if (!shape) return;
    const double widest = std::max(look.line_width, look.outline_width);
    Polygon points;
    for (const ShapePart& part : shape->geometry) {
        if (part_misses(part, target, widest)) continue;
        scale_points(part.points, points);
        if (term.layer == LayerKey::Lines) {
            canvas.wide_polyline(target, points, look.colour, look.line_width, false);
        } else {
            canvas.fill_polygon(target, points, look.colour);
            canvas.wide_polyline(target, points, look.outline, look.outline_width, true);
        }
    }
}

Rect QuizLoopManager::text_button_rect(const Surface& label, int from_bottom) const {
    const int W = screen.width();
    const int H = screen.height();
    const int w = label.width();
    return Rect{W - w - 2 * kButtonPadding - kButtonRightGap, H - from_bottom, w + 2 * kButtonPadding,
                kButtonHeight};
}

bool QuizLoopManager::on_screen_buttons(int x, int y) const {
    return text_button_rect(mode_labels_[mode - 1], kModeButtonFromBottom).contains(x, y) ||
           text_button_rect(back_label_, kBackButtonFromBottom).contains(x, y);
}

void QuizLoopManager::log_answer(const TermRef& term, bool right) {
    if (answer_log) answer_log->answered(term, right, ctx.input.ticks);
}

void QuizLoopManager::log_checked_slot(int slot, bool right) {
    LoggedSlot& logged = logged_slots_[slot];
    if (!answer_log || !tested_places[slot]) return;
    if (logged.logged && logged.answer == answered_places[slot]) return;
    logged = {true, answered_places[slot]};
    answer_log->answered(*tested_places[slot], right, ctx.input.ticks);
}

bool QuizLoopManager::text_button(const Surface& label, int from_bottom) {
    const InputState& in = ctx.input;
    const Rect rect = text_button_rect(label, from_bottom);
    const bool acts = draw_text_button(ctx.canvas, screen, rect, label, rect.x + kButtonPadding, rect.y + 5,
                                       in, mode_clicked);
    if (acts) mode_clicked = true;
    return acts;
}

void QuizLoopManager::mode_button() {
    if (!text_button(mode_labels_[mode - 1], kModeButtonFromBottom)) return;
    // `mode` is set before switch_modes runs, so a refused test mode ends in click-on mode.
    if (mode == 1) {
        mode = 2;
    } else if (mode == 2) {
        mode = 3;
    } else {
        mode = 1;
        answer_surface = transparent_surface(screen.width(), screen.height());
    }
    switch_modes(mode);
}

void QuizLoopManager::back_button() {
    // The rest of the frame still runs; the frame loop makes the new menu afterwards.
    if (text_button(back_label_, kBackButtonFromBottom)) active = false;
}
