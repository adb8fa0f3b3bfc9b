#include "screens/Term_Creator_Manager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "geometry/Collision.h"
#include "mapdata/DataError.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/LayerReader.h"
#include "mapdata/PreprocessMapData.h"
#include "mapdata/SavePreparation.h"
#include "mapdata/SetLayerMember.h"
#include "mapdata/TermCatalog.h"
#include "platform/Canvas.h"
#include "platform/Files.h"
#include "platform/Font.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Utf8.h"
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

// The bar's free room lies between the two buttons: the name in its upper part, a line of notice or
// hint below it. Window pixels.
constexpr int kNameTop = 10;       // where the name's text starts
constexpr int kRoomGap = 10;       // between a button and the name's frame
constexpr int kFrameMargin = 4;    // between the name's line and its frame
constexpr int kMinRoomWidth = 60;  // narrower than this, the bar shows nothing of its own
constexpr Color kNameFrame{90, 90, 105};
constexpr Color kHint{50, 50, 60};
constexpr Color kError{140, 0, 0};
constexpr Color kDone{0, 90, 0};
constexpr std::string_view kNoteFont = "Arial";
// Point sizes tried for the line under the name, largest first; the smallest cuts a text too long.
constexpr std::array<int, 3> kNoteSizes = {16, 14, 12};

constexpr std::string_view kHintText =
    "levé tlačítko: bod · klik na první bod: uzavřít plochu · prostřední tlačítko: zpět";
constexpr std::string_view kNothingDrawn = "Není co uložit: nakresli bod, čáru nebo plochu.";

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

// The name without the blanks around it: what the player sees of it.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The text cut at a character boundary and ended with "…" so that it is at most `width` wide.
std::string cut_to_width(const Font& font, std::string text, int width) {
    if (font.size(text).width <= width) return text;
    while (!text.empty()) {
        utf8_pop_back(text);
        if (font.size(text + "…").width <= width) return text + "…";
    }
    return text;
}

}  // namespace

Term_Creator_Manager::Term_Creator_Manager(const ScreenContext& context, MapData& world_map_h,
                                           MapData& world_map_m, MapData& world_map_s,
                                           const ItemSet& quiz_info)
    : QuizLoopManager(context, world_map_h, world_map_m, world_map_s, quiz_info),
      enter_text(font.render("Potvrdit", kBlack)),
      back_label_(font.render("zpět", kBlack)),
      name_frame_label_(context.fonts.get(kNoteFont, kNoteSizes.front()).render("název:", kNameFrame)) {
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
    // A notice tells what the last confirm did, until the player does something else.
    if ((in.left && !left_held_) || (in.middle && !middle_held_)) notice_.reset();
    left_held_ = in.left;
    middle_held_ = in.middle;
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
    if (notice_ && term_name != notice_typed_) notice_.reset();
    if (!name_label_ || name_label_text_ != term_name) {
        name_label_ = font.render(term_name, kBlack);
        name_label_text_ = term_name;
    }
    canvas.blit(screen, *name_label_, static_cast<int>(W / 2.0 - name_label_->width() / 2.0), 10);

    confirm_button();
    draw_bar_texts(confirm_rect(), back_rect());
    // The set creator takes over in this very frame and draws over the window; the map is not shown.
    if (back_button()) {
        // Without the map, the bar's colour covers the window, under what the set creator draws.
        canvas.fill_rect(screen,
                         {screen_offset[0], screen_offset[1], draw_surface.width(), draw_surface.height()},
                         kBarFill);
        // The screen is kept until the next one replaces it, but saves no more: the prepared texts
        // (tens of MB) go now.
        preparation_.reset();
        replaced_files_.clear();
        return {false, changes};
    }

    composite_overlay();
    if (preparation_) {
        const auto until =
            std::min(std::chrono::steady_clock::now() + kPreparingPerFrame, frame_start + kFrameShare);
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

Rect Term_Creator_Manager::confirm_rect() const {
    return {kButtonMargin, kButtonMargin, enter_text.width() + 2 * kButtonPadding,
            enter_text.height() + kButtonPadding};
}

Rect Term_Creator_Manager::back_rect() const {
    const int bw = back_label_.width();
    return {screen.width() - bw - 2 * kButtonPadding - kBackButtonRightGap, kButtonMargin,
            bw + 2 * kButtonPadding, kBackButtonHeight};
}

bool Term_Creator_Manager::confirm_button() {
    const InputState& in = ctx.input;
    const Rect but_rect = confirm_rect();
    const bool acts = draw_text_button(ctx.canvas, screen, but_rect, enter_text, but_rect.x + kButtonPadding,
                                       but_rect.y + 5, in);
    if (acts) {
        if (confirm_armed_)
            confirm_went_through_ = confirm();
        else if (confirm_went_through_)
            start_new_term();  // the shape is empty by now: only the name is emptied again
        confirm_armed_ = false;
    }
    if (!in.left) confirm_armed_ = true;
    return acts;
}

bool Term_Creator_Manager::confirm() {
    auto say = [&](std::string text, Color colour) {
        notice_ = Notice{std::move(text), colour};
        notice_typed_ = input_capture.get_text();
    };
    if (new_term.points.empty()) {
        start_new_term();
        say(std::string(kNothingDrawn), kError);
        return true;
    }
    if (std::optional<std::string> refusal = name_refusal()) {
        say(std::move(*refusal), kError);
        return false;
    }
    const char* kind = new_term.points.size() == 1 ? "bod" : new_term.closed ? "plocha" : "čára";
    const std::string name = term_name;
    if (!save_term()) {
        say("Pojem nelze uložit: " + save_failure_ + ".", kError);
        return false;
    }
    start_new_term();
    say("Uloženo: " + name + " (" + kind + ")", kDone);
    return true;
}

void Term_Creator_Manager::start_new_term() {
    new_term = Shape{};
    input_capture.activate();
    term_name.clear();
}

std::optional<std::string> Term_Creator_Manager::name_refusal() const {
    const std::string_view name = trimmed(term_name);
    if (name.empty()) return "Zadej název.";
    // A second term of a name would stand in the catalogue twice, and a quiz could not tell which is
    // meant: the name must be new to every layer. The High level holds every term the game loaded;
    // the catalogue also those saved since (the screen's tables are not reloaded while it is open).
    bool taken = false;
    const MapData& high = *map_data[2];
    for (LayerKey layer : kMaskLayers)
        taken = taken || high.contains(layer, term_name) || high.contains(layer, name);
    if (!taken) {
        try {
            const TermCatalog catalog = TermCatalog::read(ctx.root.path(kCatalog));
            taken = catalog.lists(term_name) || catalog.lists(name);
        } catch (const std::exception&) {
            // An unreadable catalogue stops the save itself, which then says why.
        }
    }
    if (taken) return "Název „" + std::string(name) + "“ už na mapě je – zvol jiný.";
    return std::nullopt;
}

void Term_Creator_Manager::draw_bar_texts(const Rect& confirm, const Rect& back) {
    Canvas& canvas = ctx.canvas;
    const int left = confirm.x + confirm.w + kRoomGap;
    const int right = back.x - kRoomGap;
    if (right - left < kMinRoomWidth) return;

    // The name's frame, one pixel wide, around the line the name is drawn on; drawn as four strips,
    // as nothing but the buttons has an outline in this bar.
    const int frame_top = kNameTop - kFrameMargin;
    const int frame_bottom = kNameTop + font.height() + kFrameMargin;  // its last row
    const int frame_w = right - left;
    for (const Rect& edge : {Rect{left, frame_top, frame_w, 1}, Rect{left, frame_bottom, frame_w, 1},
                             Rect{left, frame_top, 1, frame_bottom - frame_top + 1},
                             Rect{right - 1, frame_top, 1, frame_bottom - frame_top + 1}})
        canvas.fill_rect(screen, edge, kNameFrame);
    const int label_x = left + 2 * kFrameMargin;
    const int name_x = name_label_ ? static_cast<int>(screen.width() / 2.0 - name_label_->width() / 2.0) : 0;
    if (term_name.empty() || label_x + name_frame_label_.width() + kFrameMargin <= name_x)
        canvas.blit(screen, name_frame_label_, label_x,
                    kNameTop + (font.height() - name_frame_label_.height()) / 2);

    // The line below the frame, in the largest size that fits it; the last size cuts a longer text.
    const int line_top = frame_bottom + 2;
    const int room_h = kBarHeight - line_top;
    const std::string_view text = notice_ ? std::string_view(notice_->text) : kHintText;
    const Color colour = notice_ ? notice_->colour : kHint;
    const std::string key = std::string(text) + '\n' + std::to_string(frame_w) + '\n' +
                            std::to_string(colour.r) + ',' + std::to_string(colour.g) + ',' +
                            std::to_string(colour.b);
    if (!note_label_ || note_label_key_ != key) {
        note_label_.reset();
        for (int size : kNoteSizes) {
            const Font& note_font = ctx.fonts.get(kNoteFont, size);
            if (note_font.height() > room_h) continue;
            const bool last = size == kNoteSizes.back();
            if (!last && note_font.size(text).width > frame_w) continue;
            note_label_ = note_font.render(cut_to_width(note_font, std::string(text), frame_w), colour);
            break;
        }
        note_label_key_ = key;
    }
    if (!note_label_) return;
    const int x = std::clamp(static_cast<int>(screen.width() / 2.0 - note_label_->width() / 2.0), left,
                             std::max(left, right - note_label_->width()));
    canvas.blit(screen, *note_label_, x, line_top);
}

bool Term_Creator_Manager::back_button() {
    const Rect rect = back_rect();
    return draw_text_button(ctx.canvas, screen, rect, back_label_, rect.x + kButtonPadding, rect.y + 5,
                            ctx.input);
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
    const std::filesystem::path* reading = nullptr;  // the file at hand, for the player's message
    try {
        for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
            LevelFile& f = files[i];
            f.path = level_file(kSaveOrder[i], layer);
            reading = &f.path;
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
        reading = &catalog_path;
        TermCatalog catalog = TermCatalog::read(catalog_path);
        // Saved again under its name (after a save that failed part-way), a term stays listed once.
        if (!catalog.lists(layer, term_name)) catalog.append(layer, term_name);
        catalog_text = json::dump_compact(catalog.to_json());
    } catch (const std::exception& e) {
        std::cerr << "term not saved: " << e.what() << "\n";
        const std::string file =
            reading ? reading->lexically_relative(ctx.root.path("maps")).generic_string() : std::string();
        if (dynamic_cast<const FileError*>(&e))
            save_failure_ = "soubor " + file + " nelze přečíst – " + file_error_words(e, false);
        else if (dynamic_cast<const DataError*>(&e))
            save_failure_ = "soubor " + file + " je poškozený";
        else
            save_failure_ = "název nebo tvar nejde zapsat";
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
        save_failure_ = file_error_words(e, true);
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
