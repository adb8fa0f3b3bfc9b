#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "learning/QuestionChooser.h"
#include "learning/TermFacts.h"
#include "mapdata/ItemSet.h"
#include "platform/Color.h"
#include "platform/CzechCollator.h"
#include "platform/Rect.h"
#include "screens/PracticeLog.h"
#include "screens/QuizLoopManager.h"
#include "ui/TextCache.h"

class Font;

// The practice screen: the quiz sets with how much of each is learnt, a set's knowledge map (its
// terms coloured by the learner model's chance of a right answer), and rounds of ten questions that
// the model chooses, with the right answer shown after every miss.
//
// It reuses the quiz's map view and its term drawing and hit test (as the term creator does), but
// none of the quiz's modes: its own stages run instead.
class PracticeLoopManager : public QuizLoopManager {
 public:
    enum class Stage {
        Sets,       // the list of sets, with the search field
        Knowledge,  // a set's knowledge map, with "Začít"
        Question,   // a question of a round
        Verdict,    // the answer judged: right for a moment, a miss until "Pokračovat"
        RoundEnd,   // "N z 10" over the knowledge map, with "Další kolo"
    };

    // One quiz set of the list, with what the map says of its terms.
    struct SetEntry {
        std::string name;
        std::string region;
        ItemSet items;
        std::vector<TermFact> facts;  // its distinct terms that the map holds
        int learnt = 0;               // of the facts, those with knowledge of at least LearnerModel::kLearnt
        int practised = 0;            // of the facts, those answered at least once
    };
    // A row of the list: a region heading (set < 0) or a set (index into sets).
    struct Row {
        std::string heading;
        int set = -1;
    };

    // The levels come finest first, as the frame loop holds them. `log` outlives the screen.
    PracticeLoopManager(const ScreenContext& ctx, MapData& high, MapData& medium, MapData& low,
                        PracticeLog& log);

    // One window event: the list's wheel and the search text in the list, the map view otherwise.
    void input(const Event& event);
    // One frame; false when the screen is left (its "zpět" in the list).
    bool update();

    static constexpr int kRoundLength = 10;
    static constexpr std::int64_t kRightPauseMs = 700;
    // The knowledge map's colours: not yet practised, and the ramp from a chance of 0 to 1.
    static constexpr Color kUnpractised{170, 170, 170};
    static Color knowledge_colour(double chance);
    // The colours that tell the candidates of a find-it question with options apart (no red or green,
    // which the verdict uses).
    static constexpr std::array<Color, 6> kOptionColours{Color{30, 110, 230}, Color{245, 130, 40},
                                                         Color{150, 40, 190}, Color{40, 210, 220},
                                                         Color{240, 60, 220}, Color{250, 225, 30}};

    // Window pixels of the list's geometry.
    static constexpr int kListLeft = 40;
    static constexpr int kListTop = 130;
    static constexpr int kRowHeight = 56;
    static constexpr Rect kSearchField{150, 76, 500, 36};

    Stage stage = Stage::Sets;
    std::vector<SetEntry> sets;
    std::vector<Row> rows;  // the list as filtered by the search text
    int first_row = 0;      // the list's scroll: index of the top row shown
    int chosen = -1;        // index into sets of the set of the knowledge map and the round

    // The round.
    std::optional<PracticeQuestion> question;
    int asked = 0;  // questions judged in this round
    int right = 0;  // of them right
    // The verdict of the last answer.
    bool verdict_right = false;
    std::optional<TermRef> pick;  // the term the player's wrong answer named or pressed, if any
    std::string typed;            // a name-it question's typed answer
    std::int64_t verdict_until = 0;

    // Shows the knowledge map of sets[index], the view fitted to its terms.
    void open_set(int index);
    // A new round on the chosen set: the view fitted to its terms, the first question asked.
    void start_round();

    // Rows shown at once at the window's current height.
    int visible_rows() const;
    // Window rectangle of the list row shown at position i (0 = top).
    Rect row_rect(int i) const;
    // Window rectangles of a name-it question's option buttons, in the question's order.
    std::vector<Rect> option_rects() const;

 private:
    // Stages.
    bool sets_stage();
    void knowledge_stage();
    void question_stage();
    void verdict_stage();
    void round_end_stage();

    void rebuild_rows();
    void refresh_counts(SetEntry& entry) const;
    void next_question();
    void judge(bool was_right, std::optional<TermRef> picked);
    // The view fitted to the terms' boxes (High level), on the zoom ladder; only when they are not
    // already in view with a margin, unless `always`.
    void fit_view(const std::vector<TermRef>& terms, bool always);
    std::optional<MapView::Bbox> term_box(const TermRef& term) const;
    // The term of `layer` a press at `pointer` (window pixels) reaches on the High level: the set's
    // terms first, then every term of the layer; none when the press is on none.
    std::optional<TermRef> term_at(const Point& pointer, LayerKey layer) const;
    bool reaches(const TermRef& term, const Point& pointer) const;
    // The term of `layer` named `answer` (compared lower-cased), if the map has one.
    std::optional<TermRef> term_named(const std::string& answer, LayerKey layer) const;
    double difficulty(const TermRef& term) const;

    // Drawing.
    void draw_knowledge_terms();
    void draw_highlight(const TermRef& term, Color colour, double outline_width);
    void draw_knowledge_panel();
    void draw_round_status();
    void draw_prompt();
    // A name written beside the term on the window, in a white box.
    void draw_term_label(const TermRef& term, const std::string& text, Color colour);
    // A standard-look text button with its right edge 20 pixels from the window's right and its top
    // `from_bottom` pixels above the window's bottom; true in the frame in which a fresh press acts.
    bool corner_button(const std::string& label, int from_bottom);
    bool button_at(const Rect& rect, const std::string& label);
    Rect corner_rect(const std::string& label, int from_bottom) const;
    void text_box(const std::string& text, const Font& font, int x, int y, Color fill, Color ink);
    bool fresh_press() const;
    // A text that stays (a label, a button's, an option's name) rendered in black once for the screen's
    // life; the texts that change go through texts_.
    const Surface& label(const Font& font, const std::string& text);

    PracticeLog& log_;
    const Font& small_font_;
    CzechCollator collator_;
    TextCache texts_;
    std::map<std::pair<const Font*, std::string>, Surface> labels_;
    std::string filter_;  // the search text the rows were built for
    std::unique_ptr<QuestionChooser> chooser_;
    // A press acts once, when it starts; held from the menu at the start.
    bool pressed_ = true;
    bool return_latched_ = false;
};
