/*
 * Runs the practice screen as a state machine: update() calls one stage function per frame, which
 * draws, reads the input and may move `stage` on for the next frame. The player goes from the list
 * of sets to a knowledge map, then through questions and verdicts to the round's end.
 * next_question() takes a question from the chooser, judge() counts the answer and hands it to the
 * log, and the log's learner model supplies the map's colours and the counts. Map drawing comes
 * before composite_overlay(); panels, labels and buttons go to `screen` after it.
 */
#include "screens/PracticeLoopManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "geometry/Collision.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/LowerCase.h"
#include "screens/QuizSetFolder.h"
#include "ui/ButtonLook.h"

namespace {

// The quiz base wants an item set to read; the practice screen asks through its own rounds.
const ItemSet kNoItems;

constexpr double kReach = 10;  // surface pixels, as in click-on mode
constexpr Color kHeadingFill{225, 225, 232};
constexpr Color kRowHover{200, 40, 40};
constexpr Color kBarEmpty{215, 215, 215};
constexpr Color kBarLearnt{26, 152, 80};
constexpr Color kBarPractised{250, 175, 70};
constexpr Color kAsked{255, 200, 0};  // the highlighted term of a name-it question, as naming mode's
constexpr Color kAnswerBox{150, 150, 170};
constexpr int kButtonHeight = 45;
constexpr int kButtonPadding = 10;
constexpr int kButtonRightGap = 20;
// Distances from the window's bottom to a button's top. With buttons 45 high, the back button
// covers 100 to 55 and the primary one 50 to 5, which leaves 5 pixels between them; a change of
// kButtonHeight has to keep that gap.
constexpr int kPrimaryFromBottom = 50;
constexpr int kBackFromBottom = 100;
// A name-it question's option buttons stand in a row at the bottom, away from the prompt at the top:
// the highlighted place lies anywhere, and a row under the prompt would hide it as often as not.
constexpr int kOptionsFromBottom = 75;
// Space kept free around terms the view is fitted to (window pixels).
constexpr double kFitMargin = 60;

// The subtraction is done in int, so a falling channel works as well as a rising one: 245 to 40 at
// t = 0.5 gives 142.5, rounded to 143. With t between 0 and 1 the result always fits the byte.
Color mix(Color a, Color b, double t) {
    auto channel = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

bool contains_text(const std::string& haystack_lower, const std::string& needle_lower) {
    return haystack_lower.find(needle_lower) != std::string::npos;
}

}  // namespace

Color PracticeLoopManager::knowledge_colour(double chance) {
    // Red through orange and yellow to green, evenly over the chance.
    static constexpr std::array<Color, 4> kStops{Color{215, 48, 39}, Color{245, 140, 50}, Color{245, 215, 50},
                                                 Color{40, 160, 70}};
    // A chance that is not finite counts as 0 and shows red. The rest is stretched over the three
    // gaps between the four stops, so 0.5 becomes 1.5: halfway from the second stop to the third,
    // or (245, 178, 50).
    const double c = std::clamp(std::isfinite(chance) ? chance : 0.0, 0.0, 1.0) * (kStops.size() - 1);
    // A chance of 1 gives c = 3, which has no stop after it. Holding i at 2 makes the mix run its
    // full length to the last stop instead of reading past the array.
    const std::size_t i = std::min(static_cast<std::size_t>(c), kStops.size() - 2);
    return mix(kStops[i], kStops[i + 1], c - static_cast<double>(i));
}

PracticeLoopManager::PracticeLoopManager(const ScreenContext& context, MapData& high, MapData& medium,
                                         MapData& low, PracticeLog& log)
    : QuizLoopManager(context, high, medium, low, kNoItems),
      log_(log),
      small_font_(context.fonts.get("monospace", 20)) {
    for (NamedQuizSet& entry : read_quiz_set_folder(ctx.root)) {
        SetEntry set{
            std::move(entry.name), std::move(entry.set.continent), std::move(entry.set.items), {}, 0, 0};
        // Read from set.items, not entry.set.items, which was moved from just above. The counts
        // need the facts, so refresh_counts() comes after.
        set.facts = term_facts(set.items, high);
        refresh_counts(set);
        sets.push_back(std::move(set));
    }
    // The fixed labels are rendered before the first frame that shows them, so that frame costs no
    // more than the others.
    for (const char* text : {"Procvičování", "Začít", "zpět", "Pokračovat", "Další kolo"}) label(font, text);
    for (const char* text : {"hledat:", "neznám", "umím", "nezkoušeno"}) label(small_font_, text);
    input_capture.activate();
    rebuild_rows();
}

// Renders a text once per font and keeps it, always in black. The key holds the font's address, so
// the same text in two fonts gives two surfaces. Texts that change while the player types or plays
// go through texts_ instead.
const Surface& PracticeLoopManager::label(const Font& f, const std::string& text) {
    auto key = std::pair{&f, text};
    auto it = labels_.find(key);
    if (it == labels_.end()) it = labels_.emplace(std::move(key), f.render(text, kBlack)).first;
    return it->second;
}

// Recounts from the learner model. Nothing updates these numbers as answers come in, so each way
// out of a round has to call this before a panel or the list shows them again.
void PracticeLoopManager::refresh_counts(SetEntry& entry) const {
    entry.learnt = 0;
    entry.practised = 0;
    const LearnerModel& model = log_.model();
    for (const TermFact& fact : entry.facts) {
        // A term never practised is skipped before its knowledge is looked at, so learnt can never
        // exceed practised. The two-coloured bar in the list relies on that.
        if (!model.practised(fact.term)) continue;
        ++entry.practised;
        if (model.knowledge(fact.term, fact.difficulty) >= LearnerModel::kLearnt) ++entry.learnt;
    }
}

// Turns the search text into list rows. filter_ remembers the text the rows were built from, and
// sets_stage() compares it with the capture to know when to build again.
void PracticeLoopManager::rebuild_rows() {
    filter_ = input_capture.get_text();
    const std::string needle = to_lower(filter_);
    std::vector<int> shown;
    for (int i = 0; i < static_cast<int>(sets.size()); ++i) {
        // Either the set's name or its region may match, so typing a region's name lists all of
        // its sets. An empty search keeps everything.
        if (needle.empty() || contains_text(to_lower(sets[i].name), needle) ||
            contains_text(to_lower(sets[i].region), needle))
            shown.push_back(i);
    }
    // Grouped by region, regions and the sets within each in Czech dictionary order.
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
        const SetEntry& x = sets[a];
        const SetEntry& y = sets[b];
        if (x.region != y.region) return collator_.less(x.region, y.region);
        if (x.name != y.name) return collator_.less(x.name, y.name);
        // Sets with equal region and name compare as equal, and the stable sort leaves them in the
        // order they were read.
        return false;
    });
    rows.clear();
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const SetEntry& set = sets[shown[k]];
        // A heading goes in wherever the region differs from that of the row before, which is why
        // the sort has to put regions first. Row.set is an index into sets, or -1 for a heading.
        if (k == 0 || sets[shown[k - 1]].region != set.region) rows.push_back({set.region, -1});
        rows.push_back({{}, shown[k]});
    }
    // A shorter list may end above the old scroll position, so it is pulled back. The inner max
    // keeps the upper bound at 0 when all rows fit.
    first_row = std::clamp(first_row, 0, std::max(0, static_cast<int>(rows.size()) - visible_rows()));
}

// At least 1 even in a very low window, so the callers that draw, scroll and size the thumb never
// work with zero or a negative count.
int PracticeLoopManager::visible_rows() const {
    // Room between the list's top and the back button's row.
    return std::max(1, (screen.height() - kListTop - kBackFromBottom - 20) / kRowHeight);
}

// Takes the place on the screen, counted from the first visible row, not an index into rows.
// sets_stage() adds first_row to get from one to the other.
Rect PracticeLoopManager::row_rect(int i) const {
    const int width = std::min(screen.width() - 2 * kListLeft - 40, 1000);
    return {kListLeft, kListTop + i * kRowHeight, width, kRowHeight};
}

void PracticeLoopManager::input(const Event& event) {
    if (stage == Stage::Sets) {
        if (event.type == Event::Type::MouseWheel) {
            // One entry per notch, the way desktop lists scroll: turning the wheel away from the player
            // brings earlier entries into view, toward the player later ones.
            const int limit = std::max(0, static_cast<int>(rows.size()) - visible_rows());
            first_row = std::clamp(first_row - event.wheel_y, 0, limit);
        }
        input_capture.handle_event(event);
        // Return ends a capture; the search field keeps taking what is typed.
        input_capture.active = true;
        // While the list shows, the map gets no event but a resize, so the wheel and the mouse do
        // not move a view the player cannot see.
        if (event.type == Event::Type::WindowResized) MapView::input(event);
        return;
    }
    MapView::input(event);
}

// True only in the frame where the button goes down, because update() refreshes pressed_ after the
// stage has run. A press that changes the stage is therefore already old when the next stage first
// looks at it, and cannot act there too.
bool PracticeLoopManager::fresh_press() const { return ctx.input.left && !pressed_; }

bool PracticeLoopManager::update() {
    texts_.next_frame();
    bool keep_going = true;
    switch (stage) {
        case Stage::Sets:
            keep_going = sets_stage();
            break;
        case Stage::Knowledge:
            knowledge_stage();
            break;
        case Stage::Question:
            question_stage();
            break;
        case Stage::Verdict:
            verdict_stage();
            break;
        case Stage::RoundEnd:
            round_end_stage();
            break;
    }
    if (ctx.input.left)
        pressed_ = true;
    else
        pressed_ = false;
    // A stage that acts on Return sets the latch, and only letting go of the key clears it.
    // Without this, holding Return for a few frames would give an answer, dismiss its verdict and
    // answer the next question.
    if (!ctx.input.return_held) return_latched_ = false;
    // The log hears of each frame exactly once: either as an ordinary frame or as the one in which
    // the screen is left.
    if (keep_going)
        log_.frame_done(ctx.input.ticks);
    else
        log_.screen_left(ctx.input.ticks);
    return keep_going;
}

// --- The list of sets ---

bool PracticeLoopManager::sets_stage() {
    Canvas& canvas = ctx.canvas;
    const InputState& in = ctx.input;
    // The rows are rebuilt only when the text has changed, and the new result is shown from its
    // top.
    if (filter_ != input_capture.get_text()) {
        first_row = 0;
        rebuild_rows();
    }
    canvas.blit(screen, label(font, "Procvičování"), kListLeft, 20);
    canvas.blit(screen, label(small_font_, "hledat:"), kListLeft, kSearchField.y + 6);
    canvas.outline_rect(screen, kSearchField, kBlack, 2);
    if (!filter_.empty())
        canvas.blit(screen, texts_.render(small_font_, filter_, kBlack), kSearchField.x + 8,
                    kSearchField.y + 6);
    // The caret: typing always goes to the search field here.
    const int caret_x =
        kSearchField.x + 8 + (filter_.empty() ? 0 : texts_.render(small_font_, filter_, kBlack).width());
    // The caret is left out once the text has grown to the field's right edge, so it is not drawn
    // outside the box.
    if (caret_x < kSearchField.x + kSearchField.w - 4)
        canvas.fill_rect(screen, {caret_x, kSearchField.y + 6, 2, kSearchField.h - 12}, kBlack);

    const int shown = std::min(visible_rows(), static_cast<int>(rows.size()) - first_row);
    if (rows.empty())
        canvas.blit(screen, texts_.render(small_font_, "Žádná sada neodpovídá hledání.", kBlack), kListLeft,
                    kListTop + 10);
    // A press is only noted during the loop and acted on after it, so the whole list and the back
    // button are still drawn from unchanged state. If the back button reports a press, it wins.
    std::optional<int> opened;
    for (int i = 0; i < shown; ++i) {
        const Row& row = rows[first_row + i];
        const Rect rect = row_rect(i);
        // Heading rows end here, before the hover and press code, so they neither light up nor
        // open anything.
        if (row.set < 0) {
            canvas.fill_rect(screen, rect, kHeadingFill);
            const Surface& text = texts_.render(small_font_, row.heading, kBlack);
            canvas.blit(screen, text, rect.x + 10, rect.y + (rect.h - text.height()) / 2);
            continue;
        }
        const SetEntry& set = sets[row.set];
        const bool hovered = rect.contains(in.mouse_x, in.mouse_y);
        const Color ink = hovered ? kWhite : kBlack;
        canvas.fill_rect(screen, rect, hovered ? kRowHover : kWhite);
        const Surface& name = texts_.render(small_font_, set.name, ink);
        canvas.blit(screen, name, rect.x + 20, rect.y + (rect.h - name.height()) / 2);
        // The bar: learnt in green, practised but not yet learnt in orange, the rest grey.
        const int total = static_cast<int>(set.facts.size());
        const Rect bar{rect.x + rect.w - 440, rect.y + 18, 200, 20};
        canvas.fill_rect(screen, bar, kBarEmpty);
        if (total > 0) {
            // Both widths start at the bar's left edge, and green is painted over orange. With 10
            // learnt and 15 practised of 30, orange covers 100 of the 200 pixels and green the
            // first 66, leaving 34 orange. The check on total avoids a division by zero for a set
            // without terms.
            const int learnt_w = bar.w * set.learnt / total;
            const int practised_w = bar.w * set.practised / total;
            if (practised_w > 0) canvas.fill_rect(screen, {bar.x, bar.y, practised_w, bar.h}, kBarPractised);
            if (learnt_w > 0) canvas.fill_rect(screen, {bar.x, bar.y, learnt_w, bar.h}, kBarLearnt);
        }
        canvas.outline_rect(screen, bar, ink, 1);
        const std::string count = "naučeno " + std::to_string(set.learnt) + " z " + std::to_string(total);
        const Surface& count_text = texts_.render(small_font_, count, ink);
        canvas.blit(screen, count_text, bar.x + bar.w + 20, rect.y + (rect.h - count_text.height()) / 2);
        canvas.outline_rect(screen, rect, kBlack, 2);
        if (hovered && fresh_press()) opened = row.set;
    }
    // Where the list stands when it is longer than the window.
    if (static_cast<int>(rows.size()) > visible_rows()) {
        const Rect first = row_rect(0);
        const Rect track{first.x + first.w + 10, kListTop, 12, visible_rows() * kRowHeight};
        canvas.outline_rect(screen, track, kBlack, 1);
        const double n = static_cast<double>(rows.size());
        // The thumb covers the same share of the track as the visible rows do of the list. With 40
        // rows, 10 visible and first_row 30, it starts at three quarters and is a quarter long,
        // ending at the track's bottom. It is at least 8 pixels high, and the min below cuts it
        // off at the end of the track.
        const int thumb_top = track.y + static_cast<int>(track.h * first_row / n);
        const int thumb_h = std::max(8, static_cast<int>(track.h * visible_rows() / n));
        canvas.fill_rect(
            screen, {track.x + 2, thumb_top, track.w - 4, std::min(thumb_h, track.y + track.h - thumb_top)},
            {120, 120, 120});
    }
    if (corner_button("zpět", kBackFromBottom)) return false;
    if (opened) open_set(*opened);
    return true;
}

// Moves from the list to the knowledge map of sets[index]. The chooser is made here and not in
// start_round(), so the same one serves all rounds played until a set is opened again.
void PracticeLoopManager::open_set(int index) {
    chosen = index;
    stage = Stage::Knowledge;
    input_capture.deactivate();
    std::vector<TermRef> terms;
    for (const TermFact& fact : sets[chosen].facts) terms.push_back(fact.term);
    fit_view(terms, true);
    chooser_ = std::make_unique<QuestionChooser>(sets[chosen].facts);
}

// --- The knowledge map ---

void PracticeLoopManager::draw_highlight(const TermRef& term, Color colour, double outline_width) {
    // The term is drawn from the first level found to hold it; a term that no level holds is
    // silently left out.
    const MapData* level = first_level_holding(term);
    if (!level) return;
    if (term.layer == LayerKey::Points) {
        if (const PointRecord* point = level->points.find(term.name)) {
            const Point at = scale_point(point->geometry);
            // A black disc of radius 8 under a coloured one of radius 6 leaves a 2-pixel rim. Both
            // sizes are in pixels, so a city does not grow with the zoom.
            ctx.canvas.disc(draw_surface, at, 8, kBlack);
            ctx.canvas.disc(draw_surface, at, 6, colour);
        }
        return;
    }
    // Rivers always go through draw_term(). Areas do so only for an outline other than 1, so
    // passing 1 is how a caller asks for the cheap path below.
    if (term.layer == LayerKey::Lines || outline_width != 1) {
        draw_term(draw_surface, *level, term, {6, 5, colour, kBlack, outline_width});
        return;
    }
    // A knowledge map fills every area of a set, up to all the countries of a continent, in each frame
    // the view moves: their outlines take the base map's own thin line, a fraction of the cost of a
    // stroke of a width.
    const ShapeRecord* shape = level->shapes(term.layer)->find(term.name);
    if (!shape) return;
    Polygon points;
    for (const ShapePart& part : shape->geometry) {
        // Parts that lie off the surface are skipped before their points are scaled, which saves
        // most of the work when zoomed in. The points buffer is shared by all parts to avoid
        // allocating for each.
        if (part_misses(part, draw_surface, 1)) continue;
        scale_points(part.points, points);
        ctx.canvas.fill_polygon(draw_surface, points, colour);
        ctx.canvas.polyline(draw_surface, points, kBlack, true);
    }
}

void PracticeLoopManager::draw_knowledge_terms() {
    const LearnerModel& model = log_.model();
    // Areas first, then rivers, then cities, so that nothing larger hides something smaller.
    for (LayerKey pass : {LayerKey::Polygons, LayerKey::NewPolygons, LayerKey::BluePolygons, LayerKey::Lines,
                          LayerKey::Points}) {
        for (const TermFact& fact : sets[chosen].facts) {
            if (fact.term.layer != pass) continue;
            // Whether the term was ever practised is asked first, so one never asked shows as grey
            // and not as a colour from the ramp, where red would claim it is not known.
            const Color colour = model.practised(fact.term)
                                     ? knowledge_colour(model.knowledge(fact.term, fact.difficulty))
                                     : kUnpractised;
            draw_highlight(fact.term, colour, 1);
        }
    }
}

void PracticeLoopManager::text_box(const std::string& text, const Font& f, int x, int y, Color fill,
                                   Color ink) {
    const Surface& label = texts_.render(f, text, ink);
    const Rect box{x, y, label.width() + 16, label.height() + 8};
    ctx.canvas.fill_rect(screen, box, fill);
    ctx.canvas.blit(screen, label, x + 8, y + 4);
    ctx.canvas.outline_rect(screen, box, kBlack, 1);
}

void PracticeLoopManager::draw_knowledge_panel() {
    Canvas& canvas = ctx.canvas;
    const SetEntry& set = sets[chosen];
    const Rect panel{20, 20, 520, 165};
    canvas.fill_rect(screen, panel, kWhite);
    canvas.outline_rect(screen, panel, kBlack, 2);
    canvas.blit(screen, texts_.render(font, set.name, kBlack), panel.x + 15, panel.y + 10);
    const std::string counts = "naučeno " + std::to_string(set.learnt) + " z " +
                               std::to_string(set.facts.size()) + ", procvičeno " +
                               std::to_string(set.practised);
    canvas.blit(screen, texts_.render(small_font_, counts, kBlack), panel.x + 15, panel.y + 55);
    // The legend: the ramp from "neznám" to "umím", and the grey of what was never asked.
    const int ramp_x = panel.x + 15;
    const int ramp_y = panel.y + 95;
    constexpr int kRampWidth = 300;
    // Dividing by 299 rather than 300 makes the first column exactly chance 0 and the last exactly
    // chance 1, so the legend shows both ends of the ramp.
    for (int i = 0; i < kRampWidth; ++i)
        canvas.fill_rect(screen, {ramp_x + i, ramp_y, 1, 22}, knowledge_colour(i / double(kRampWidth - 1)));
    canvas.outline_rect(screen, {ramp_x, ramp_y, kRampWidth, 22}, kBlack, 1);
    canvas.blit(screen, label(small_font_, "neznám"), ramp_x, ramp_y + 26);
    const Surface& knows = label(small_font_, "umím");
    canvas.blit(screen, knows, ramp_x + kRampWidth - knows.width(), ramp_y + 26);
    const Rect grey{ramp_x + kRampWidth + 25, ramp_y, 22, 22};
    canvas.fill_rect(screen, grey, kUnpractised);
    canvas.outline_rect(screen, grey, kBlack, 1);
    canvas.blit(screen, label(small_font_, "nezkoušeno"), grey.x - 10, ramp_y + 26);
}

void PracticeLoopManager::knowledge_stage() {
    draw_base_map(false);
    draw_knowledge_terms();
    composite_overlay();
    draw_knowledge_panel();
    // The press is kept in a variable so that both buttons are drawn before either is acted on.
    // Going back takes precedence over starting.
    const bool start = corner_button("Začít", kPrimaryFromBottom);
    if (corner_button("zpět", kBackFromBottom)) {
        stage = Stage::Sets;
        input_capture.activate();
        // Putting the search text back keeps it equal to filter_. sets_stage() then sees no change
        // and leaves the rows and the scroll position as the player left them.
        input_capture.input_text = filter_;
        return;
    }
    // A set without facts has nothing to ask, so its start button does nothing.
    if (start && !sets[chosen].facts.empty()) start_round();
}

// --- A round ---

void PracticeLoopManager::start_round() {
    asked = 0;
    right = 0;
    std::vector<TermRef> terms;
    for (const TermFact& fact : sets[chosen].facts) terms.push_back(fact.term);
    // The view is fitted afresh because the last round may have left it wherever a verdict or the
    // player moved it.
    fit_view(terms, true);
    next_question();
}

// Either asks the next question or ends the round. It clears what the last verdict showed, so it
// may be called only once that verdict is done with.
void PracticeLoopManager::next_question() {
    if (asked >= kRoundLength || sets[chosen].facts.empty()) {
        stage = Stage::RoundEnd;
        question.reset();
        // The round-end panel shows these counts, so they must take in the answers just given.
        refresh_counts(sets[chosen]);
        input_capture.deactivate();
        return;
    }
    question = chooser_->next(log_.model(), log_.now(), ctx.random);
    pick.reset();
    typed.clear();
    stage = Stage::Question;
    // Typing is captured only for a name question without options. Find questions and option
    // buttons are answered with the mouse.
    if (question->kind == PracticeQuestion::Kind::Name && question->options.empty())
        input_capture.activate();
    else
        input_capture.deactivate();
}

double PracticeLoopManager::difficulty(const TermRef& term) const {
    for (const TermFact& fact : sets[chosen].facts)
        if (fact.term == term) return fact.difficulty;
    // Reached only for a term outside the chosen set.
    return 0;
}

// Every answer ends up here, whichever way it was given. `picked` is the place the player chose or
// named by mistake, if one could be found; for a right answer it is dropped.
void PracticeLoopManager::judge(bool was_right, std::optional<TermRef> picked) {
    ++asked;
    if (was_right) ++right;
    verdict_right = was_right;
    pick = was_right ? std::nullopt : std::move(picked);
    // A pick equal to the asked term is dropped too, or the verdict would mark one place as both
    // wrong and right.
    if (pick && *pick == question->term) pick.reset();
    log_.practised(question->term, was_right, ctx.input.ticks, static_cast<int>(question->options.size()),
                   difficulty(question->term));
    stage = Stage::Verdict;
    // Only a right answer uses this deadline; a wrong one waits for the player.
    verdict_until = static_cast<std::int64_t>(ctx.input.ticks) + kRightPauseMs;
    input_capture.deactivate();
    if (!was_right) {
        std::vector<TermRef> both{question->term};
        if (pick) both.push_back(*pick);
        // After a mistake the asked place, and the picked one if there is one, should both be
        // visible. Passing false leaves the view alone when they already are.
        fit_view(both, false);
    }
}

// Rectangle i belongs to option i, which question_stage() relies on. The result is empty for find
// questions and for open name questions.
std::vector<Rect> PracticeLoopManager::option_rects() const {
    std::vector<Rect> rects;
    if (!question || question->kind != PracticeQuestion::Kind::Name) return rects;
    // One row centred at the bottom; each button as wide as its label.
    int total = 0;
    std::vector<int> widths;
    for (const TermRef& option : question->options) {
        widths.push_back(font.size(option.name).width + 2 * kButtonPadding);
        total += widths.back();
    }
    // Gaps of 20 pixels between the buttons. Labels 80, 100 and 120 wide give buttons of 100, 120
    // and 140, in total 400 with two gaps; in a window 1000 wide they start at 300, 420 and 560.
    // The cast to int matters without options, where size() - 1 would wrap round.
    total += 20 * (static_cast<int>(widths.size()) - 1);
    int x = std::max(10, (screen.width() - total) / 2);
    for (int w : widths) {
        rects.push_back({x, screen.height() - kOptionsFromBottom, w, kButtonHeight});
        x += w + 20;
    }
    return rects;
}

void PracticeLoopManager::draw_prompt() {
    const PracticeQuestion& q = *question;
    std::string text = q.kind == PracticeQuestion::Kind::Find ? "Kde je: " + q.term.name
                       : q.options.empty()                    ? "Jak se jmenuje zvýrazněné místo?"
                                                              : "Vyber název zvýrazněného místa:";
    const Surface& label = texts_.render(font, text, kBlack);
    // The 16 is the padding that text_box() adds to the label's width, so the box and not just its
    // text is centred.
    text_box(text, font, (screen.width() - label.width() - 16) / 2, 8, kWhite, kBlack);
    if (q.kind == PracticeQuestion::Kind::Name && q.options.empty()) {
        // The answer box, as naming mode's: the typed text on grey, at least 150 pixels wide.
        const std::string& answer = stage == Stage::Question ? input_capture.get_text() : typed;
        // A blank stands in for an empty answer, so the box takes its height from a rendered line
        // of text.
        const Surface& shown = texts_.render(font, answer.empty() ? " " : answer, kBlack);
        const int w = std::max(150, shown.width() + 20);
        const Color fill = stage == Stage::Question ? kAnswerBox : verdict_right ? kRightColor : kWrongColor;
        const Rect box{(screen.width() - w) / 2, 62, w, shown.height() + 8};
        ctx.canvas.fill_rect(screen, box, fill);
        ctx.canvas.blit(screen, shown, box.x + 10, box.y + 4);
        ctx.canvas.outline_rect(screen, box, kBlack, 2);
    }
}

void PracticeLoopManager::draw_round_status() {
    // While a verdict shows, the question it judged.
    const int number = std::min(stage == Stage::Verdict ? asked : asked + 1, kRoundLength);
    const std::string text = "otázka " + std::to_string(number) + " z " + std::to_string(kRoundLength) +
                             ", správně " + std::to_string(right);
    text_box(text, small_font_, 20, 20, kWhite, kBlack);
}

void PracticeLoopManager::question_stage() {
    const InputState& in = ctx.input;
    // A reference into `question`. The branch that resets the question must return at once, as q
    // is dangling from then on.
    const PracticeQuestion& q = *question;
    draw_base_map(false);
    if (q.kind == PracticeQuestion::Kind::Find && !q.options.empty()) {
        for (std::size_t i = 0; i < q.options.size(); ++i)
            draw_highlight(q.options[i], kOptionColours[i % kOptionColours.size()], 2);
    } else if (q.kind == PracticeQuestion::Kind::Name) {
        draw_highlight(q.term, kAsked, 2);
    }
    composite_overlay();
    draw_prompt();
    draw_round_status();

    std::optional<TermRef> chosen_option;
    const std::vector<Rect> rects = option_rects();
    // The loop does not stop at a press, so the remaining buttons are still drawn in that frame.
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (button_at(rects[i], q.options[i].name)) chosen_option = q.options[i];
    const bool leave = corner_button("zpět", kBackFromBottom);
    const Rect back = corner_rect("zpět", kBackFromBottom);
    // Leaving comes before any judging, so the open question is neither counted nor logged.
    // Earlier answers of the round were logged as they were given, hence the new counts.
    if (leave) {
        stage = Stage::Knowledge;
        question.reset();
        refresh_counts(sets[chosen]);
        input_capture.deactivate();
        return;
    }

    if (q.kind == PracticeQuestion::Kind::Name) {
        if (chosen_option) {
            judge(*chosen_option == q.term, chosen_option);
        } else if (q.options.empty() && in.return_held && !return_latched_) {
            // Latched before judging, so the same key press does not also dismiss the verdict in
            // the next frame.
            return_latched_ = true;
            typed = input_capture.get_text();
            // Upper and lower case do not matter, but the whole name has to match. Return on an
            // empty box counts as a wrong answer without a pick.
            const bool ok = to_lower(typed) == to_lower(q.term.name);
            judge(ok, ok ? std::nullopt : term_named(typed, q.term.layer));
        }
        return;
    }
    // Find it: a fresh press on the map, not on the screen's own boxes and buttons.
    if (!fresh_press() || back.contains(in.mouse_x, in.mouse_y) || !in_map_area(in.mouse_x, in.mouse_y))
        return;
    const Point pointer{double(in.mouse_x), double(in.mouse_y)};
    if (q.options.empty()) {
        // Without candidates any accepted press is an answer, even one on empty map, which is
        // judged wrong with no pick. The candidate case below instead ignores a press that hits
        // none of them and keeps waiting.
        const bool hit = judge_click(q.term, pointer);
        judge(hit, hit ? std::nullopt : term_at(pointer, q.term.layer));
        return;
    }
    // With candidates shown, only a press on one of them is an answer; the asked one wins where they
    // meet, as the player may well have aimed at it.
    if (reaches(q.term, pointer)) {
        judge(true, std::nullopt);
        return;
    }
    for (const TermRef& option : q.options)
        if (reaches(option, pointer)) {
            judge(false, option);
            return;
        }
}

void PracticeLoopManager::verdict_stage() {
    const InputState& in = ctx.input;
    draw_base_map(false);
    // The wrong pick goes first, so the asked place lies on top where the two overlap.
    if (pick) draw_highlight(*pick, kWrongColor, 2);
    draw_highlight(question->term, kRightColor, 2);
    composite_overlay();
    draw_prompt();
    draw_round_status();
    if (verdict_right) {
        // A right answer moves on by itself once the pause is over; no button is drawn and no key
        // is read.
        if (static_cast<std::int64_t>(in.ticks) >= verdict_until) next_question();
        return;
    }
    draw_term_label(question->term, question->term.name, kRightColor);
    if (pick) draw_term_label(*pick, "to je " + pick->name, kWrongColor);
    const bool go_on = corner_button("Pokračovat", kPrimaryFromBottom);
    const bool by_key = in.return_held && !return_latched_;
    // Without the latch, a Return still held here would hand in an empty answer if the next
    // question is an open one.
    if (by_key) return_latched_ = true;
    if (go_on || by_key) next_question();
}

// next_question() has reset `question` by now, so nothing drawn here may use it. The panel shows
// the whole set, the box at the top only this round.
void PracticeLoopManager::round_end_stage() {
    draw_base_map(false);
    draw_knowledge_terms();
    composite_overlay();
    draw_knowledge_panel();
    const std::string result = std::to_string(right) + " z " + std::to_string(asked);
    const Surface& label = texts_.render(font, result, kBlack);
    const Rect box{(screen.width() - label.width() - 60) / 2, 20, label.width() + 60, label.height() + 30};
    ctx.canvas.fill_rect(screen, box, kWhite);
    ctx.canvas.blit(screen, label, box.x + 30, box.y + 15);
    ctx.canvas.outline_rect(screen, box, kBlack, 2);
    const bool again = corner_button("Další kolo", kPrimaryFromBottom);
    if (corner_button("zpět", kBackFromBottom)) {
        stage = Stage::Sets;
        input_capture.activate();
        input_capture.input_text = filter_;
        return;
    }
    if (again) start_round();
}

// --- Terms on the map ---

std::optional<MapView::Bbox> PracticeLoopManager::term_box(const TermRef& term) const {
    // Measured on the high level whatever the zoom, so a term's box does not change with the view.
    // The result is in map units.
    const MapData& high = *map_data[2];
    if (term.layer == LayerKey::Points) {
        const PointRecord* point = high.points.find(term.name);
        if (!point) return std::nullopt;
        return Bbox{point->geometry.x, point->geometry.y, point->geometry.x, point->geometry.y};
    }
    // The largest part's box: a country is where its mainland is, not the span of its far islands
    // (France with French Guiana, Russia with the islands across the date line).
    const ShapeRecord* shape = high.shapes(term.layer)->find(term.name);
    if (!shape) return std::nullopt;
    std::optional<Bbox> largest;
    double largest_area = -1;
    for (const ShapePart& part : shape->geometry) {
        const double area = (part.bbox[2] - part.bbox[0]) * (part.bbox[3] - part.bbox[1]);
        // Starting from -1 lets a box of zero area count, so a shape with only such parts still
        // gets one. Of equal areas the first stays.
        if (!(area > largest_area)) continue;  // also passes over a box with NaN
        largest_area = area;
        largest = part.bbox;
    }
    return largest;
}

namespace {

// Grows `all` to take in `box`; the first box simply becomes the start.
void extend(std::optional<MapView::Bbox>& all, const MapView::Bbox& box) {
    if (!all) {
        all = box;
        return;
    }
    (*all)[0] = std::min((*all)[0], box[0]);
    (*all)[1] = std::min((*all)[1], box[1]);
    (*all)[2] = std::max((*all)[2], box[2]);
    (*all)[3] = std::max((*all)[3], box[3]);
}

// The value below which `share` of the values lie (nearest rank).
double quantile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

}  // namespace

// Sets scale and position so that the terms are in view. With `always` the view is fitted in any
// case; without it, it changes only if something lies outside the margin, and then never zooms in.
// Terms without a finite box are ignored, and if none is left the view stays as it is.
void PracticeLoopManager::fit_view(const std::vector<TermRef>& terms, bool always) {
    std::vector<Bbox> boxes;
    for (const TermRef& term : terms) {
        const auto box = term_box(term);
        if (box && std::isfinite((*box)[0]) && std::isfinite((*box)[1]) && std::isfinite((*box)[2]) &&
            std::isfinite((*box)[3]))
            boxes.push_back(*box);
    }
    if (boxes.empty()) return;
    // A set of many terms is shown where most of them lie: terms whose centre is among the outer
    // twentieth on any side (Russia's in "Evropa – státy", Iceland's) may reach beyond the view, the
    // player zooms out for them. A few terms are shown whole.
    constexpr std::size_t kManyTerms = 10;
    constexpr double kOuterShare = 0.05;
    // Limits for the centres of the boxes, as left, lower, right and upper. These starting values
    // let everything through when the terms are few.
    std::array<double, 4> keep{-1e300, -1e300, 1e300, 1e300};
    if (boxes.size() >= kManyTerms) {
        std::vector<double> xs, ys;
        for (const Bbox& b : boxes) {
            xs.push_back((b[0] + b[2]) / 2);
            ys.push_back((b[1] + b[3]) / 2);
        }
        keep = {quantile(xs, kOuterShare), quantile(ys, kOuterShare), quantile(xs, 1 - kOuterShare),
                quantile(ys, 1 - kOuterShare)};
    }
    std::optional<Bbox> all;
    for (const Bbox& b : boxes) {
        const double cx = (b[0] + b[2]) / 2;
        const double cy = (b[1] + b[3]) / 2;
        // The centre decides, but then the whole box is taken in, so a large country near the edge
        // of the kept range still counts in full.
        if (cx >= keep[0] && cy >= keep[1] && cx <= keep[2] && cy <= keep[3]) extend(all, b);
    }
    if (!all) return;
    const double W = draw_surface.width();
    const double H = draw_surface.height();
    if (!always) {
        const Bbox seen = scale_bbox(*all);
        if (seen[0] >= kFitMargin && seen[1] >= kFitMargin && seen[2] <= W - kFitMargin &&
            seen[3] <= H - kFitMargin)
            return;
    }
    // A single city, or two at the same spot, spans nothing. The tiny minimum avoids a division by
    // zero; the huge scale that comes out is held in check by MAX_SCALE below.
    const double span_x = std::max((*all)[2] - (*all)[0], 1e-9);
    const double span_y = std::max((*all)[3] - (*all)[1], 1e-9);
    const double fits = std::min((W - 2 * kFitMargin) / span_x, (H - 2 * kFitMargin) / span_y);
    // The largest scale of the wheel's ladder (7 · 1.4^k within its limits) at which the terms fit,
    // so that zooming on from here keeps to the ladder; a city alone is shown at a middle scale.
    double target =
        terms.size() == 1 && terms[0].layer == LayerKey::Points ? 7 * std::pow(SCALE_STEP, 7) : fits;
    // A verdict may zoom out to show both places but does not throw the player closer in than
    // before.
    if (!always) target = std::min(target, scale);
    // For example, on a surface of 1200 by 800, terms spanning 40 by 20 units allow min(1080 / 40,
    // 680 / 20) = 27. From 7 the ladder climbs over 9.8, 13.72 and 19.21 to 26.89 and stops, as
    // the next step would be 37.65.
    double s = 7;
    while (s * SCALE_STEP <= MAX_SCALE && s * SCALE_STEP <= target) s *= SCALE_STEP;
    while (s > target && s / SCALE_STEP >= MIN_SCALE) s /= SCALE_STEP;
    scale = s;
    const double cx = ((*all)[0] + (*all)[2]) / 2;
    const double cy = ((*all)[1] + (*all)[3]) / 2;
    // Puts the middle of the terms in the middle of the surface. Map y grows upward and pixel y
    // downward, hence the plus: at scale 10 a centre of (15, 50) on 1200 by 800 gives (450, 900),
    // and 450 + 150 = 600, 900 - 500 = 400.
    position = {W / 2 - cx * scale, H / 2 + cy * scale};
    clamp_position();
}

// Tests the distance in pixels at the current zoom, so a city's target stays 10 pixels in radius
// however far the map is zoomed out. A term missing from the high level is never reached.
bool PracticeLoopManager::reaches(const TermRef& term, const Point& pointer) const {
    const MapData& high = *map_data[2];
    if (term.layer == LayerKey::Points) {
        const PointRecord* point = high.points.find(term.name);
        return point && circle_point_collision(pointer, kReach, scale_point(point->geometry));
    }
    const ShapeRecord* shape = high.shapes(term.layer)->find(term.name);
    return shape && shape_within_reach(*shape, term.layer, pointer);
}

// Finds what a wrong press hit, so the verdict can name it. The set's own terms come first, then
// the rest of the map, and the first hit wins. Only the asked term's layer is searched: a press
// meant for a city does not come back as the country around it.
std::optional<TermRef> PracticeLoopManager::term_at(const Point& pointer, LayerKey layer) const {
    for (const TermFact& fact : sets[chosen].facts)
        if (fact.term.layer == layer && reaches(fact.term, pointer)) return fact.term;
    const MapData& high = *map_data[2];
    if (layer == LayerKey::Points) {
        for (const auto& [name, record] : high.points)
            if (reaches({layer, name}, pointer)) return TermRef{layer, name};
        return std::nullopt;
    }
    for (const auto& [name, record] : *high.shapes(layer))
        if (reaches({layer, name}, pointer)) return TermRef{layer, name};
    return std::nullopt;
}

// The counterpart of term_at() for typed answers, with the same layer and the same order of
// search. An empty answer names nothing, and a misspelt one finds no match, so the verdict then
// shows only the asked place.
std::optional<TermRef> PracticeLoopManager::term_named(const std::string& answer, LayerKey layer) const {
    const std::string wanted = to_lower(answer);
    if (wanted.empty()) return std::nullopt;
    auto matches = [&](const std::string& name) { return to_lower(name) == wanted; };
    for (const TermFact& fact : sets[chosen].facts)
        if (fact.term.layer == layer && matches(fact.term.name)) return fact.term;
    const MapData& high = *map_data[2];
    if (layer == LayerKey::Points) {
        for (const auto& [name, record] : high.points)
            if (matches(name)) return TermRef{layer, name};
        return std::nullopt;
    }
    for (const auto& [name, record] : *high.shapes(layer))
        if (matches(name)) return TermRef{layer, name};
    return std::nullopt;
}

void PracticeLoopManager::draw_term_label(const TermRef& term, const std::string& text, Color colour) {
    const auto box = term_box(term);
    if (!box) return;
    // Beside the term's box centre (a city's dot), kept on the window.
    Point at = scale_point(((*box)[0] + (*box)[2]) / 2, ((*box)[1] + (*box)[3]) / 2);
    // From here on these are window coordinates: screen_offset takes the point from the map
    // surface to the window. The label's left edge lies 14 pixels right of the place and its
    // bottom edge 14 above, so the place itself stays visible.
    at.x += screen_offset[0] + 14;
    at.y += screen_offset[1] - 14;
    const Surface& label = texts_.render(font, text, kBlack);
    const int w = label.width() + 16;
    const int h = label.height() + 8;
    // The inner max keeps the upper bound from falling below 0 when the label is wider than the
    // window; std::clamp needs its bounds in order.
    const int x = std::clamp(static_cast<int>(at.x), 0, std::max(0, screen.width() - w));
    const int y = std::clamp(static_cast<int>(at.y) - h, 0, std::max(0, screen.height() - h));
    const Rect rect{x, y, w, h};
    ctx.canvas.fill_rect(screen, rect, kWhite);
    ctx.canvas.outline_rect(screen, rect, colour, 3);
    ctx.canvas.blit(screen, label, x + 8, y + 4);
}

// --- Buttons ---

Rect PracticeLoopManager::corner_rect(const std::string& label, int from_bottom) const {
    const int w = font.size(label).width;
    return {screen.width() - w - 2 * kButtonPadding - kButtonRightGap, screen.height() - from_bottom,
            w + 2 * kButtonPadding, kButtonHeight};
}

// Drawing and press detection are one call, so a button exists only in frames that make it.
// pressed_ still holds the state of the frame before, as update() sets it after the stage.
bool PracticeLoopManager::button_at(const Rect& rect, const std::string& label) {
    const Surface& text = this->label(font, label);
    return draw_text_button(ctx.canvas, screen, rect, text, rect.x + kButtonPadding, rect.y + 5, ctx.input,
                            pressed_);
}

bool PracticeLoopManager::corner_button(const std::string& label, int from_bottom) {
    return button_at(corner_rect(label, from_bottom), label);
}
