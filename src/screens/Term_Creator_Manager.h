#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ScreenResults.h"
#include "geometry/Point.h"
#include "mapdata/ItemSet.h"
#include "mapdata/MapData.h"
#include "platform/Color.h"
#include "platform/Files.h"
#include "platform/Surface.h"
#include "screens/QuizLoopManager.h"
#include "screens/ScreenContext.h"

// The term creator: the player draws a point, a line or an area on the map, types its name and
// confirms, and the term goes into the layer files of all three detail levels and into the term
// catalogue. A top bar 70 pixels high holds "Potvrdit", the typed name and "zpět"; the map lies
// below it. The quiz's map view, font, text capture and press flag are reused; its modes are not.
//
// The screen never changes the map data it shows: what it saves is seen after the frame loop has
// reloaded the layer files flagged in `changes`.
class SavePreparation;

class Term_Creator_Manager : public QuizLoopManager {
 public:
    // The shape being drawn: points in map units, in the order placed; `closed` makes them an area.
    struct Shape {
        Polygon points;
        bool closed = false;
    };

    // `quiz_info` only satisfies the quiz's constructor and must outlive the screen; it is never read
    // afterwards.
    Term_Creator_Manager(const ScreenContext& ctx, MapData& world_map_h, MapData& world_map_m,
                         MapData& world_map_s, const ItemSet& quiz_info);
    ~Term_Creator_Manager();

    // One frame: map with the shape's preview, top bar, mouse handling. keep_going is false in the
    // frame in which "zpět" is pressed; `changes` carries the flags of every save so far.
    TermCreatorResult update();

    // Writes the shape under `term_name` into the three levels and the catalogue (an empty shape writes
    // nothing and counts as done). A name the layer's catalogue list already holds is not listed again.
    // All files are read and the new texts made before the first write, and every new file is written
    // whole before the first replaces its old one, so a failure leaves every file whole. False (and a
    // line on stderr naming the file) when a file could not be read, parsed or written; the shape and
    // the name are not touched either way. The name is not checked here: "Potvrdit" checks it first.
    //
    // The files a save may write are read and checked ahead, a little in every frame (a line's save
    // rewrites some 40 MB); the save uses that work for each file that has not changed since.
    bool save_term();
    // Whether every file a save may write has been read ahead (and not changed since by a save).
    bool save_prepared() const;

    Shape new_term;
    std::string term_name;  // UTF-8, as typed; no limit and no check
    Surface enter_text;     // the "Potvrdit" label
    // Layer files written so far, in mask order: cities, custom_polygons, lakes, polygons, rivers.
    ChangeMask changes{};

 private:
    // The pointer on the map surface (window pixels less the offset).
    Point pointer_on_surface() const;
    // Whether a surface position lies within the closing reach of the shape's first point.
    bool near_first_point(const Point& surface_pos) const;
    void handle_left_press();
    void handle_middle_press();
    void draw_preview();
    std::filesystem::path level_file(std::string_view level, LayerKey layer) const;
    Rect confirm_rect() const;
    Rect back_rect() const;
    // Both buttons draw themselves and report whether they act in this frame.
    bool confirm_button();
    bool back_button();
    // The first frame of a press on "Potvrdit": checks the name, saves, says how it went. True when
    // the shape is done with (saved, or there was none), false when it stays for another try.
    bool confirm();
    // An empty shape and an empty name, typing restarted.
    void start_new_term();
    // Why the typed name cannot be saved (empty, or naming a term of any layer already); nullopt when
    // it can.
    std::optional<std::string> name_refusal() const;
    // In the bar's free room around the name: a thin frame marking where the name goes, and below the
    // name the notice, or the hint while there is none. All of it above the map (y < 70).
    void draw_bar_texts(const Rect& confirm, const Rect& back);

    // A line under the name telling what the last confirm did; it stays until the player's next press
    // or keystroke.
    struct Notice {
        std::string text;
        Color colour;
    };
    std::optional<Notice> notice_;
    std::string notice_typed_;  // the typed name when the notice came: typing takes the notice away
    bool left_held_ = false;    // the buttons in the previous frame, to tell a new press
    bool middle_held_ = false;
    // No confirm has acted yet in the press held now. "Potvrdit" has no latch, yet only the first
    // frame of a press checks and saves: the frames after it find the shape empty if it was saved,
    // and leave it alone if it was refused or failed.
    bool confirm_armed_ = true;
    bool confirm_went_through_ = false;  // the last confirm left the shape done with
    std::string save_failure_;           // the last failed save's reason, in words for the screen

    Surface back_label_;
    Surface name_frame_label_;  // "název:", at the left inside the name's frame
    // The name as last rendered, rendered again only when the text changes.
    std::optional<Surface> name_label_;
    std::string name_label_text_;
    // The line under the name as last rendered, and what it was rendered for.
    std::optional<Surface> note_label_;
    std::string note_label_key_;
    // The files a save may write, read ahead; gone once the screen is left.
    std::unique_ptr<SavePreparation> preparation_;
    // Each file a save of this screen wrote, as it was left: its text is known to read well.
    std::vector<std::pair<std::filesystem::path, FileIdentity>> written_;
    // The files the last saves replaced, still open: freeing a replaced 30 MB file takes the file
    // system tens of milliseconds, so it happens one file a frame after the save rather than in it.
    std::vector<OpenFile> replaced_files_;
};
