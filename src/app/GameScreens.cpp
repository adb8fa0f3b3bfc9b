#include "app/GameScreens.h"

#include <ctime>
#include <iostream>

#include "mapdata/LoadData.h"
#include "mapdata/TermCatalog.h"

namespace {
constexpr std::string_view kCatalog = "maps/terms.json";
}

GameScreens::GameScreens(const ScreenContext& ctx, LearningKeeper::WallClock clock)
    : ctx_(ctx), learning_(ctx.root, std::move(clock)) {}

std::int64_t GameScreens::system_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

GameScreens::~GameScreens() { finish_ranking(); }

void GameScreens::finish_ranking() {
    if (ranking_.joinable()) ranking_.join();
    ranked_level_ = nullptr;
}

void GameScreens::load_data(std::string_view folder, const ChangeMask& changes, MapData& out) {
    // Loading another level goes on beside the ranking; only the level being ranked must wait.
    if (&out == ranked_level_) finish_ranking();
    if (folder != kLevelFolders[2]) {
        load_level(ctx_.root, folder, changes, out);
        return;
    }
    ::load_data(ctx_.root, folder, changes, out);
    // The frame loop keeps this very object for the whole run and reloads into it in place.
    learning_.use_map(out);
    if (!drawn_thinned(folder)) return;
    // The high level, the largest, is ranked on a thread of its own. Nothing else reads or writes it
    // until finish_ranking. A level left unranked (no memory for the ranks) is drawn with every point.
    ranked_level_ = &out;
    ranking_ = std::thread([&out] {
        try {
            rank_for_thinning(out);
        } catch (const std::exception& e) {
            std::cerr << "the high level is drawn unthinned: " << e.what() << "\n";
        }
    });
}

void GameScreens::reload_data(std::string_view folder, const ChangeMask& changes, MapData& out) {
    finish_ranking();
    try {
        load_level(ctx_.root, folder, changes, out);
    } catch (const std::exception& e) {
        std::cerr << "map data not reloaded: " << e.what() << "\n";
    }
}

std::unique_ptr<GameScreens::Menu> GameScreens::make_menu() {
    // The first menu reads the high level's terms.
    finish_ranking();
    if (!learning_refreshed_) {
        learning_refreshed_ = true;
        learning_.refresh();
    }
    return std::make_unique<Menu>(ctx_);
}

std::unique_ptr<GameScreens::Quiz> GameScreens::make_quiz(MapData& high, MapData& medium, MapData& low,
                                                          const ItemSet& items) {
    finish_ranking();
    auto quiz = std::make_unique<Quiz>(ctx_, high, medium, low, items);
    learning_.use_map(high);
    learning_.use_set(items);
    quiz->answer_log = &learning_;
    return quiz;
}

std::unique_ptr<GameScreens::Practice> GameScreens::make_practice(MapData& high, MapData& medium,
                                                                  MapData& low) {
    finish_ranking();
    learning_.use_map(high);
    learning_.load();
    return std::make_unique<Practice>(ctx_, high, medium, low, learning_);
}

std::unique_ptr<GameScreens::Creator> GameScreens::make_creator() {
    // The set creator reads the catalogue itself; a failure here stops the game at start-up.
    return std::make_unique<Creator>(ctx_);
}

std::unique_ptr<GameScreens::TermCreator> GameScreens::make_term_creator(MapData& high, MapData& medium,
                                                                         MapData& low) {
    finish_ranking();
    return std::make_unique<TermCreator>(ctx_, high, medium, low, placeholder_items_);
}

void GameScreens::reload_catalog(Creator& creator) {
    try {
        creator.objects = TermCatalog::read(ctx_.root.path(kCatalog));
    } catch (const std::exception& e) {
        std::cerr << "term catalogue not reloaded: " << e.what() << "\n";
    }
}
