// The practice screen in scripted frames: the list of sets, the knowledge map, and rounds with the
// right answer shown after a miss.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QuizTestSupport.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LearningSet.h"
#include "screens/MenuScreen.h"
#include "screens/PracticeLoopManager.h"

namespace fs = std::filesystem;
using namespace quiz_test;

namespace {

using Stage = PracticeLoopManager::Stage;
using Kind = RecordingCanvas::Kind;

// The learning record as the screen sees it: a model in memory and the answers it was told of.
class MemoryLog : public PracticeLog {
 public:
    // One answer as the screen reported it through practised(); options is the number of choices
    // offered with the question.
    struct Answer {
        TermRef term;
        bool right;
        int options;
    };
    // Feeds the model but leaves the answers list alone, so a test that counts answers sees only
    // those sent through practised().
    void answered(const TermRef& term, bool right, std::int64_t) override {
        model_.answered(term, right, clock, 0, 0);
    }
    void frame_done(std::int64_t) override {}
    void screen_left(std::int64_t) override { ++left; }
    const LearnerModel& model() const override { return model_; }
    // The clock stands still unless a test moves it, so chances computed from it don't drift while
    // frames run.
    std::int64_t now() const override { return clock; }
    // Uses the log's own clock and ignores the time passed in, which keeps the model consistent
    // with now().
    void practised(const TermRef& term, bool right, std::int64_t, int options, double difficulty) override {
        model_.answered(term, right, clock, options, difficulty);
        answers.push_back({term, right, options});
    }

    // Public so that a test can give the learner a history before the screen is built.
    LearnerModel model_;
    std::int64_t clock = 1'700'000'000;
    std::vector<Answer> answers;
    int left = 0;
};

// Everything the practice screen needs, with one small world filled in alike at all three levels
// of detail. The constructor sets root before ctx is made from it, so ctx has the right folder
// from the start.
struct PracticeRig {
    PracticeRig() : root(fresh_test_dir("gg_practice_")) {
        fs::create_directories(root / "maps" / "learning_sets");
        for (MapData* level : {&low, &medium, &high}) fill_world(*level);
    }
    ~PracticeRig() { fs::remove_all(root); }

    void add_set(const std::string& name, const std::string& region, ItemSet items) {
        write_learning_set(root / "maps" / "learning_sets" / (name + ".json"),
                           LearningSet{region, std::move(items)});
    }
    // Made on first use. The tests write their sets and any earlier answers before that, so the
    // screen finds them whenever it reads them.
    PracticeLoopManager& practice() {
        if (!practice_) practice_ = std::make_unique<PracticeLoopManager>(ctx, high, medium, low, log);
        return *practice_;
    }
    // Moves time on by 16 ms and empties the canvas first, so the drawing checks see the latest
    // frame only. Returns false once the screen wants to close.
    bool frame() {
        input.ticks = ticks += 16;
        canvas.clear();
        return practice().update();
    }
    // The event carries the same pointer state as the polled input, so the screen gets one
    // consistent picture from both.
    void send(Event event) {
        event.pointer = {input.mouse_x, input.mouse_y, input.left, false, input.right};
        practice().input(event);
    }
    // Sends one key event per character, not per byte, so a letter such as "Ř" arrives whole.
    void type(const std::string& text) {
        for (const std::string& c : characters(text)) send(Event::key_down(Key::Other, c));
    }
    // A press held for one frame and released in the next; what the first frame returned.
    bool click(int x, int y) {
        input.mouse_x = x;
        input.mouse_y = y;
        input.left = true;
        const bool kept = frame();
        // Without a frame that sees the button up, the next click would look like the same press
        // still held.
        input.left = false;
        frame();
        return kept;
    }
    // Aims at the middle, away from the edges where neighbouring rectangles meet.
    void click_rect(const Rect& r) { click(r.x + r.w / 2, r.y + r.h / 2); }
    // A press on the text drawn in the last frame (a button's label); what the press's frame returned.
    bool click_text(const std::string& text) {
        // Takes the last blit of the text, the one drawn on top if it appears more than once. The
        // position comes from the latest frame, so a frame must have been drawn since the screen
        // changed.
        const auto blits = canvas.blits_of_text(text);
        EXPECT_FALSE(blits.empty()) << text;
        // The expectation above has already failed the test; returning here avoids calling back()
        // on an empty list.
        if (blits.empty()) return true;
        return click(blits.back().rect.x + blits.back().rect.w / 2,
                     blits.back().rect.y + blits.back().rect.h / 2);
    }
    // Gives both the key event and the held state, then a frame with the key up so that a later
    // Return is a new press. Two frames, 32 ms, have passed when it returns.
    void press_return() {
        send(Event::key_down(Key::Return));
        input.return_held = true;
        frame();
        input.return_held = false;
        frame();
    }
    // The row of the list that shows `name` (its position among the rows shown).
    int row_of(const std::string& name) {
        // Counts from first_row, because row_rect takes a position on the screen and not an index
        // into rows. With first_row 2, the entry rows[5] is row 3. Returns -1 if the name is
        // missing or scrolled off above.
        auto& p = practice();
        for (int i = 0; i + p.first_row < static_cast<int>(p.rows.size()); ++i) {
            // A negative set marks a region heading, which must not be used as an index into sets.
            const auto& row = p.rows[p.first_row + i];
            if (row.set >= 0 && p.sets[row.set].name == name) return i;
        }
        return -1;
    }
    // Goes from the list to the knowledge map of one set. A failed ASSERT leaves only this helper,
    // and the calling test runs on.
    void open(const std::string& name) {
        frame();  // the list is laid out
        const int row = row_of(name);
        ASSERT_GE(row, 0) << name;
        click_rect(practice().row_rect(row));
        ASSERT_EQ(practice().stage, Stage::Knowledge);
    }
    // A window pixel inside the term as the view shows it now.
    Point inside(const TermRef& term) {
        // The result holds for the current scale and position only, so ask again after the view
        // has moved. The term must exist in the high level, since the lookups are dereferenced
        // unchecked.
        auto& p = practice();
        if (term.layer == LayerKey::Points) return p.scale_point(high.points.find(term.name)->geometry);
        const ShapePart& part = high.shapes(term.layer)->find(term.name)->geometry[0];
        // The middle of a line's box may lie off the line, so its first point is used.
        if (term.layer == LayerKey::Lines) return p.scale_point(part.points[0]);
        // The middle of the first part's bounding box, which suits the simple shapes of the test
        // world but could miss a hollow or curved one.
        return p.scale_point((part.bbox[0] + part.bbox[2]) / 2, (part.bbox[1] + part.bbox[3]) / 2);
    }
    void press_on(const TermRef& term) {
        const Point at = inside(term);
        click(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    // The question the screen shows, replaced by one the test chooses.
    void ask(PracticeQuestion q) {
        // Skips the screen's own choice of question, so a test knows the term and the options. A
        // Name question without options is answered by typing, so text input has to be switched on
        // here too. A set should already be open.
        auto& p = practice();
        p.question = std::move(q);
        p.stage = Stage::Question;
        if (p.question->kind == PracticeQuestion::Kind::Name && p.question->options.empty())
            p.input_capture.activate();
    }
    bool drew_text(const std::string& text) const { return !canvas.blits_of_text(text).empty(); }
    // Whether the frame filled some area in `colour` on the map surface.
    bool filled(Color colour) {
        // Areas are drawn as polygons and cities as discs, so both are searched; a colour used
        // only for a line isn't found.
        for (const auto& call : canvas.calls_of(Kind::FillPolygon))
            if (call.color == colour) return true;
        for (const auto& call : canvas.calls_of(Kind::Disc))
            if (call.color == colour) return true;
        return false;
    }

    fs::path root;
    Surface screen{1920, 1080, Surface::Kind::Opaque};
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random{3};
    ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{root}};
    MapData low, medium, high;
    MemoryLog log;
    std::uint32_t ticks = 0;
    // Declared last so that it goes first, before the map data, the log and the context it was
    // given.
    std::unique_ptr<PracticeLoopManager> practice_;
};

class PracticeScreenTest : public SdlTestSuite {
 protected:
    void SetUp() override { rig.input.mouse_y = 1000; }
    PracticeRig rig;
};

const TermRef kPolsko{LayerKey::Polygons, "Polsko"};
const TermRef kRecko{LayerKey::Polygons, "Řecko"};
const TermRef kPraha{LayerKey::Points, "Praha"};
const TermRef kBrno{LayerKey::Points, "Brno"};

ItemSet states() { return ItemSet{{LayerKey::Polygons, {"Polsko", "Řecko"}}}; }
ItemSet cities() { return ItemSet{{LayerKey::Points, {"Praha", "Brno"}}}; }

TEST_F(PracticeScreenTest, ListsSetsGroupedByRegionInCzechOrder) {
    // Czech order: C < Č < H < Ch (after H), and the sets within a region likewise.
    rig.add_set("Žatec", "Čechy", cities());
    rig.add_set("Cheb", "Čechy", cities());
    rig.add_set("Cvikov", "Čechy", cities());
    rig.add_set("a", "Chřiby", cities());
    rig.add_set("b", "Hory", cities());
    rig.add_set("d", "Cesty", cities());
    rig.frame();
    std::vector<std::string> shown;
    for (const auto& row : rig.practice().rows)
        shown.push_back(row.set < 0 ? "# " + row.heading : rig.practice().sets[row.set].name);
    // Plain byte order would put "Cheb" before "Cvikov", "Chřiby" before "Hory" and "Čechy" after
    // both. "Ch" counts as a letter of its own after H.
    EXPECT_EQ(shown, (std::vector<std::string>{"# Cesty", "d", "# Čechy", "Cvikov", "Cheb", "Žatec", "# Hory",
                                               "b", "# Chřiby", "a"}));
}

// Two rows are left each time: the matching set and its heading. Cheb goes although it shares the
// region of Žatec, and a region without a match loses its heading.
TEST_F(PracticeScreenTest, SearchKeepsMatchingSetsUnderTheirHeadings) {
    rig.add_set("Žatec", "Čechy", cities());
    rig.add_set("Cheb", "Čechy", cities());
    rig.add_set("Rhodos", "Řecko", states());
    rig.frame();
    // Typed in capitals to show that case is ignored, also for letters with diacritics.
    rig.type("ŽAT");
    rig.frame();
    ASSERT_EQ(rig.practice().rows.size(), 2u);
    EXPECT_EQ(rig.practice().rows[0].heading, "Čechy");
    EXPECT_EQ(rig.practice().sets[rig.practice().rows[1].set].name, "Žatec");
    EXPECT_TRUE(rig.drew_text("ŽAT")) << "the search text is shown as typed";
    // The region matches too.
    rig.send(Event::key_down(Key::Backspace));
    // Three presses clear "ŽAT" although it takes four bytes in UTF-8, so Backspace has to remove
    // whole characters.
    rig.send(Event::key_down(Key::Backspace));
    rig.send(Event::key_down(Key::Backspace));
    rig.type("řec");
    rig.frame();
    ASSERT_EQ(rig.practice().rows.size(), 2u);
    EXPECT_EQ(rig.practice().sets[rig.practice().rows[1].set].name, "Rhodos");
}

// Thirty sets in one region make 31 rows with the heading, more than fit in the window.
TEST_F(PracticeScreenTest, WheelMovesTheListOneEntryPerNotchWithinItsEnds) {
    for (int i = 0; i < 30; ++i) rig.add_set("sada " + std::to_string(100 + i), "Evropa", cities());
    rig.frame();
    auto& p = rig.practice();
    const int rows = static_cast<int>(p.rows.size());
    ASSERT_GT(rows, p.visible_rows());
    rig.send(Event::wheel(-1));
    rig.send(Event::wheel(-1));
    EXPECT_EQ(p.first_row, 2) << "toward the player: later entries";
    rig.send(Event::wheel(1));
    EXPECT_EQ(p.first_row, 1);
    rig.send(Event::wheel(1));
    rig.send(Event::wheel(1));
    EXPECT_EQ(p.first_row, 0) << "not above the first entry";
    // A hundred notches are more than there are rows, so the list must stop by itself with its
    // last row at the bottom.
    for (int i = 0; i < 100; ++i) rig.send(Event::wheel(-1));
    EXPECT_EQ(p.first_row, rows - p.visible_rows()) << "the last entry ends the list";
    rig.frame();
    EXPECT_TRUE(rig.drew_text("sada 129"));
    EXPECT_FALSE(rig.drew_text("sada 100"));
}

TEST_F(PracticeScreenTest, EachSetShowsHowMuchOfItIsLearnt) {
    // Praha appears twice and Nikde isn't on the map, so four names come down to two facts.
    rig.add_set("Města", "Česko", ItemSet{{LayerKey::Points, {"Praha", "Brno", "Praha", "Nikde"}}});
    // Thirty right answers an hour apart bring Praha over the learnt limit, while one wrong answer
    // leaves Brno below it.
    for (int i = 0; i < 30; ++i)
        rig.log.model_.answered(kPraha, true, rig.log.clock - 100'000 + i * 3600, 0, 0);
    rig.log.model_.answered(kBrno, false, rig.log.clock - 50'000, 0, 0);
    // Checks the prepared history itself, so that a change in the model fails here and not as a
    // wrong count on the screen.
    ASSERT_GE(rig.log.model_.knowledge(kPraha, 0), LearnerModel::kLearnt);
    ASSERT_LT(rig.log.model_.knowledge(kBrno, 0), LearnerModel::kLearnt);
    rig.frame();
    const auto& set = rig.practice().sets.at(0);
    EXPECT_EQ(set.facts.size(), 2u) << "distinct terms the map holds";
    EXPECT_EQ(set.learnt, 1);
    EXPECT_EQ(set.practised, 2);
    EXPECT_TRUE(rig.drew_text("naučeno 1 z 2"));
}

// Praha has one right answer, enough to count as practised but not as learnt, and Brno has none,
// so the map must show two different colourings.
TEST_F(PracticeScreenTest, KnowledgeMapColoursEachTermByItsChance) {
    rig.add_set("Města", "Česko", cities());
    rig.log.model_.answered(kPraha, true, rig.log.clock - 10'000, 0, 0);
    rig.open("Města");
    rig.frame();
    const auto& set = rig.practice().sets.at(0);
    // The chance depends on the term's difficulty, so the expected colour is computed with the
    // value the screen holds; another difficulty could give another shade.
    double praha_difficulty = 0;
    for (const auto& fact : set.facts)
        if (fact.term == kPraha) praha_difficulty = fact.difficulty;
    const Color praha =
        PracticeLoopManager::knowledge_colour(rig.log.model().knowledge(kPraha, praha_difficulty));
    EXPECT_TRUE(rig.filled(praha)) << "practised: by its chance";
    EXPECT_TRUE(rig.filled(PracticeLoopManager::kUnpractised)) << "Brno was never asked";
    EXPECT_TRUE(rig.drew_text("naučeno 0 z 2, procvičeno 1"));
    EXPECT_TRUE(rig.drew_text("Začít"));
    // The view shows the set's terms, not the whole world.
    EXPECT_GT(rig.practice().scale, 7);
    for (const TermRef& t : {kPraha, kBrno}) {
        const Point at = rig.inside(t);
        EXPECT_TRUE(at.x > 0 && at.x < 1920 && at.y > 0 && at.y < 1080) << t.name;
    }
}

TEST(PracticeColours, RampRunsFromRedThroughYellowToGreen) {
    const Color low = PracticeLoopManager::knowledge_colour(0);
    const Color mid = PracticeLoopManager::knowledge_colour(2.0 / 3);
    const Color high = PracticeLoopManager::knowledge_colour(1);
    EXPECT_GT(low.r, 2 * low.g) << "red";
    EXPECT_GT(mid.r, 200);
    EXPECT_GT(mid.g, 200) << "yellow";
    EXPECT_GT(high.g, 2 * high.r) << "green";
    EXPECT_EQ(PracticeLoopManager::knowledge_colour(-1), low) << "out of range is clamped";
    // NaN needs its own care: comparisons with it are false, so an ordinary clamp would let it
    // through.
    EXPECT_EQ(PracticeLoopManager::knowledge_colour(std::nan("")), low);
}

// Covers a miss from the press to the next question: what is logged, what is drawn, and that the
// screen doesn't go on by itself.
TEST_F(PracticeScreenTest, AMissedFindShowsBothTermsNamedAndWaits) {
    rig.add_set("Státy", "Evropa", states());
    rig.open("Státy");
    // With no options, a press on any term of the set is taken as the answer.
    rig.ask({PracticeQuestion::Kind::Find, kPolsko, {}});
    rig.frame();
    EXPECT_TRUE(rig.drew_text("Kde je: Polsko"));
    rig.press_on(kRecko);
    auto& p = rig.practice();
    ASSERT_EQ(p.stage, Stage::Verdict);
    EXPECT_FALSE(p.verdict_right);
    ASSERT_TRUE(p.pick);
    EXPECT_EQ(*p.pick, kRecko);
    ASSERT_EQ(rig.log.answers.size(), 1u);
    // The answer is logged against the term that was asked, not the one pressed by mistake.
    EXPECT_EQ(rig.log.answers[0].term, kPolsko);
    EXPECT_FALSE(rig.log.answers[0].right);
    // It waits, however long, showing the right term in green and the pick in red, both named.
    for (int i = 0; i < 200; ++i) rig.frame();
    // The 200 frames make 3200 ms, far longer than the pause after which a right answer moves on.
    EXPECT_EQ(p.stage, Stage::Verdict);
    EXPECT_TRUE(rig.filled(QuizLoopManager::kRightColor));
    EXPECT_TRUE(rig.filled(QuizLoopManager::kWrongColor));
    EXPECT_TRUE(rig.drew_text("Polsko"));
    EXPECT_TRUE(rig.drew_text("to je Řecko"));
    for (const TermRef& t : {kPolsko, kRecko}) {
        const Point at = rig.inside(t);
        EXPECT_TRUE(at.x > 0 && at.x < 1920 && at.y > 0 && at.y < 1080) << t.name << " in view";
    }
    // Return goes on to the next question.
    rig.press_return();
    EXPECT_EQ(p.stage, Stage::Question);
    EXPECT_EQ(p.asked, 1);
}

// A miss has to move the view, because neither the asked term nor the mistaken one may stay out of
// sight.
TEST_F(PracticeScreenTest, AMissOffTheMapBringsBothIntoView) {
    rig.add_set("Města", "Česko", ItemSet{{LayerKey::Points, {"Praha", "Daleko"}}});
    rig.open("Města");
    rig.ask({PracticeQuestion::Kind::Name, {LayerKey::Points, "Daleko"}, {}});
    // Zoomed in on Praha, far from Daleko.
    auto& p = rig.practice();
    // 1.4 to the 8th is about 14.8, so the scale is about 103. The position is computed from the
    // scale, so the scale must be set first.
    p.scale = 7 * std::pow(1.4, 8);
    p.position = {960 - 10 * p.scale, 540 + 50 * p.scale};
    rig.type("Praha");
    rig.press_return();
    ASSERT_EQ(p.stage, Stage::Verdict);
    // Text that names another known term becomes the pick, just as if that term had been pressed,
    // so it can be drawn and named too.
    EXPECT_EQ(p.pick, kPraha) << "the typed name names another term";
    rig.frame();
    EXPECT_TRUE(rig.drew_text("to je Praha"));
    for (const TermRef& t : {kPraha, TermRef{LayerKey::Points, "Daleko"}}) {
        const Point at = rig.inside(t);
        EXPECT_TRUE(at.x > 0 && at.x < 1920 && at.y > 0 && at.y < 1080) << t.name << " in view";
    }
}

// Unlike a miss, a right answer needs no key: the screen goes on when enough ticks have passed.
TEST_F(PracticeScreenTest, ARightAnswerGoesOnByItself) {
    rig.add_set("Města", "Česko", cities());
    rig.open("Města");
    rig.ask({PracticeQuestion::Kind::Name, kPraha, {}});
    rig.type("PRAHA");
    rig.press_return();
    auto& p = rig.practice();
    ASSERT_EQ(p.stage, Stage::Verdict);
    EXPECT_TRUE(p.verdict_right) << "judged lower-cased";
    EXPECT_TRUE(rig.filled(QuizLoopManager::kRightColor));
    // The two frames of press_return took only 32 ms, so the verdict was still up; adding the
    // whole pause makes the next frame pass its end.
    rig.ticks += PracticeLoopManager::kRightPauseMs;
    rig.frame();
    EXPECT_EQ(p.stage, Stage::Question);
    EXPECT_EQ(p.right, 1);
}

// The rectangles come in the order of the options, so rects[0] is Brno, the wrong one.
TEST_F(PracticeScreenTest, NameButtonsAnswerAChoice) {
    rig.add_set("Města", "Česko", cities());
    rig.open("Města");
    rig.ask({PracticeQuestion::Kind::Name, kPraha, {kBrno, kPraha}});
    rig.frame();
    EXPECT_TRUE(rig.filled(Color{255, 200, 0})) << "the asked term highlighted";
    const auto rects = rig.practice().option_rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_TRUE(rig.drew_text("Brno"));
    rig.click_rect(rects[0]);
    auto& p = rig.practice();
    ASSERT_EQ(p.stage, Stage::Verdict);
    EXPECT_FALSE(p.verdict_right);
    EXPECT_EQ(p.pick, kBrno);
    // The number of choices goes into the record with the answer, and the model is given it too.
    EXPECT_EQ(rig.log.answers.back().options, 2);
    rig.frame();
    EXPECT_TRUE(rig.drew_text("to je Brno"));
}

TEST_F(PracticeScreenTest, FindWithCandidatesTakesOnlyPressesOnThem) {
    rig.add_set("Státy", "Evropa", states());
    rig.open("Státy");
    rig.ask({PracticeQuestion::Kind::Find, kRecko, {kPolsko, kRecko}});
    rig.frame();
    EXPECT_TRUE(rig.filled(PracticeLoopManager::kOptionColours[0]));
    EXPECT_TRUE(rig.filled(PracticeLoopManager::kOptionColours[1]));
    // Praha is on the map but isn't offered, so the press neither answers the question nor reaches
    // the log.
    rig.press_on(kPraha);  // on neither candidate
    EXPECT_EQ(rig.practice().stage, Stage::Question);
    EXPECT_TRUE(rig.log.answers.empty());
    rig.press_on(kRecko);
    EXPECT_EQ(rig.practice().stage, Stage::Verdict);
    EXPECT_TRUE(rig.practice().verdict_right);
    EXPECT_EQ(rig.log.answers.back().options, 2);
}

// Answers wrongly when n is 0, 3, 6 or 9, which makes four misses and six right answers: "6 z 10".
// The set has only two terms, so terms repeat within the round.
TEST_F(PracticeScreenTest, ARoundAsksTenThenShowsTheScoreAndTheUpdatedMap) {
    rig.add_set("Města", "Česko", cities());
    rig.add_set("Státy", "Evropa", states());
    rig.open("Státy");
    rig.frame();
    rig.click_text("Začít");
    auto& p = rig.practice();
    for (int n = 0; n < 10; ++n) {
        ASSERT_EQ(p.stage, Stage::Question) << n;
        ASSERT_TRUE(p.question);
        // A copy, because the screen replaces its question while the loop still compares against
        // the old one.
        const PracticeQuestion q = *p.question;
        EXPECT_TRUE(q.term == kPolsko || q.term == kRecko) << "a term of the set";
        // Each kind of question gets its own way of answering below, since the screen chooses the
        // kind.
        const bool answer_right = n % 3 != 0;
        if (q.kind == PracticeQuestion::Kind::Find) {
            // The set has two terms, so the wrong answer is simply the other one.
            rig.press_on(answer_right ? q.term : (q.term == kPolsko ? kRecko : kPolsko));
        } else if (!q.options.empty()) {
            const auto rects = p.option_rects();
            // Finds the asked term when the answer should be right, otherwise the first option
            // that differs from it. The break keeps it to one press per question.
            for (std::size_t i = 0; i < q.options.size(); ++i)
                if ((q.options[i] == q.term) == answer_right) {
                    rig.click_rect(rects[i]);
                    break;
                }
        } else {
            // "nevím" is the name of no term in the set, so it is a plain miss.
            rig.type(answer_right ? q.term.name : "nevím");
            rig.press_return();
        }
        ASSERT_EQ(p.stage, Stage::Verdict) << n;
        EXPECT_EQ(p.verdict_right, answer_right) << n;
        if (answer_right) {
            // Has to cover the pause after a right answer; if kRightPauseMs is made longer, this
            // step must grow with it, or the loop finds the verdict still showing.
            rig.ticks += 700;
            rig.frame();
        } else {
            rig.press_return();
        }
    }
    // The tenth answer leads to the score instead of an eleventh question.
    EXPECT_EQ(p.stage, Stage::RoundEnd);
    EXPECT_EQ(rig.log.answers.size(), 10u);
    rig.frame();
    EXPECT_TRUE(rig.drew_text("6 z 10"));
    EXPECT_TRUE(rig.drew_text("Další kolo"));
    // Nobody had practised these terms before the round, so a count of 2 means the set's figures
    // were worked out again from the new answers.
    EXPECT_EQ(p.sets[p.chosen].practised, 2) << "the counts follow the round";
    EXPECT_FALSE(rig.filled(PracticeLoopManager::kUnpractised));
}

// The same label does two things: on the knowledge map it goes back to the list, and on the list
// it closes the screen. The release frame inside click draws the list, so its button can be
// pressed straight away.
TEST_F(PracticeScreenTest, BackLeavesTheListAndTheKnowledgeMapReturnsToIt) {
    rig.add_set("Státy", "Evropa", states());
    rig.open("Státy");
    rig.frame();
    EXPECT_TRUE(rig.click_text("zpět"));
    EXPECT_EQ(rig.practice().stage, Stage::Sets);
    EXPECT_EQ(rig.log.left, 0);
    // A fresh press on the list's "zpět" ends the screen.
    EXPECT_FALSE(rig.click_text("zpět"));
    // It stays at 1 even though click runs one more frame after the one that returned false.
    EXPECT_EQ(rig.log.left, 1) << "the record is told the screen was left";
}

class MenuScreenTest : public SdlTestSuite {};

// The button shares the press with whatever screen came before, so it reacts only once it has seen
// the mouse button up. The first update, with the button already down, must give nothing.
TEST_F(MenuScreenTest, PracticeButtonOpensPracticeOnlyForAFreshPress) {
    PracticeRig rig;
    rig.add_set("Státy", "Evropa", states());
    MenuScreen menu(rig.ctx);
    const Rect r = menu.practice_rect;
    EXPECT_GE(r.x, menu.items_width + 30) << "right of the list and its scroll track";
    rig.input.mouse_x = r.x + 10;
    rig.input.mouse_y = r.y + 10;
    rig.input.left = true;  // held from the screen before
    EXPECT_EQ(menu.update(0).code, MenuChoice::kNothing);
    rig.input.left = false;
    // Cleared so that the label is counted in one frame, not in two.
    rig.canvas.clear();
    EXPECT_EQ(menu.update(0).code, MenuChoice::kNothing);
    EXPECT_EQ(rig.canvas.blits_of_text("Procvičování").size(), 1u);
    rig.input.left = true;
    EXPECT_EQ(menu.update(0).code, MenuChoice::kPractice);
    EXPECT_FALSE(menu.active);
}

// The entries keep the older behaviour: a press already held in the first frame chooses the set,
// unlike the practice button.
TEST_F(MenuScreenTest, EntriesStillChooseTheirSets) {
    PracticeRig rig;
    rig.add_set("Státy", "Evropa", states());
    MenuScreen menu(rig.ctx);
    rig.input.mouse_x = 250;
    rig.input.mouse_y = 35;
    rig.input.left = true;
    const MenuChoice choice = menu.update(0);
    EXPECT_EQ(choice.code, MenuChoice::kQuizSet);
    EXPECT_EQ(choice.items.names(LayerKey::Polygons), states().names(LayerKey::Polygons));
}

}  // namespace
