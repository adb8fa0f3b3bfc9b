/*
 * Puts the game's term creator and set creator in front of a copy of the fixture data, with a
 * drawn line and a chosen set ready to save, and then clicks their save buttons. Control goes from
 * the constructor, which prepares both screens, through press(), which plays one save as mouse
 * frames, to functions that compare the files on disk with an old and a fresh snapshot. The order
 * in steps() is shared by all of this: an index means the same save when pressing, judging and
 * retrying. The screens keep state between presses, while restore() resets only files, so callers
 * that need the prepared screens again press inside a forked child.
 */
#include "SaveScene.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "mapdata/LearningSet.h"
#include "mapdata/LoadData.h"
#include "mapdata/TermCatalog.h"
#include "platform/Event.h"
#include "platform/Files.h"
#include "platform/Rect.h"
#include "screens/CreatorLoopManager.h"
#include "screens/MenuLoopManager.h"
#include "screens/Term_Creator_Manager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBarHeight = 70;                // the term creator's map starts this far down the window
// press() clicks the middle of this area, 656 + 304 = 960 across and 964 + 35 = 999 down.
constexpr Rect kSaveArea{656, 964, 608, 70};  // the set creator's "Uložit" at 1920×1080

const std::string kTermName = "Nová řeka";
const std::string kContinent = "Střední Evropa";
const std::string kExistingSet = "Řeky a města";
const std::string kNewSet = "Nová sada";

// kept_for_retry() builds this set again for its comparison, so it must return the same value on
// every call. The second line repeats the text of kTermName as a literal; renaming the term means
// changing both.
ItemSet chosen_items() {
    return ItemSet{{LayerKey::Polygons, {"Česko", "Slovensko"}},
                   {LayerKey::BluePolygons, {}},
                   {LayerKey::Points, {"Praha", "Praha"}},
                   {LayerKey::Lines, {"Vltava", "Nová řeka"}},
                   {LayerKey::NewPolygons, {}}};
}

// The line's points on the map surface: far enough apart that none closes the shape.
const Polygon kLineOnSurface = {{500, 400}, {700, 460}, {900, 420}};

// What the game's atomic writes name their temporaries: ".tmp-" and a random tail without a dot, so a
// set the player calls ".tmp-x" (file ".tmp-x.json") is no temporary.
bool is_temporary_name(const std::string& name) {
    // The search starts at index 1 to pass over the leading dot. ".tmp-Ab12Cd" has no further dot
    // and is a temporary; ".tmp-x.json" has one at index 6 and is not.
    return name.rfind(".tmp-", 0) == 0 && name.find('.', 1) == std::string::npos;
}

// Gives the path relative to the root, in the same form as the keys of files(), so the two can be
// compared as strings.
std::string set_file(const std::string& name) { return "maps/learning_sets/" + name + ".json"; }

}  // namespace

// Leaves both screens one click away from saving. The order matters: the data must be copied
// before it is loaded, and the three levels loaded before the term creator is built on them.
SaveScene::SaveScene(const fs::path& root)
    : root_(root), ctx_{screen_, canvas_, fonts_, input_, random_, ResourceRoot{root}} {
    fs::create_directories(root_);
    // Without an overwrite option the copy throws when a file is already there, so the root must
    // not yet hold these maps.
    fs::copy(fs::path(GG_FIXTURES_DIR) / "maps", root_ / "maps", fs::copy_options::recursive);
    load_data(ctx_.root, "High_quality", kAllFiles, high_);
    load_data(ctx_.root, "Medium_quality", kAllFiles, medium_);
    load_data(ctx_.root, "Low_quality", kAllFiles, low_);

    term_creator_ = std::make_unique<Term_Creator_Manager>(ctx_, high_, medium_, low_, placeholder_);
    input_.mouse_x = 5;
    input_.mouse_y = 600;
    frame_term_creator();  // buttons up: the screen arms
    // Types the name one UTF-8 character per key event. Bytes of the form 10xxxxxx continue a
    // character, so they are taken along with the byte before them: "á" goes in as one key of two
    // bytes, never as two broken halves.
    for (std::size_t i = 0; i < kTermName.size();) {
        std::size_t n = 1;
        while (i + n < kTermName.size() && (static_cast<unsigned char>(kTermName[i + n]) & 0xC0) == 0x80) ++n;
        Event key = Event::key_down(Key::Other, kTermName.substr(i, n));
        key.pointer = {input_.mouse_x, input_.mouse_y, false, false, false};
        term_creator_->input(key);
        i += n;
    }
    // Each point takes two frames, button down and button up, so that the next point is a new
    // press and not a held button. The surface point (500, 400) is clicked at window position
    // (500, 470), below the bar.
    for (const Point& p : kLineOnSurface) {
        input_.mouse_x = static_cast<int>(p.x);
        input_.mouse_y = static_cast<int>(p.y) + kBarHeight;
        input_.left = true;
        frame_term_creator();
        input_.left = false;
        frame_term_creator();
    }
    // Keeps the points as the screen itself stored them; kept_for_retry() later compares against
    // this copy.
    drawn_ = term_creator_->new_term.points;
    // Stops here if the input was not taken as meant, since every later judgement assumes that
    // there is an open three-point line with this name to save.
    if (drawn_.size() != kLineOnSurface.size() || term_creator_->new_term.closed ||
        term_creator_->term_name != kTermName)
        throw std::logic_error("the term creator did not take the drawn line and its name");

    // Unlike the term, the set is not entered by clicks: its region and items are assigned
    // directly, after one frame with the button up.
    set_creator_ = std::make_unique<CreatorLoopManager>(ctx_);
    set_creator_->active = true;
    input_.mouse_x = 5;
    input_.mouse_y = 1075;
    frame_set_creator();  // button up: later presses are the player's own
    set_creator_->continent = kContinent;
    set_creator_->my_objects = chosen_items();
}

// Defined here, where the includes make the screen classes complete, as destroying a unique_ptr to
// them requires.
SaveScene::~SaveScene() = default;

// Both orders are part of the test. The steps are pressed in this order, and the files within a
// step are listed in the order the save must write them, which save_progress() checks. press() and
// kept_for_retry() pick the screen by index, so a new or moved step needs changes there too.
const std::vector<SaveScene::Step>& SaveScene::steps() {
    static const std::vector<Step> all = {
        {"the term creator's save",
         {"maps/High_quality/rivers.json", "maps/Medium_quality/rivers.json", "maps/Low_quality/rivers.json",
          "maps/terms.json"}},
        {"a set saved over an existing one", {set_file(kExistingSet)}},
        {"a set saved under a new name", {set_file(kNewSet)}},
    };
    return all;
}

void SaveScene::frame_term_creator() {
    canvas_.clear();
    term_creator_->update();
}

void SaveScene::frame_set_creator() {
    canvas_.clear();
    set_creator_->update();
}

// Returns whether the screen took the save, judged by the screen's own reaction and not by the
// files; refused_save_faults() checks that the two agree.
bool SaveScene::press(std::size_t step) {
    if (step == 0) {
        const Surface& label = term_creator_->enter_text;
        // The middle of a button at (10, 10) that is 20 wider and 10 higher than its label: a
        // label of 100 by 30 is clicked at (70, 30).
        input_.mouse_x = 10 + (label.width() + 20) / 2;
        input_.mouse_y = 10 + (label.height() + 10) / 2;
        input_.left = true;
        frame_term_creator();
        input_.left = false;
        frame_term_creator();
        // An emptied line is the sign of a save that went through; after a refusal the points must
        // still be there.
        return term_creator_->new_term.points.empty();
    }
    // Remembered because the name changes with each press, and kept_for_retry() must know which
    // one to expect.
    last_set_name_ = step == 1 ? kExistingSet : kNewSet;
    set_creator_->name = last_set_name_;
    input_.mouse_x = kSaveArea.x + kSaveArea.w / 2;
    input_.mouse_y = kSaveArea.y + kSaveArea.h / 2;
    // A set file the screen did not write itself is replaced only on a second press, the first one
    // asking; a save that fails leaves the question behind it, so two presses are tried at most.
    bool closed = false;
    for (int attempt = 0; attempt < 2 && !closed; ++attempt) {
        input_.left = true;
        canvas_.clear();
        // The answer is read from the frame in which the button goes down. The frame with the
        // button up follows even when the screen has closed, so that the next press() begins with
        // a fresh click.
        closed = !set_creator_->update().keep_going;
        input_.left = false;
        frame_set_creator();
    }
    return closed;
}

// Ends at the first refused save and leaves the later ones unpressed; press_each() is the variant
// that tries them all.
bool SaveScene::press_all() {
    for (std::size_t step = 0; step < steps().size(); ++step)
        if (!press(step)) return false;
    return true;
}

// Meant to be asked after a refused press(): tells whether the same press could simply be repeated
// with nothing lost.
bool SaveScene::kept_for_retry(std::size_t step) const {
    if (step == 0) {
        const Polygon& points = term_creator_->new_term.points;
        const bool same_points =
            points.size() == drawn_.size() &&
            std::equal(points.begin(), points.end(), drawn_.begin(),
                       [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; });
        // The name is checked in two places, the term itself and the text field it was typed into,
        // because losing either would count as lost work.
        return same_points && !term_creator_->new_term.closed && term_creator_->term_name == kTermName &&
               term_creator_->input_capture.get_text() == kTermName;
    }
    // The name is whatever the last press gave it; the region and the chosen terms are the player's.
    return set_creator_->name == last_set_name_ && set_creator_->continent == kContinent &&
           set_creator_->my_objects == chosen_items();
}

ChangeMask SaveScene::changes() const { return term_creator_->changes; }

// Reads the whole tree into memory, keyed by paths such as "maps/terms.json". Leftover temporaries
// are left out, so two snapshots can be equal although a killed write left something behind.
FileContents SaveScene::files() const {
    FileContents out;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "maps")) {
        if (!entry.is_regular_file() || is_temporary_name(entry.path().filename().string())) continue;
        out[entry.path().lexically_relative(root_).string()] = read_file(entry.path());
    }
    return out;
}

std::vector<std::string> SaveScene::temporaries() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "maps"))
        if (is_temporary_name(entry.path().filename().string()))
            out.push_back(entry.path().lexically_relative(root_).string());
    // Directory iteration has no fixed order; sorting lets callers compare the result with a
    // written-out list.
    std::sort(out.begin(), out.end());
    return out;
}

void SaveScene::restore(const FileContents& old) const {
    // Removes what a save added, such as the new set. files() has finished its walk before the
    // first removal, and since it skips temporaries, those stay in place.
    for (const auto& [path, bytes] : files())
        if (!old.count(path)) fs::remove(root_ / path);
    // Every file is written again, unchanged ones too: the term creator skips reading and checking a
    // file it finds as it read it ahead or as the game loaded it, so a file left alone by one run and
    // rewritten after another would send the saves down different paths. Written again, no file is
    // ever found so, and every run makes the same system calls in the same order, which the kills at
    // the n-th call rely on.
    for (const auto& [path, bytes] : old) std::ofstream(root_ / path, std::ios::binary | std::ios::trunc) << bytes;
}

// Returns one message per failure and goes on after each, so an empty result means that every
// reader coped and the menu listed the right names.
std::vector<std::string> SaveScene::reader_faults() {
    std::vector<std::string> faults;
    for (const char* level : {"High_quality", "Medium_quality", "Low_quality"}) {
        try {
            load_data(ctx_.root, level);
        } catch (const std::exception& e) {
            faults.push_back(std::string("level does not load: ") + e.what());
        }
    }
    try {
        TermCatalog::read(root_ / "maps/terms.json");
    } catch (const std::exception& e) {
        faults.push_back(std::string("catalogue does not load: ") + e.what());
    }

    // What the menu must list: the name of every set file there, each readable as a set.
    std::vector<std::string> expected;
    for (const auto& entry : fs::directory_iterator(root_ / "maps/learning_sets")) {
        std::string name = entry.path().filename().string();
        if (is_temporary_name(name)) continue;
        try {
            read_learning_set(entry.path());
        } catch (const std::exception& e) {
            faults.push_back(std::string("set does not load: ") + e.what());
        }
        // Removes every ".json" in the name, not just the one at the end: "a.json.json" is
        // expected in the menu as "a".
        for (auto pos = name.find(".json"); pos != std::string::npos; pos = name.find(".json"))
            name.erase(pos, 5);
        expected.push_back(name);
    }
    std::vector<std::string> listed;
    try {
        // If building the menu throws, the list stays empty, and the comparison below then usually
        // adds a second message.
        MenuLoopManager menu(ctx_);
        for (const auto& button : menu.maps) listed.push_back(button.name);
    } catch (const std::exception& e) {
        faults.push_back(std::string("the menu cannot be built: ") + e.what());
    }
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    if (listed != expected) {
        std::string said = "the menu lists";
        for (const auto& name : listed) said += " \"" + name + "\"";
        said += " instead of";
        for (const auto& name : expected) said += " \"" + name + "\"";
        faults.push_back(said);
    }
    return faults;
}

// Counts the new files over all steps, or gives -1 when a step has new files although an earlier
// one is unfinished. With steps of 4, 1 and 1 files, counts of 4, 1, 0 give 5 and counts of 2, 0,
// 0 give 2, but 2, 1, 0 give -1.
int SaveProgress::overall() const {
    int total = 0;
    bool ended = false;
    for (std::size_t step = 0; step < written.size(); ++step) {
        if (ended && written[step] > 0) return -1;
        total += static_cast<int>(written[step]);
        if (!step_done(step)) ended = true;
    }
    return total;
}

// Compares three snapshots without touching the disk. The order of steps is not judged here but in
// overall(), because a refused save may rightly be followed by one that goes through.
SaveProgress save_progress(const FileContents& now, const FileContents& old, const FileContents& fresh) {
    SaveProgress progress;
    // An absent file becomes nullopt and compares like any other content. So a new set that does
    // not exist yet equals its old state and is no fault, while a vanished existing file matches
    // neither side.
    auto at = [](const FileContents& files, const std::string& path) -> std::optional<std::string> {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
    std::vector<std::string> step_files;
    for (const SaveScene::Step& step : SaveScene::steps()) {
        std::size_t written = 0;
        bool old_seen = false;
        for (const std::string& path : step.files) {
            step_files.push_back(path);
            const auto was = at(old, path), should = at(fresh, path), is = at(now, path);
            // If old and new were the same, the checks below could not tell whether the file had
            // been written.
            if (was == should) progress.faults.push_back(step.what + " does not change " + path);
            if (is == should) {
                // Only an unbroken run of new files from the start of the step is counted. New,
                // old, new gives a count of 1 and a fault for the third file.
                if (old_seen)
                    progress.faults.push_back(path + " holds the new content though a file " + step.what +
                                              " writes before it does not");
                else
                    ++written;
            } else if (is == was) {
                old_seen = true;
            } else {
                progress.faults.push_back(path + (is ? " holds neither the old nor the new content (" +
                                                           std::to_string(is->size()) + " bytes)"
                                                     : " is missing"));
                old_seen = true;
            }
        }
        progress.written.push_back(written);
    }
    std::vector<std::string> all_paths;
    for (const FileContents* files : {&now, &old, &fresh})
        for (const auto& [path, bytes] : *files) all_paths.push_back(path);
    std::sort(all_paths.begin(), all_paths.end());
    all_paths.erase(std::unique(all_paths.begin(), all_paths.end()), all_paths.end());
    // Covers the files outside all steps, using the paths of all three snapshots so that an added
    // or a deleted file is noticed as well as an altered one.
    for (const std::string& path : all_paths) {
        if (std::find(step_files.begin(), step_files.end(), path) != step_files.end()) continue;
        if (at(now, path) != at(old, path))
            progress.faults.push_back(path + " changed, though no save writes it");
    }
    return progress;
}

std::vector<bool> press_each(SaveScene& scene) {
    std::vector<bool> saved;
    for (std::size_t step = 0; step < SaveScene::steps().size(); ++step) saved.push_back(scene.press(step));
    return saved;
}

// Only the direct parent counts, as a read-only folder does not stop writes in its subfolders.
// "maps" gives false, true, true: terms.json lies directly in it, the sets one level deeper.
std::vector<bool> saves_outside(const std::string& folder) {
    std::vector<bool> out;
    for (const SaveScene::Step& step : SaveScene::steps()) {
        bool outside = true;
        for (const std::string& file : step.files)
            outside = outside && fs::path(file).parent_path() != folder;
        out.push_back(outside);
    }
    return out;
}

// To be called after press_each() and before any retry, while the screens and files still show the
// refusal. Both vectors hold one entry per step.
std::vector<std::string> refused_save_faults(SaveScene& scene, const std::vector<bool>& saved,
                                             const std::vector<bool>& expected, const FileContents& old,
                                             const FileContents& fresh) {
    const auto& steps = SaveScene::steps();
    std::vector<std::string> faults;
    for (const std::string& temporary : scene.temporaries()) faults.push_back("temporary left: " + temporary);
    const SaveProgress progress = save_progress(scene.files(), old, fresh);
    faults.insert(faults.end(), progress.faults.begin(), progress.faults.end());
    for (std::size_t step = 0; step < steps.size(); ++step) {
        const std::string& what = steps[step].what;
        if (saved[step] != expected[step])
            faults.push_back(what + (saved[step] ? " went through" : " was refused") +
                             ", expected the opposite");
        // A refused term save may have replaced some of its files already; it is a contradiction
        // only if all of them are new.
        if (saved[step] != progress.step_done(step))
            faults.push_back(what + (saved[step] ? " was taken, but not all its files are new"
                                                 : " was refused, but all its files are new"));
        if (!saved[step] && !scene.kept_for_retry(step))
            faults.push_back(what + " was refused and the screen lost what it was to save");
    }
    // The term goes into rivers.json, mask position 4, which must be set as soon as one level's file
    // changed, so the frame loop reloads it.
    ChangeMask mask{};
    // The count begins with the high level's rivers.json, so above zero means that at least this
    // file is new; terms.json, last in the step, can never be counted alone.
    mask[4] = progress.written[0] > 0;
    // The whole mask is compared, so a flag at any other position is a fault too.
    if (scene.changes() != mask)
        faults.push_back(std::string("the term creator's mask ") +
                         (scene.changes()[4] ? "flags" : "does not flag") + " rivers.json, while " +
                         std::to_string(progress.written[0]) + " of its files changed");
    for (std::string& fault : scene.reader_faults()) faults.push_back(std::move(fault));
    return faults;
}

// Presses only the steps that were refused, then demands the same bytes as one uninterrupted save,
// whatever order the files were finally written in.
std::vector<std::string> retry_faults(SaveScene& scene, const std::vector<bool>& saved,
                                      const FileContents& fresh) {
    std::vector<std::string> faults;
    for (std::size_t step = 0; step < saved.size(); ++step)
        if (!saved[step] && !scene.press(step))
            faults.push_back(SaveScene::steps()[step].what + " was refused again once it could be written");
    const FileContents now = scene.files();
    for (const auto& [path, bytes] : fresh) {
        auto it = now.find(path);
        if (it == now.end())
            faults.push_back("after the retry " + path + " is missing");
        else if (it->second != bytes)
            faults.push_back("after the retry " + path + " differs from one uninterrupted save");
    }
    for (const auto& [path, bytes] : now)
        if (!fresh.count(path)) faults.push_back("after the retry there is an extra file " + path);
    for (const std::string& temporary : scene.temporaries()) faults.push_back("temporary left: " + temporary);
    for (std::string& fault : scene.reader_faults()) faults.push_back(std::move(fault));
    return faults;
}

// Runs the body in a forked copy of the process, so changed user ids and used-up screens vanish
// with it. The body's text comes back through a pipe; an empty result means no complaint and a
// normal exit.
std::string in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe to a child";
    // Output still buffered here would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return "no child";
    if (child == 0) {
        ::close(fds[0]);
        std::string reply;
        try {
            reply = body();
        } catch (const std::exception& e) {
            reply = std::string("the child threw: ") + e.what();
        }
        // A write may accept only part of the text, so it is repeated from where the last one
        // stopped.
        for (std::size_t done = 0; done < reply.size();) {
            const ssize_t n = ::write(fds[1], reply.data() + done, reply.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string reply;
    char buf[4096];
    // Read to the end before waiting: a pipe holds a limited amount, and a child blocked on a long
    // reply would never exit. The end is seen only once every writing end is closed, hence the
    // parent's close just before.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        reply.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    // Whatever the child managed to send is kept in front of the message about how it ended.
    if (::waitpid(child, &status, 0) != child) return reply + "\nlost the child";
    if (WIFSIGNALED(status)) return reply + "\nthe child died of signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return reply + "\nthe child exited with status " + std::to_string(WEXITSTATUS(status));
    return reply;
}
