#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ScreenResults.h"
#include "mapdata/ItemSet.h"
#include "mapdata/TermCatalog.h"
#include "platform/Color.h"
#include "platform/Event.h"
#include "screens/ScreenContext.h"
#include "ui/InputCapture.h"
#include "ui/TextCache.h"

class Font;
class Surface;

// The set creator: a name, a region and chosen terms picked from the term catalogue by a substring
// search, saved as a quiz set that the menu lists from then on. Three columns: the search hits on the
// left; the fields, "Nový pojem" and "Uložit" framed in the middle; the chosen terms on the right;
// "zahodit" in the bottom-right corner.
//
// One instance lives for the whole run and keeps everything between visits: only a discard empties
// the chosen terms and the search text.
class CreatorLoopManager {
 public:
    // Reads the term catalogue "maps/terms.json" below ctx.root; throws FileError or DataError naming
    // the file when it is missing or malformed. Starts inactive.
    explicit CreatorLoopManager(const ScreenContext& ctx);

    explicit operator bool() const { return active; }

    // Selects the typing target: 0 none (stops the capture), 1 the name, 2 the region, 3 the search
    // text. 1 and 2 restart the capture with the field's text, so typing continues at its end; 3
    // restarts it empty.
    void change_input_goal(int i);

    // One window event, after this screen's input_capture has had it: the wheel scrolls the chosen
    // terms by 3 pixels per notch, never below their start position.
    void input(const Event& event);

    // Draws the screen over what the window holds and acts on the mouse. {false, true}: "Nový pojem";
    // {false, false}: the set was saved or discarded.
    CreatorResult update();

    const ScreenContext& ctx;
    Surface& screen;  // the window surface; its current size drives the layout
    bool active = false;
    std::string name;  // UTF-8, at most max_name_length code points once typed
    int max_name_length = 24;
    std::string continent;    // the "Oblast" text; same limit
    TermCatalog objects;      // what the search offers; the frame loop replaces it after the term creator
    ItemSet my_objects;       // always the five layer keys in the order the quiz-set file lists them
    std::string object_text;  // the search text
    InputCapture input_capture;
    int input_active = 0;     // typing target: 0 none, 1 name, 2 region, 3 search
    const Font& font;         // labels, field texts, button labels
    const Font& object_font;  // rows of both lists
    int padding = 6;
    bool clicked = false;  // removal latch of the chosen-terms list: one removal per press
    int text_offset = 0;   // vertical scroll of the chosen terms, pixels, never above 0

 private:
    // Search text compared with lower-cased names; rebuilt when `objects` changes.
    void refresh_lowered_catalog();
    // Why `name` cannot be one file-name component inside the quiz-set folder, in words for the
    // screen; nullopt when it can.
    std::optional<std::string> name_refusal() const;
    // The first frame of a press on "Uložit" with a name that can be a file name. True when the set
    // was written; otherwise the notice says why not (a question, or a failed write).
    bool press_save(const std::optional<std::string>& asked);
    // Writes the set; nullopt when written, else why not in words for the screen (and a line on
    // stderr).
    std::optional<std::string> save() const;
    void set_notice(std::string text, Color colour);
    // Draws the notice in the middle column's free room, between "Nový pojem" and "Uložit", in lines
    // of the width of the fields; smaller type when the room is short, and lines that do not fit are
    // left out.
    void draw_notice(double left, double top, double width, double bottom);

    TextCache texts_;
    TermCatalog lowered_source_;                           // the catalogue `lowered_names_` was made from
    std::vector<std::vector<std::string>> lowered_names_;  // per catalogue entry, per name
    // The left button that was held when this screen came up belongs to the screen that handed over
    // (the menu's "Nový kvíz", the term creator's "zpět"); it acts here only after a release.
    bool press_from_elsewhere_ = true;
    bool save_tried_ = false;  // this press has tried to save
    bool left_held_ = false;   // the left button, as this screen took it, in the previous frame

    // A message in the free room of the middle column, there until the player's next press or
    // keystroke: a name that cannot be saved, a failed write, or the question before a set file is
    // replaced.
    struct Notice {
        std::string text;
        Color colour;
    };
    std::optional<Notice> notice_;
    std::string notice_fields_;  // the three fields' texts when the notice came: typing takes it away
    // The set file whose replacement the notice asks about; the next press on "Uložit" confirms it.
    std::optional<std::string> overwrite_asked_;
    // The set files this screen has written in this run: saved again, they are replaced unasked.
    std::set<std::string> written_;
};
