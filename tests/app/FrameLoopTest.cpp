/*
 * Runs FrameLoop against fake screens that write their calls into one shared log, so a test can
 * compare the exact order of calls in a frame. Tests steer the fakes by queueing the results their
 * coming updates return, either on a live screen or on the factory that makes the next one. The
 * fixture starts the loop before each test, and its frame helper empties the log, runs one frame
 * and checks that a single screen is active afterwards.
 */
#include "app/FrameLoop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ui/InputCapture.h"

namespace {

// Every call a screen receives, in order, as "<screen>#<serial>.<call>".
using Log = std::vector<std::string>;

// Escape has a word of its own because tests follow it through the screens; a resize falls under
// "other".
std::string describe(const Event& e) {
    switch (e.type) {
        case Event::Type::Quit: return "quit";
        case Event::Type::KeyDown: return e.key == Key::Escape ? "esc" : "key";
        case Event::Type::MouseWheel: return "wheel";
        default: return "other";
    }
}

struct FakeScreen {
    FakeScreen(Log& log, std::string name) : log(log), name(std::move(name)) {}
    void note(const std::string& what) { log.push_back(name + "." + what); }
    Log& log;
    std::string name;
    bool active = true;
};

// Records the wheel value inside the call text, so one log comparison checks both that the menu
// was updated and what it was given.
struct FakeMenu : FakeScreen {
    using FakeScreen::FakeScreen;
    std::deque<MenuChoice> script;  // results of the coming updates; 0 once it runs out
    MenuChoice update(int wheel) {
        note("update(" + std::to_string(wheel) + ")");
        if (script.empty()) return {};
        MenuChoice c = std::move(script.front());
        script.pop_front();
        return c;
    }
};

struct FakeQuiz : FakeScreen {
    FakeQuiz(Log& log, std::string name, const ItemSet& items) : FakeScreen(log, std::move(name)), items(items) {}
    // A reference, not a copy: the set given to make_quiz has to live as long as the quiz, and a
    // test reading it sees the caller's own object.
    const ItemSet& items;
    bool leave_on_update = false;
    void input(const Event& e) { note("input(" + describe(e) + ")"); }
    void update() {
        note("update");
        // Leaving is signalled through active, since this update returns nothing; the call is
        // already in the log by then.
        if (leave_on_update) active = false;
    }
};

// Logs under a different call name than the creator's input, which lets a test see the order of
// the two for each event.
struct RecordingCapture {
    Log* log;
    void handle_event(const Event& e) { log->push_back("creator.capture(" + describe(e) + ")"); }
};

struct FakeCreator : FakeScreen {
    FakeCreator(Log& log, std::string name) : FakeScreen(log, std::move(name)), input_capture{&log} {}
    RecordingCapture input_capture;
    // The first flag false closes the creator; the second true then leads to the term creator
    // instead of a new menu. An empty script gives the default result, which keeps the creator
    // open.
    std::deque<CreatorResult> script;
    int catalog_reads = 0;
    void input(const Event& e) { note("input(" + describe(e) + ")"); }
    CreatorResult update() {
        note("update");
        if (script.empty()) return {};
        CreatorResult r = script.front();
        script.pop_front();
        return r;
    }
};

struct FakeTermCreator : FakeScreen {
    using FakeScreen::FakeScreen;
    // Each result holds a flag for staying open and the mask of files to reload, which counts when
    // the screen closes.
    std::deque<TermCreatorResult> script;
    void input(const Event& e) { note("input(" + describe(e) + ")"); }
    TermCreatorResult update() {
        note("update");
        if (script.empty()) return {};
        TermCreatorResult r = script.front();
        script.pop_front();
        return r;
    }
};

// The factory FrameLoop is instantiated with: the aliases tell it the screen types and the make
// functions supply them. Menus, quizzes and term creators are numbered from 1, so a log entry such
// as menu2.update(0) proves that a new menu was made.
struct FakeScreens {
    using Menu = FakeMenu;
    using Quiz = FakeQuiz;
    using Creator = FakeCreator;
    using TermCreator = FakeTermCreator;

    Log log;
    int menus = 0, quizzes = 0, term_creators = 0;
    std::vector<std::string> loads;  // "<folder>:<mask>"
    // Scripts handed to the next screen of each kind when it is made.
    std::deque<MenuChoice> next_menu_script;
    // Copied into each quiz made and not reset, unlike the scripts, which go to one screen.
    bool next_quiz_leaves = false;
    std::deque<TermCreatorResult> next_term_script;

    void load_data(std::string_view folder, const ChangeMask& mask, MapData&) {
        std::string m;
        // One digit per flag in mask order: {true, false, false, false, true} becomes 10001.
        for (bool b : mask) m += b ? '1' : '0';
        loads.push_back(std::string(folder) + ":" + m);
    }
    void reload_data(std::string_view folder, const ChangeMask& mask, MapData& out) {
        // Recorded like a first load, so a test that looks at reloads empties loads beforehand.
        load_data(folder, mask, out);
    }
    std::unique_ptr<FakeMenu> make_menu() {
        auto m = std::make_unique<FakeMenu>(log, "menu" + std::to_string(++menus));
        m->script = std::move(next_menu_script);
        // A moved-from deque has unspecified content; clearing it keeps the next menu from
        // inheriting old results.
        next_menu_script.clear();
        return m;
    }
    std::unique_ptr<FakeQuiz> make_quiz(MapData& h, MapData& m, MapData& s, const ItemSet& items) {
        EXPECT_TRUE(&h != &m && &m != &s);
        auto q = std::make_unique<FakeQuiz>(log, "quiz" + std::to_string(++quizzes), items);
        q->leave_on_update = next_quiz_leaves;
        return q;
    }
    std::unique_ptr<FakeCreator> make_creator() { return std::make_unique<FakeCreator>(log, "creator"); }
    std::unique_ptr<FakeTermCreator> make_term_creator(MapData&, MapData&, MapData&) {
        auto t = std::make_unique<FakeTermCreator>(log, "term" + std::to_string(++term_creators));
        t->script = std::move(next_term_script);
        next_term_script.clear();
        return t;
    }
    void reload_catalog(FakeCreator& c) {
        // Counted and logged: the count shows how often the catalog was read, the log shows when
        // in the frame.
        ++c.catalog_reads;
        log.push_back("creator.catalog");
    }
};

Event key(Key k) { return Event::key_down(k); }

class FrameLoopTest : public ::testing::Test {
   protected:
    void SetUp() override { loop.start(); }
    // Runs one frame and returns what the screens were called with in it.
    Log frame(std::vector<Event> events = {}) {
        // Drops what earlier frames logged, so the returned log holds this frame's calls alone.
        screens.log.clear();
        loop.run_frame(events);
        int active = loop.menu_active() + loop.quiz_active() + loop.creator_active() + loop.term_creator_active();
        EXPECT_EQ(active, 1) << "exactly one screen is active after every frame";
        return screens.log;
    }
    // Declared before the loop, so it is built first and destroyed last; the loop's screens hold
    // references to its log.
    FakeScreens screens;
    FrameLoop<FakeScreens> loop{screens};
};

TEST(FrameWheel, OnlyTheFramesLastEventCounts) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        int wheel;
    };
    // The value is that of the last event, not a sum: a notch of 1 followed by -1 gives -1, and
    // any other event after a notch gives 0.
    const Case cases[] = {
        {"no events", {}, 0},
        {"one notch away", {Event::wheel(1)}, 1},
        {"one notch toward", {Event::wheel(-1)}, -1},
        {"wheel then another event", {Event::wheel(1), key(Key::Other)}, 0},
        {"two wheels, last counts", {Event::wheel(1), Event::wheel(-1)}, -1},
        {"other then wheel", {key(Key::Other), Event::wheel(1)}, 1},
        {"wheel then resize", {Event::wheel(-1), Event::resized(800, 600)}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FrameLoop<FakeScreens>::frame_wheel(c.events), c.wheel) << c.what;
}

TEST_F(FrameLoopTest, StartLoadsAllLevelsHighFirstThenShowsTheMenu) {
    EXPECT_EQ(screens.loads,
              (std::vector<std::string>{"High_quality:11111", "Medium_quality:11111", "Low_quality:11111"}));
    EXPECT_TRUE(loop.menu_active());
    ASSERT_TRUE(loop.Creator_M);
    EXPECT_FALSE(loop.Creator_M->active);
    EXPECT_FALSE(loop.Quiz_M);
    EXPECT_FALSE(loop.Term_M);
    EXPECT_TRUE(loop.running);
}

TEST_F(FrameLoopTest, MenuGetsTheWheelOfTheFrame) {
    EXPECT_EQ(frame(), Log{"menu1.update(0)"});
    // Two notches in one frame still reach the menu as 1.
    EXPECT_EQ(frame({Event::wheel(1), Event::wheel(1)}), Log{"menu1.update(1)"});
    EXPECT_EQ(frame({Event::wheel(-1), key(Key::Other)}), Log{"menu1.update(0)"});
}

TEST_F(FrameLoopTest, EscapeEndsTheRunOnlyFromTheMenu) {
    frame({key(Key::Escape)});
    EXPECT_FALSE(loop.running);

    // The frame in which it happens still runs to its end.
    FakeScreens s2;
    // A fresh loop, because Escape has already ended the first one's run.
    FrameLoop<FakeScreens> loop2{s2};
    loop2.start();
    s2.log.clear();
    loop2.Menu_M->script.push_back({1, {}});  // into the set creator
    loop2.run_frame({});
    // Discards the frame that opened the creator, leaving the Escape frame to be compared by
    // itself.
    s2.log.clear();
    loop2.run_frame({key(Key::Escape)});
    EXPECT_TRUE(loop2.running);
    EXPECT_EQ(s2.log, (Log{"creator.capture(esc)", "creator.input(esc)", "creator.update"}));
}

TEST_F(FrameLoopTest, QuitEndsTheRunInAnyScreenAfterTheFrame) {
    // Choice 2 opens a quiz on the set that comes with it; choice 1 opens the set creator.
    loop.Menu_M->script.push_back({2, {}});
    frame();
    ASSERT_TRUE(loop.quiz_active());
    Log log = frame({Event::quit(), key(Key::Other)});
    EXPECT_FALSE(loop.running);
    // The event after the quit is still delivered and the quiz still updated: running is for the
    // caller to test between frames.
    EXPECT_EQ(log, (Log{"quiz1.input(quit)", "quiz1.input(key)", "quiz1.update"}));
}

TEST_F(FrameLoopTest, ChosenSetOpensAQuizUpdatedFromTheNextFrame) {
    ItemSet items;
    // The repeated name has to reach the quiz as it is, so a loop that altered the set on the way
    // would fail the comparison below.
    items.set(LayerKey::Points, {"Praha", "Praha"});
    loop.Menu_M->script.push_back({2, items});
    // No quiz1.update here: the quiz's turn in a frame comes before the menu's, so a quiz opened
    // by the menu waits for the next frame.
    EXPECT_EQ(frame(), Log{"menu1.update(0)"});
    ASSERT_TRUE(loop.quiz_active());
    EXPECT_FALSE(loop.menu_active());
    EXPECT_EQ(loop.Quiz_M->items, items);
    EXPECT_EQ(frame({Event::wheel(1)}), (Log{"quiz1.input(wheel)", "quiz1.update"}));
}

TEST_F(FrameLoopTest, QuizBackMakesANewMenuUpdatedInTheSameFrame) {
    // Set before the frame that makes the quiz, since make_quiz reads the flag at that moment.
    screens.next_quiz_leaves = true;
    loop.Menu_M->script.push_back({2, {}});
    frame();
    // The menu's turn follows the quiz's, so the new menu is updated at once and gets the same
    // wheel event the quiz received as input.
    EXPECT_EQ(frame({Event::wheel(1)}), (Log{"quiz1.input(wheel)", "quiz1.update", "menu2.update(1)"}));
    EXPECT_TRUE(loop.menu_active());
    EXPECT_EQ(screens.menus, 2);
}

TEST_F(FrameLoopTest, NewQuizButtonSwitchesTheSetCreatorOnInTheSameFrame) {
    loop.Menu_M->script.push_back({1, {}});
    // The set creator's turn comes after the menu's, which is why it is updated in the frame that
    // opens it.
    EXPECT_EQ(frame(), (Log{"menu1.update(0)", "creator.update"}));
    EXPECT_TRUE(loop.creator_active());
    EXPECT_FALSE(loop.menu_active());
}

TEST_F(FrameLoopTest, SetCreatorSaveOrDiscardMakesANewMenuNextFrame) {
    loop.Menu_M->script.push_back({1, {}});
    frame();
    loop.Creator_M->script.push_back({false, false});
    // The menu's turn has passed when the creator closes, so menu2 exists after this frame but is
    // first updated in the next.
    EXPECT_EQ(frame(), Log{"creator.update"});
    EXPECT_TRUE(loop.menu_active());
    EXPECT_EQ(screens.menus, 2);
    EXPECT_EQ(frame(), Log{"menu2.update(0)"});
}

TEST_F(FrameLoopTest, SetCreatorKeepsItsStateAcrossVisits) {
    FakeCreator* creator = loop.Creator_M.get();
    loop.Menu_M->script.push_back({1, {}});
    frame();
    loop.Creator_M->script.push_back({false, false});
    frame();
    screens.next_menu_script.push_back({1, {}});
    loop.Menu_M->script.push_back({1, {}});
    frame();
    // The same address after leaving and returning shows that the creator was switched off and on,
    // not made again as menus are.
    EXPECT_EQ(loop.Creator_M.get(), creator);
    EXPECT_TRUE(loop.creator_active());
}

TEST_F(FrameLoopTest, TermCreatorRoundTripReloadsExactlyTheFlaggedFiles) {
    loop.Menu_M->script.push_back({1, {}});
    frame();
    loop.Creator_M->script.push_back({false, true});
    EXPECT_EQ(frame(), Log{"creator.update"});
    ASSERT_TRUE(loop.term_creator_active());
    EXPECT_FALSE(loop.creator_active());

    // Closes the screen with the first and last files flagged, which the loads below show as
    // 10001.
    TermCreatorResult closing{false, {true, false, false, false, true}};
    // The first result keeps the term creator open for a frame, giving the Escape below a frame in
    // which the screen stays; the second closes it.
    loop.Term_M->script.push_back({true, {}});
    loop.Term_M->script.push_back(closing);
    EXPECT_EQ(frame({key(Key::Escape)}), (Log{"term1.input(esc)", "term1.update"}));
    EXPECT_TRUE(loop.running) << "Escape outside the menu does not end the run";

    // Removes the three full loads made by start.
    screens.loads.clear();
    // The term creator's turn precedes the set creator's, so the catalog is read again before the
    // set creator's update in this same frame.
    EXPECT_EQ(frame(), (Log{"term1.update", "creator.catalog", "creator.update"}));
    EXPECT_EQ(screens.loads,
              (std::vector<std::string>{"High_quality:10001", "Medium_quality:10001", "Low_quality:10001"}));
    EXPECT_TRUE(loop.creator_active());
    EXPECT_FALSE(loop.Term_M->active);
    EXPECT_EQ(loop.Creator_M->catalog_reads, 1);
}

TEST_F(FrameLoopTest, TermCreatorClosedWithoutSavesStillReadsTheCatalog) {
    loop.Menu_M->script.push_back({1, {}});
    frame();
    loop.Creator_M->script.push_back({false, true});
    // Queued on the factory because the term creator does not exist yet; the next frame makes it
    // and hands it this script.
    screens.next_term_script.push_back({false, {}});
    frame();
    screens.loads.clear();
    EXPECT_EQ(frame(), (Log{"term1.update", "creator.catalog", "creator.update"}));
    // With no file flagged the loop still calls the reload for every level, passing an all-false
    // mask.
    EXPECT_EQ(screens.loads,
              (std::vector<std::string>{"High_quality:00000", "Medium_quality:00000", "Low_quality:00000"}));
}

TEST_F(FrameLoopTest, EventsReachTheCreatorsCaptureBeforeItsInput) {
    loop.Menu_M->script.push_back({1, {}});
    frame();
    // Capture and input alternate event by event; the captures are not all run first.
    EXPECT_EQ(frame({key(Key::Other), Event::quit()}),
              (Log{"creator.capture(key)", "creator.input(key)", "creator.capture(quit)", "creator.input(quit)",
                   "creator.update"}));
    EXPECT_FALSE(loop.running);
}

TEST(FrameLoopClear, WindowIsClearedAfterEventsAndBeforeUpdates) {
    FakeScreens screens;
    FrameLoop<FakeScreens> loop{screens};
    loop.start();
    screens.log.clear();
    // The callback writes to the same log as the screens, so its place there shows when the loop
    // runs it.
    loop.run_frame({Event::wheel(1)}, [&] { screens.log.push_back("clear"); });
    EXPECT_EQ(screens.log, (Log{"clear", "menu1.update(1)"}));
}

}  // namespace
