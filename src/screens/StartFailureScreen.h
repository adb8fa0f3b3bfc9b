#pragma once

#include <string>

#include "platform/Rect.h"
#include "screens/ScreenContext.h"

// What the game shows in its own window when it cannot start (its maps missing or unreadable) and
// the system's message box cannot show either: the reason in Czech, the folder it looked in, and
// "Zavřít". A player who started the game from the desktop's menu sees no standard error.
class StartFailureScreen {
 public:
    // `title` the one line at the top; `reason` the text below it, wrapped to the window.
    StartFailureScreen(const ScreenContext& ctx, std::string title, std::string reason);

    // One frame on a window cleared to white; false once "Zavřít" is pressed.
    bool update();

    // Window pixels of "Zavřít" as the last update drew it.
    Rect close_rect;

 private:
    const ScreenContext& ctx_;
    std::string title_;
    std::string reason_;
    // The press that was under way when the screen came (none, normally) does not close it.
    bool armed_ = false;
};

// The reason a start failed, for StartFailureScreen: what went wrong in Czech, the folder the game
// looked in, and the reader's own words for whoever fixes the files.
std::string start_failure_reason(const std::exception& error, const ResourceRoot& root);
