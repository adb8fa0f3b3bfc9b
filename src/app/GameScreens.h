#pragma once

#include <memory>
#include <string_view>
#include <thread>

#include "app/LearningKeeper.h"
#include "mapdata/ItemSet.h"
#include "mapdata/MapData.h"
#include "screens/CreatorLoopManager.h"
#include "screens/MenuScreen.h"
#include "screens/PracticeLoopManager.h"
#include "screens/QuizLoopManager.h"
#include "screens/ScreenContext.h"
#include "screens/Term_Creator_Manager.h"

// The game's screens for the frame loop (see FrameLoop).
class GameScreens {
 public:
    using Menu = MenuScreen;
    using Quiz = QuizLoopManager;
    using Creator = CreatorLoopManager;
    using TermCreator = Term_Creator_Manager;
    using Practice = PracticeLoopManager;

    // `clock` gives the learning record its times (seconds since the Unix epoch); the system clock
    // unless a test fixes it.
    explicit GameScreens(const ScreenContext& ctx, LearningKeeper::WallClock clock = system_seconds);
    ~GameScreens();
    GameScreens(const GameScreens&) = delete;
    GameScreens& operator=(const GameScreens&) = delete;

    // Start-up: a missing or malformed file throws (FileError or DataError naming it).
    void load_data(std::string_view folder, const ChangeMask& changes, MapData& out);
    // After the term creator: the files were just written by the game itself, so a failure here is
    // reported on stderr and the level keeps the tables it had (loading is all or nothing).
    void reload_data(std::string_view folder, const ChangeMask& changes, MapData& out);

    std::unique_ptr<Menu> make_menu();
    std::unique_ptr<Quiz> make_quiz(MapData& high, MapData& medium, MapData& low, const ItemSet& items);
    std::unique_ptr<Practice> make_practice(MapData& high, MapData& medium, MapData& low);
    // Reads the term catalogue; at start-up a missing or malformed one throws like a layer file.
    std::unique_ptr<Creator> make_creator();
    std::unique_ptr<TermCreator> make_term_creator(MapData& high, MapData& medium, MapData& low);
    // The catalogue read anew; on failure the set creator keeps the one it has (stderr says why).
    void reload_catalog(Creator& creator);

    // The learning record and the review set saved as they stand; at the end of the run.
    void at_exit() { learning_.at_exit(); }
    const LearningKeeper& learning() const { return learning_; }

    static std::int64_t system_seconds();

 private:
    const ScreenContext& ctx_;
    // What the term creator hands its quiz base, which wants an item set; it lives as long as the
    // screens do, so every term creator may hold it.
    ItemSet placeholder_items_;
    // Every quiz reports its answers here. Given the High level when it is loaded; the first menu
    // brings the review set in line with the map before it lists the sets.
    LearningKeeper learning_;
    bool learning_refreshed_ = false;
    // Ranks the high level for thinning (its largest part of the start-up's work after reading)
    // beside the loading of the other levels. Whatever touches a level first waits for it.
    std::thread ranking_;
    const MapData* ranked_level_ = nullptr;  // while ranking_ runs
    void finish_ranking();
};
