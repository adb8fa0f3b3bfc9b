// Click-on mode: the asked name at the top, the player presses where the term lies.
#include "geometry/Collision.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/InputState.h"
#include "screens/QuizLoopManager.h"

namespace {

// Surface pixels around the pointer within which a press reaches a term.
constexpr double kReach = 10;
constexpr double kFeedbackPointRadius = 10;
constexpr double kFeedbackWidth = 10;

}  // namespace

void QuizLoopManager::click_on_block() {
    const InputState& in = ctx.input;
    const std::int64_t now = in.ticks;

    // The finest level that holds the term wins, so the feedback shows the shape the press was judged
    // against whenever the High level is within the search.
    if (previous_term && highlight_until > now) {
        if (const MapData* level = finest_level_holding(*previous_term))
            draw_term(draw_surface, *level, *previous_term,
                      {kFeedbackPointRadius, kFeedbackWidth, clicked_color, clicked_color, kFeedbackWidth});
    }

    check_tested_place_and_draw();
    if (tested_place) {
        if (!asked_label_ || asked_label_->label != tested_place->name)
            asked_label_ = font.render_shaded(tested_place->name, kBlack, kWhite);
        const int x = static_cast<int>((draw_surface.width() - asked_label_->width()) / 2.0);
        ctx.canvas.blit(draw_surface, *asked_label_, x, 0);
    }

    // Any fresh press is an answer, wherever it lands: also one on the mode or back button.
    if (in.left && !clicked) {
        clicked = true;
        // With nothing to ask (a set without names) a press has nothing to judge.
        if (tested_place) {
            const bool hit = judge_click(*tested_place, Point{double(in.mouse_x), double(in.mouse_y)});
            highlight_until = now + kVerdictMs;
            previous_term = tested_place;
            tested_place.reset();
            if (!on_screen_buttons(in.mouse_x, in.mouse_y)) log_answer(*previous_term, hit);
            if (hit) {
                clicked_color = kRightColor;
            } else {
                clicked_color = kWrongColor;
                // A missed term comes back once more in the next cycle.
                ItemSet::Names* names = next_tested_terms_pool.find(previous_term->layer);
                if (names)
                    names->push_back(previous_term->name);
                else
                    next_tested_terms_pool.set(previous_term->layer, {previous_term->name});
            }
        }
    }
    if (!in.left) clicked = false;
}

bool QuizLoopManager::judge_click(const TermRef& term, const Point& pointer) {
    // The High level alone decides, whatever level is drawn: the answer does not depend on the zoom.
    // A term it lacks cannot be hit; the press is a miss and the term is asked again next cycle.
    const MapData& high = *map_data[2];
    if (term.layer == LayerKey::Points) {
        const PointRecord* point = high.points.find(term.name);
        if (!point) return false;
        const Point at = scale_point(point->geometry);
        if (circle_point_collision(pointer, kReach, at)) return true;
        const bool on_surface =
            at.x >= 0 && at.x < draw_surface.width() && at.y >= 0 && at.y < draw_surface.height();
        if (!on_surface) {
            // Bring the city the player could not see to the window's centre; the next input event
            // clamps the view as usual.
            position[0] -= at.x - screen.width() / 2.0;
            position[1] -= at.y - screen.height() / 2.0;
        }
        return false;
    }
    const ShapeRecord* shape = high.shapes(term.layer)->find(term.name);
    return shape && shape_within_reach(*shape, term.layer, pointer);
}

bool QuizLoopManager::shape_within_reach(const ShapeRecord& shape, LayerKey layer,
                                         const Point& pointer) const {
    Polygon points;
    for (const ShapePart& part : shape.geometry) {
        // A part whose box lies farther than the reach cannot be reached; most of a many-part term's
        // parts are passed over without transforming their points. (A box with NaN is not skipped.)
        const Bbox box = scale_bbox(part.bbox);
        if (pointer.x < box[0] - kReach || pointer.x > box[2] + kReach || pointer.y < box[1] - kReach ||
            pointer.y > box[3] + kReach)
            continue;
        scale_points(part.points, points);
        const bool reached = layer == LayerKey::Lines ? circle_polyline_collision(pointer, kReach, points)
                                                      : circle_polygon_collision(pointer, kReach, points);
        if (reached) return true;
    }
    return false;
}
