#include "app/GameScreens.h"

#include <iostream>

#include "mapdata/LoadData.h"
#include "mapdata/TermCatalog.h"

namespace {
constexpr std::string_view kCatalog = "maps/terms.json";
}

void GameScreens::load_data(std::string_view folder, const ChangeMask& changes, MapData& out) {
    ::load_data(ctx_.root, folder, changes, out);
}

void GameScreens::reload_data(std::string_view folder, const ChangeMask& changes, MapData& out) {
    try {
        ::load_data(ctx_.root, folder, changes, out);
    } catch (const std::exception& e) {
        std::cerr << "map data not reloaded: " << e.what() << "\n";
    }
}

std::unique_ptr<GameScreens::Menu> GameScreens::make_menu() { return std::make_unique<Menu>(ctx_); }

std::unique_ptr<GameScreens::Quiz> GameScreens::make_quiz(MapData& high, MapData& medium, MapData& low,
                                                          const ItemSet& items) {
    return std::make_unique<Quiz>(ctx_, high, medium, low, items);
}

std::unique_ptr<GameScreens::Creator> GameScreens::make_creator() {
    // The set creator reads the catalogue itself; a failure here stops the game at start-up.
    return std::make_unique<Creator>(ctx_);
}

std::unique_ptr<GameScreens::TermCreator> GameScreens::make_term_creator(MapData& high, MapData& medium,
                                                                         MapData& low) {
    return std::make_unique<TermCreator>(ctx_, high, medium, low, placeholder_items_);
}

void GameScreens::reload_catalog(Creator& creator) {
    try {
        creator.objects = TermCatalog::read(ctx_.root.path(kCatalog));
    } catch (const std::exception& e) {
        std::cerr << "term catalogue not reloaded: " << e.what() << "\n";
    }
}
