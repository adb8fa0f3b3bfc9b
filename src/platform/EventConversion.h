#pragma once

#include <vector>

#include "platform/Event.h"
#include "platform/RawEvent.h"

// SDL reports the text a key press entered as an event of its own right after the press's key-down.
// Folds each text into the key-down directly before it, so one press is one KeyDown with its text.
// A text that follows no key-down (an input method committing a word, a dead-key composition
// finishing) becomes a KeyDown of Key::Other carrying it: every entered text reaches the game
// exactly once. Order is kept.
std::vector<Event> fold_text_input(std::vector<RawEvent> raw);
