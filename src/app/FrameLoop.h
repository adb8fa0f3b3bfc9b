#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "app/ScreenResults.h"
#include "mapdata/MapData.h"
#include "platform/Event.h"

// The game's frame loop: hands events to the active screens, updates them in a fixed order and
// switches between them on what their updates return.
//
// The screens share no base class; `Screens` supplies their types and how to make them, so the game
// plugs in the real screens and the tests plug in recording ones without the loop changing:
//
//   struct Screens {
//       using Menu = ...; using Quiz = ...; using Creator = ...; using TermCreator = ...;
//       void load_data(std::string_view level_folder, const ChangeMask&, MapData& out);    // at start
//       void reload_data(std::string_view level_folder, const ChangeMask&, MapData& out);  // later
//       std::unique_ptr<Menu> make_menu();
//       std::unique_ptr<Quiz> make_quiz(MapData& high, MapData& medium, MapData& low, const ItemSet&);
//       std::unique_ptr<Creator> make_creator();
//       std::unique_ptr<TermCreator> make_term_creator(MapData& high, MapData& medium, MapData& low);
//       void reload_catalog(Creator&);  // the set creator's `objects` read anew from the catalogue
//   };
//
// A `Screens` may also have a practice screen (`using Practice = ...;` and
// `std::unique_ptr<Practice> make_practice(MapData& high, MapData& medium, MapData& low);`), opened by
// the menu's MenuChoice::kPractice; it has input(Event) and update() -> bool (false: back to a new menu).
// Without it the menu's practice choice does nothing.
//
// Each screen has a public `bool active`; Menu::update(int wheel) -> MenuChoice; Quiz::input(Event),
// Quiz::update(); Creator::input_capture.handle_event(Event), Creator::input(Event),
// Creator::update() -> CreatorResult; TermCreator::input(Event), TermCreator::update() -> TermCreatorResult.
// Drawing, presenting and pacing are the caller's (run_frame covers the steps up to the updates).
namespace frame_loop_detail {
// Stands for the practice screen of a `Screens` that has none; never made.
struct NoPractice {
    bool active = false;
    void input(const Event&) {}
    bool update() { return true; }
};
template <class S, class = void>
struct PracticeOf {
    using type = NoPractice;
    static constexpr bool present = false;
};
template <class S>
struct PracticeOf<S, std::void_t<typename S::Practice>> {
    using type = typename S::Practice;
    static constexpr bool present = true;
};
}  // namespace frame_loop_detail

template <class Screens>
class FrameLoop {
 public:
    using Menu = typename Screens::Menu;
    using Quiz = typename Screens::Quiz;
    using Creator = typename Screens::Creator;
    using TermCreator = typename Screens::TermCreator;
    using Practice = typename frame_loop_detail::PracticeOf<Screens>::type;
    static constexpr bool kHasPractice = frame_loop_detail::PracticeOf<Screens>::present;

    explicit FrameLoop(Screens& screens) : screens_(screens) {}

    // Loads the three detail levels, then makes the menu (active) and the set creator (inactive).
    // A load failure propagates: there is no game without its map.
    void start() {
        screens_.load_data("High_quality", kAllFiles, map_data_h);
        screens_.load_data("Medium_quality", kAllFiles, map_data_m);
        screens_.load_data("Low_quality", kAllFiles, map_data_s);
        Quiz_M.reset();
        Menu_M = screens_.make_menu();
        Creator_M = screens_.make_creator();
        Creator_M->active = false;
        Term_M.reset();
        Practice_M.reset();
        running = true;
    }

    // One frame's events and updates. The caller clears the window to white before the updates
    // (see `clear`), and presents and paces afterwards.
    template <class Clear>
    void run_frame(const std::vector<Event>& events, Clear&& clear) {
        for (const Event& event : events) hand_out(event);
        int wheel = frame_wheel(events);
        clear();
        update_quiz();
        update_practice();
        update_menu(wheel);
        update_term_creator();
        update_creator();
    }
    void run_frame(const std::vector<Event>& events) {
        run_frame(events, [] {});
    }

    // Only the frame's last event decides the menu's wheel input, and only when it is a wheel event.
    static int frame_wheel(const std::vector<Event>& events) {
        if (events.empty() || events.back().type != Event::Type::MouseWheel) return 0;
        return events.back().wheel_y;
    }

    bool menu_active() const { return Menu_M && Menu_M->active; }
    bool quiz_active() const { return Quiz_M && Quiz_M->active; }
    bool creator_active() const { return Creator_M && Creator_M->active; }
    bool term_creator_active() const { return Term_M && Term_M->active; }
    bool practice_active() const { return Practice_M && Practice_M->active; }

    MapData map_data_h, map_data_m, map_data_s;
    std::unique_ptr<Menu> Menu_M;
    std::unique_ptr<Creator> Creator_M;
    std::unique_ptr<Quiz> Quiz_M;
    std::unique_ptr<TermCreator> Term_M;
    std::unique_ptr<Practice> Practice_M;
    bool running = false;

 private:
    void hand_out(const Event& event) {
        // Every event goes through every step; handing it out never switches screens.
        if (event.type == Event::Type::Quit) running = false;
        if (event.type == Event::Type::KeyDown && event.key == Key::Escape && menu_active()) running = false;
        if (creator_active()) {
            Creator_M->input_capture.handle_event(event);
            Creator_M->input(event);
        }
        if (quiz_active()) Quiz_M->input(event);
        if (term_creator_active()) Term_M->input(event);
        if (practice_active()) Practice_M->input(event);
    }

    void update_quiz() {
        if (!quiz_active()) return;
        Quiz_M->update();
        if (!Quiz_M->active) Menu_M = screens_.make_menu();
    }

    // Like the quiz: its back button makes a new menu, which is updated in the same frame.
    void update_practice() {
        if (!practice_active()) return;
        if (Practice_M->update()) return;
        Practice_M->active = false;
        Menu_M = screens_.make_menu();
    }

    void update_menu(int wheel) {
        if (!menu_active()) return;
        MenuChoice choice = Menu_M->update(wheel);
        if (choice.code == MenuChoice::kNewQuiz) {
            Creator_M->active = true;
            Menu_M->active = false;
        } else if (choice.code == MenuChoice::kPractice) {
            Menu_M->active = false;
            if constexpr (kHasPractice) {
                Practice_M = screens_.make_practice(map_data_h, map_data_m, map_data_s);
            } else {
                Menu_M = screens_.make_menu();  // nothing to open: the menu stays
            }
        } else if (choice.code == MenuChoice::kQuizSet) {
            // The quiz reads its items by reference, so the loop keeps them for as long as it holds it.
            auto items = std::make_shared<const ItemSet>(std::move(choice.items));
            Quiz_M = screens_.make_quiz(map_data_h, map_data_m, map_data_s, *items);
            quiz_items_ = std::move(items);
            Menu_M->active = false;
        }
    }

    void update_term_creator() {
        if (!term_creator_active()) return;
        TermCreatorResult result = Term_M->update();
        if (result.keep_going) return;
        Creator_M->active = true;
        screens_.reload_catalog(*Creator_M);
        Term_M->active = false;
        screens_.reload_data("High_quality", result.changes, map_data_h);
        screens_.reload_data("Medium_quality", result.changes, map_data_m);
        screens_.reload_data("Low_quality", result.changes, map_data_s);
    }

    void update_creator() {
        if (!creator_active()) return;
        CreatorResult result = Creator_M->update();
        if (result.keep_going) return;
        Creator_M->active = false;
        if (result.open_term_creator)
            Term_M = screens_.make_term_creator(map_data_h, map_data_m, map_data_s);
        else
            Menu_M = screens_.make_menu();
    }

    Screens& screens_;
    std::shared_ptr<const ItemSet> quiz_items_;
};
