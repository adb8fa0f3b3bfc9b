#include "screens/Term_Creator_Manager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "geometry/Collision.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LayerReader.h"
#include "mapdata/PreprocessMapData.h"
#include "mapdata/SavePreparation.h"
#include "mapdata/SetLayerMember.h"
#include "mapdata/TermCatalog.h"
#include "platform/Canvas.h"
#include "platform/Files.h"
#include "platform/Font.h"
#include "platform/InputState.h"
#include "ui/ButtonLook.h"

namespace {

constexpr int kBarHeight = 70;  // window pixels above the map
constexpr Color kBarFill{160, 160, 170};
constexpr Color kPreview{0, 255, 255};
constexpr double kPointPreviewRadius = 5;
// Surface pixels, so closing a shape feels the same at every zoom.
constexpr double kCloseReach = 10;

constexpr int kButtonMargin = 10;   // from the window's edges
constexpr int kButtonPadding = 10;  // between a button's edge and its label
constexpr int kBackButtonHeight = 45;
constexpr int kBackButtonRightGap = 20;

constexpr std::string_view kCatalog = "maps/terms.json";
// Every save goes to the finest level first: a failure part-way leaves the term where a quiz looks
// for it (clicks are judged against High), never only in a coarser level.
constexpr std::array<std::string_view, 3> kSaveOrder = {"High_quality", "Medium_quality", "Low_quality"};
// The layers a save can write, in the order their files are prepared: the largest first.
constexpr std::array<LayerKey, 3> kSavedLayers = {LayerKey::Lines, LayerKey::Points, LayerKey::NewPolygons};
// Reading and checking ahead goes by time, not bytes (2 MB a frame cost 10 ms on a slower machine):
// slices until a millisecond has gone, or the frame has taken its share of the 16.7 ms at 60 frames a
// second, and one slice in any case, so that it gets on in frames the map makes costly too. On such a
// machine the shipped files a save may write (about 50 MB) are ready a few seconds after the screen
// opens, before the player has drawn and named a line; a save before that reads them itself.
constexpr std::size_t kPreparedSlice = 32 << 10;
constexpr std::chrono::microseconds kPreparingPerFrame{1000};
constexpr std::chrono::microseconds kFrameShare{6000};

int mask_position(LayerKey layer) {
    return static_cast<int>(std::find(kMaskLayers.begin(), kMaskLayers.end(), layer) - kMaskLayers.begin());
}

json::Value xy(const Point& p) { return json::Value(json::Array{json::Value(p.x), json::Value(p.y)}); }

}  // namespace

Term_Creator_Manager::Term_Creator_Manager(const ScreenContext& context, MapData& world_map_h,
                                           MapData& world_map_m, MapData& world_map_s,
                                           const ItemSet& quiz_info)
    : QuizLoopManager(context, world_map_h, world_map_m, world_map_s, quiz_info),
      enter_text(font.render("Potvrdit", kBlack)),
      back_label_(font.render("zpět", kBlack)) {
    screen_offset = {0, kBarHeight};
    input_capture.activate();
    // The screen comes up in the frame after the set creator's "Nový pojem", usually with that press
    // still held and the pointer over the map (the button lies where the map now is). That press was
    // meant for the set creator, so the flag starts cleared: the screen arms once both buttons are up,
    // and the player's first point is always one they placed here.
    clicked = false;

    std::vector<std::filesystem::path> prepared;
    for (LayerKey layer : kSavedLayers)
        for (std::string_view level : kSaveOrder) prepared.push_back(level_file(level, layer));
    preparation_ = std::make_unique<SavePreparation>(std::move(prepared));
}

Term_Creator_Manager::~Term_Creator_Manager() = default;

Point Term_Creator_Manager::pointer_on_surface() const {
    return {static_cast<double>(ctx.input.mouse_x - screen_offset[0]),
            static_cast<double>(ctx.input.mouse_y - screen_offset[1])};
}

bool Term_Creator_Manager::near_first_point(const Point& surface_pos) const {
    return !new_term.points.empty() &&
           circle_point_collision(surface_pos, kCloseReach, scale_point(new_term.points.front()));
}

TermCreatorResult Term_Creator_Manager::update() {
    const auto frame_start = std::chrono::steady_clock::now();
    const InputState& in = ctx.input;
    Canvas& canvas = ctx.canvas;

    if (!replaced_files_.empty()) replaced_files_.erase(replaced_files_.begin());
    draw_base_map(true);
    handle_left_press();
    handle_middle_press();
    if (!in.left && !in.middle) clicked = true;
    draw_preview();

    // The bar's colour goes only where the map surface, copied on last, leaves the window uncovered.
    for (const Rect& strip :
         screen.outside({screen_offset[0], screen_offset[1], draw_surface.width(), draw_surface.height()}))
        canvas.fill_rect(screen, strip, kBarFill);
    const int W = screen.width();
    term_name = input_capture.get_text();
    if (!name_label_ || name_label_text_ != term_name) {
        name_label_ = font.render(term_name, kBlack);
        name_label_text_ = term_name;
    }
    canvas.blit(screen, *name_label_, static_cast<int>(W / 2.0 - name_label_->width() / 2.0), 10);

    confirm_button();
    // The set creator takes over in this very frame and draws over the window; the map is not shown.
    if (back_button()) {
        // Without the map, the bar's colour covers the window, under what the set creator draws.
        canvas.fill_rect(screen, {screen_offset[0], screen_offset[1], draw_surface.width(), draw_surface.height()},
                         kBarFill);
        // The screen is kept until the next one replaces it, but saves no more: the prepared texts
        // (tens of MB) go now.
        preparation_.reset();
        replaced_files_.clear();
        return {false, changes};
    }

    composite_overlay();
    if (preparation_) {
        const auto until = std::min(std::chrono::steady_clock::now() + kPreparingPerFrame, frame_start + kFrameShare);
        while (!preparation_->step(kPreparedSlice) && std::chrono::steady_clock::now() < until) {
        }
    }
    return {true, changes};
}

void Term_Creator_Manager::handle_left_press() {
    const InputState& in = ctx.input;
    if (!in.left || !clicked || !in_map_area(in.mouse_x, in.mouse_y)) return;
    clicked = false;
    const Point pointer = pointer_on_surface();
    // Pressing on the first point closes the shape, even one of a single point (it then saves as a
    // point all the same) and even one already closed.
    if (near_first_point(pointer)) {
        new_term.closed = true;
    } else if (!new_term.closed) {
        new_term.points.push_back(unscale_point(pointer));
    }
}

void Term_Creator_Manager::handle_middle_press() {
    // On an empty shape the press is not taken, so it does not use up the arming either.
    if (!ctx.input.middle || !clicked || new_term.points.empty()) return;
    clicked = false;
    if (new_term.closed)
        new_term.closed = false;
    else
        new_term.points.pop_back();
}

void Term_Creator_Manager::draw_preview() {
    const Polygon& points = new_term.points;
    if (points.empty()) return;
    Canvas& canvas = ctx.canvas;
    if (points.size() == 1) {
        canvas.disc(draw_surface, scale_point(points.front()), kPointPreviewRadius, kPreview);
        return;
    }
    Polygon on_surface = scale_points(points);
    if (new_term.closed) {
        // Two points enclose nothing, so a fill would show nothing at all: the player sees the segment
        // the area's ring runs along instead, and the save still writes the three-point ring.
        if (points.size() == 2)
            canvas.polyline(draw_surface, on_surface, kPreview, false);
        else
            canvas.fill_polygon(draw_surface, on_surface, kPreview);
        return;
    }
    const Point pointer = pointer_on_surface();
    if (near_first_point(pointer)) {
        canvas.polyline(draw_surface, on_surface, kPreview, true);
    } else {
        // The rubber band follows the pointer even off the map area (over the top bar).
        on_surface.push_back(pointer);
        canvas.polyline(draw_surface, on_surface, kPreview, false);
    }
}

bool Term_Creator_Manager::confirm_button() {
    const InputState& in = ctx.input;
    Canvas& canvas = ctx.canvas;
    const Rect but_rect{kButtonMargin, kButtonMargin, enter_text.width() + 2 * kButtonPadding,
                        enter_text.height() + kButtonPadding};
    const bool acts = draw_text_button(canvas, screen, but_rect, enter_text, but_rect.x + kButtonPadding,
                                       but_rect.y + 5, in);

    // No latch: a held press acts every frame, and after the first frame the shape is empty, so the
    // later ones write nothing and only empty the name again. A failed save is the exception: the
    // shape and the name stay for another try, which needs a new press rather than one per frame.
    if (acts && !save_failed_) {
        if (save_term()) {
            new_term = Shape{};
            input_capture.activate();
            term_name.clear();
        } else {
            save_failed_ = true;
        }
    }
    if (!in.left) save_failed_ = false;
    return acts;
}

bool Term_Creator_Manager::back_button() {
    const InputState& in = ctx.input;
    Canvas& canvas = ctx.canvas;
    const int W = screen.width();
    const int bw = back_label_.width();
    const Rect rect{W - bw - 2 * kButtonPadding - kBackButtonRightGap, kButtonMargin, bw + 2 * kButtonPadding,
                    kBackButtonHeight};
    return draw_text_button(canvas, screen, rect, back_label_, rect.x + kButtonPadding, rect.y + 5, in);
}

bool Term_Creator_Manager::save_term() {
    const Polygon& points = new_term.points;
    if (points.empty()) return true;

    // The record, as every level will hold it (a new term is not simplified for the coarser ones).
    LayerKey layer;
    json::Value record;
    if (points.size() == 1) {
        layer = LayerKey::Points;
        record = json::Object{{"geometry", xy(points.front())}, {"rank", 2}, {"capital", false}};
    } else {
        layer = new_term.closed ? LayerKey::NewPolygons : LayerKey::Lines;
        json::Array geometry;
        for (const Point& p : points) geometry.push_back(xy(p));
        // Stored areas repeat their first point; the shape itself stays as drawn until the save is
        // through, so a failed one leaves it for another try.
        if (new_term.closed) geometry.push_back(xy(points.front()));
        record = json::Object{{"geometry", json::Value(std::move(geometry))}};
        preprocess_map_data(record);
    }
    const int position = mask_position(layer);

    // Read everything and make every new text before the first write: a file that cannot be read or
    // parsed, or a name that cannot be written, then leaves all four files as they were.
    struct LevelFile {
        std::filesystem::path path;
        std::string read;       // the file's bytes, unless a prepared text serves
        std::string_view text;  // what the new text is made from
        std::optional<FileIdentity> identity;
        std::string replacement;  // the member's new lines, or the whole new text
        std::vector<std::string_view> pieces;
    };
    std::array<LevelFile, 3> files;
    const std::filesystem::path catalog_path = ctx.root.path(kCatalog);
    std::string catalog_text;
    LayerReader layer_reader;
    try {
        for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
            LevelFile& f = files[i];
            f.path = level_file(kSaveOrder[i], layer);
            const SavePreparation::Prepared* prepared =
                preparation_ ? preparation_->find(f.path, file_identity(f.path)) : nullptr;
            if (prepared) {
                f.text = prepared->text;
                f.identity = prepared->identity;
            } else {
                f.read = read_file(f.path, &f.identity);
                f.text = f.read;
            }
            // Levels may ship the same file (older maps had one text of 30 MB for High and Medium
            // rivers): the same text passes the same checks and takes the record the same way.
            if (i > 0 && f.text == files[i - 1].text) {
                f.pieces = files[i - 1].pieces;
                continue;
            }
            // Refused as the loader refuses it: the next start would stop on such a file, new term
            // and all, and this way the player reads the same message now. A file just as the game
            // loaded it, or as a save of this screen wrote it, is known to pass.
            const MapData& shown = *map_data[kSaveOrder.size() - 1 - i];
            const bool known_good =
                f.identity && (f.identity == shown.loaded_from[position] ||
                               std::find(written_.begin(), written_.end(), std::pair(f.path, *f.identity)) !=
                                   written_.end());
            if (!known_good) {
                if (layer == LayerKey::Points)
                    layer_reader.parse_points(f.text, f.path.string());
                else
                    layer_reader.parse_shapes(f.text, f.path.string());
            }
            IndentedLayoutScan fresh_scan;
            const IndentedLayoutScan* scan = prepared ? &prepared->scan : &fresh_scan;
            if (!prepared) fresh_scan.step(f.text, f.text.size());
            if (scan->indented()) {
                f.pieces = splice_layer_member(f.text, scan->members(), term_name, record, f.replacement);
            } else {
                f.replacement = set_layer_member(f.text, f.path.string(), term_name, record, scan);
                f.pieces = {f.replacement};
            }
        }
        TermCatalog catalog = TermCatalog::read(catalog_path);
        catalog.append(layer, term_name);
        catalog_text = json::dump_compact(catalog.to_json());
    } catch (const std::exception& e) {
        std::cerr << "term not saved: " << e.what() << "\n";
        return false;
    }

    // All four files are written and flushed before the first is replaced, so a failed write (a full
    // disk, a read-only folder) leaves every file as it was. Only a failing rename can leave the
    // levels before it with the term: a layer may then know a term the catalogue does not list yet,
    // which harms no reader, and another try replaces the record in place rather than adding it twice.
    AtomicWriteBatch batch;
    for (LevelFile& f : files) batch.add(f.path, f.pieces);
    batch.add(catalog_path, {catalog_text});
    bool saved = true;
    try {
        batch.commit();
    } catch (const FileError& e) {
        std::cerr << "term not saved: " << e.what() << "\n";
        saved = false;
    }
    // The flag says which files changed on disk, so the frame loop reloads them even after a
    // failure part-way.
    if (batch.replaced() > 0) changes[position] = true;
    for (OpenFile& file : batch.take_replaced_files()) replaced_files_.push_back(std::move(file));
    for (std::size_t i = 0; i < std::min<std::size_t>(batch.replaced(), files.size()); ++i) {
        if (preparation_) preparation_->forget(files[i].path);
        if (const auto now = file_identity(files[i].path)) written_.emplace_back(files[i].path, *now);
    }
    return saved;
}

bool Term_Creator_Manager::save_prepared() const { return preparation_ && preparation_->done(); }

std::filesystem::path Term_Creator_Manager::level_file(std::string_view level, LayerKey layer) const {
    return ctx.root.path("maps/" + std::string(level) + "/" + std::string(layer_file_name(layer)));
}
