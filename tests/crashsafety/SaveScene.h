#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Point.h"
#include "mapdata/ItemSet.h"
#include "mapdata/MapData.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "screens/ScreenContext.h"

class CreatorLoopManager;
class Term_Creator_Manager;

// Files below a scratch root by their path relative to it ("maps/terms.json"), temporaries left out.
using FileContents = std::map<std::string, std::string>;

// A scratch copy of the fixture maps with both editors as a player leaves them just before pressing:
// the term creator holds a drawn three-point line and its typed name, the set creator a chosen set.
// Every save is the screen's own press. SDL and SDL_ttf must be running (the screens render text).
//
// The saves come in a fixed order, and each writes its files in a fixed order; `steps()` lists both,
// so a check can tell how far an interrupted run got.
class SaveScene {
 public:
    struct Step {
        std::string what;
        std::vector<std::string> files;  // relative paths, in the order the save writes them
    };

    explicit SaveScene(const std::filesystem::path& root);
    ~SaveScene();

    // The term, then a set under the name of an existing one, then a set under a new name.
    static const std::vector<Step>& steps();

    // Presses the step's button for one frame and lets go. True when the screen took the save (the
    // term creator emptied its shape, the set creator closed).
    bool press(std::size_t step);
    // Every step in order; false as soon as one is refused.
    bool press_all();
    // Whether the screen still holds what step `step` was to save, ready for another press (a set's
    // name being the one its latest press gave).
    bool kept_for_retry(std::size_t step) const;
    // The term creator's mask of rewritten layer files.
    ChangeMask changes() const;

    const std::filesystem::path& root() const { return root_; }
    FileContents files() const;
    // Relative paths of the temporaries an interrupted write left below maps/.
    std::vector<std::string> temporaries() const;
    // Puts the files back as `old` has them: rewritten, and those it lacks removed. Temporaries stay.
    void restore(const FileContents& old) const;

    // Faults found by reading every file with the game's own readers: the three levels through
    // load_data, the catalogue, each quiz-set file, and the menu, which must list exactly the sets
    // whose files are there. Empty when all is well.
    std::vector<std::string> reader_faults();

 private:
    void frame_term_creator();
    void frame_set_creator();

    std::filesystem::path root_;
    Surface screen_{1920, 1080, Surface::Kind::Opaque};
    RecordingCanvas canvas_;
    Fonts fonts_;
    InputState input_;
    Random random_{1};
    ScreenContext ctx_;
    MapData high_, medium_, low_;
    ItemSet placeholder_;
    std::unique_ptr<Term_Creator_Manager> term_creator_;
    std::unique_ptr<CreatorLoopManager> set_creator_;
    Polygon drawn_;  // the line as the term creator holds it, map units
    std::string last_set_name_;
};

// How far an interrupted or failed run got, judged from the files: for each step, how many of its files
// (in write order) hold the new content. A file that holds neither the old nor the new content, a new
// file behind an old one, or a change outside the steps' files is a fault.
struct SaveProgress {
    std::vector<std::size_t> written;  // per step
    std::vector<std::string> faults;

    bool step_done(std::size_t step) const { return written[step] == SaveScene::steps()[step].files.size(); }
    bool step_untouched(std::size_t step) const { return written[step] == 0; }
    // The files, in the order of all steps, that hold the new content; -1 when that is no prefix.
    int overall() const;
};
SaveProgress save_progress(const FileContents& now, const FileContents& old, const FileContents& fresh);

// Judges a run in which some writes were made to fail: `saved` holds, per step, whether the screen
// took the save, `expected` whether it should have. Besides that: no temporary is left; every file is
// old or new, each save's new files leading its list; a refused save leaves the screen holding what it
// was to save; the term creator's mask flags the layer files that did change; all files still read.
std::vector<std::string> refused_save_faults(SaveScene& scene, const std::vector<bool>& saved,
                                             const std::vector<bool>& expected, const FileContents& old,
                                             const FileContents& fresh);
// Once the cause is gone, the refused steps pressed again must leave exactly the files of one
// uninterrupted run, the catalogue listing the new term once.
std::vector<std::string> retry_faults(SaveScene& scene, const std::vector<bool>& saved,
                                      const FileContents& fresh);
// Presses every step once, in order, going on after a refused one as a player would.
std::vector<bool> press_each(SaveScene& scene);
// Whether each step should go through when nothing can be written in `folder` (relative to the root).
std::vector<bool> saves_outside(const std::string& folder);

// Runs `body` in a forked child and returns what it reports; a child that dies or exits otherwise
// reports that. `body` may change anything: it runs in a copy of this process, and only its reply
// and its changes to files come back. The child never returns into the test program.
std::string in_child(const std::function<std::string()>& body);
