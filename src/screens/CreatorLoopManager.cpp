#include "screens/CreatorLoopManager.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string_view>

#include "mapdata/LearningSet.h"
#include "mapdata/SavePreparation.h"
#include "platform/Canvas.h"
#include "platform/Files.h"
#include "platform/Font.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/LowerCase.h"
#include "platform/Surface.h"
#include "platform/Utf8.h"
#include "ui/ButtonLook.h"
#include "ui/TextWrap.h"

namespace {

constexpr std::string_view kCatalog = "maps/terms.json";
constexpr std::string_view kSetFolder = "maps/learning_sets/";
constexpr std::string_view kSetSuffix = ".json";
// Longest file name (in bytes) that common file systems hold in one directory entry.
constexpr std::size_t kMaxFileNameBytes = 255;

constexpr int kRowPitch = 40;  // both lists, pixels

constexpr Color kFieldLight{150, 150, 150};
constexpr Color kFieldDark{50, 50, 50};
constexpr Color kChosenHover{150, 0, 0};
constexpr Color kSearchHover{100, 180, 100};
constexpr Color kError{160, 0, 0};
constexpr Color kQuestion = kBlack;

// The notice's type: the lists' family, in the largest of these sizes whose lines fit the free room.
constexpr std::string_view kNoticeFont = "monospace";
constexpr int kNoticeSizes[] = {28, 24, 20, 16, 14, 12};

// The chosen terms as they start out and after a discard: every layer key, in the order quiz-set
// files list them.
ItemSet empty_items() {
    return ItemSet{{LayerKey::Polygons, {}},
                   {LayerKey::BluePolygons, {}},
                   {LayerKey::Points, {}},
                   {LayerKey::Lines, {}},
                   {LayerKey::NewPolygons, {}}};
}

std::optional<Color> row_colour(std::string_view layer_key) {
    if (layer_key == "polygons") return Color{255, 204, 0};
    if (layer_key == "lines") return Color{51, 153, 255};
    if (layer_key == "blue_polygons") return Color{0, 51, 153};
    if (layer_key == "points") return Color{180, 100, 180};
    if (layer_key == "new_polygons") return Color{120, 120, 120};
    return std::nullopt;
}

// Positions are worked out in floating point; a rectangle or text position cuts each to whole pixels.
int px(double v) { return static_cast<int>(v); }
Rect rect(double x, double y, double w, double h) { return {px(x), px(y), px(w), px(h)}; }

// Line thickness: 10 at 1920×1080, growing with the window's area, never below 1.
int thickness(int width, int height) {
    const int t = static_cast<int>(static_cast<double>(height) * width / 2073600 * 10);
    return t == 0 ? 1 : t;
}

}  // namespace

CreatorLoopManager::CreatorLoopManager(const ScreenContext& ctx_)
    : ctx(ctx_),
      screen(ctx_.screen),
      objects(TermCatalog::read(ctx_.root.path(kCatalog))),
      my_objects(empty_items()),
      font(ctx_.fonts.get("monospace", 40)),
      object_font(ctx_.fonts.get("monospace", 20)) {}

void CreatorLoopManager::change_input_goal(int i) {
    input_active = i;
    if (i == 0) {
        input_capture.deactivate();
        return;
    }
    input_capture.activate();
    if (i == 1) input_capture.input_text = name;
    if (i == 2) input_capture.input_text = continent;
}

void CreatorLoopManager::input(const Event& event) {
    if (event.type != Event::Type::MouseWheel) return;
    text_offset = std::min(0, text_offset + 3 * event.wheel_y);
}

CreatorResult CreatorLoopManager::update() {
    texts_.next_frame();
    const InputState& in = ctx.input;
    Canvas& canvas = ctx.canvas;
    if (!in.left) press_from_elsewhere_ = false;
    const bool left = in.left && !press_from_elsewhere_;
    if (!left) save_tried_ = false;
    // A new press takes the notice away. When the notice asked before replacing a set file, the
    // press may be the answer: the file asked about is kept for this frame's save area.
    std::optional<std::string> asked;
    if (left && !left_held_) {
        asked = std::move(overwrite_asked_);
        overwrite_asked_.reset();
        notice_.reset();
    }
    left_held_ = left;
    auto inside = [&](const Rect& r) { return r.contains(in.mouse_x, in.mouse_y); };
    auto draw_text = [&](const Font& f, std::string_view text, Color colour, double x, double y) {
        if (text.empty()) return;
        canvas.blit(screen, texts_.render(f, text, colour), px(x), px(y));
    };
    auto closing = [&](CreatorResult result) {
        press_from_elsewhere_ = true;
        notice_.reset();
        overwrite_asked_.reset();
        return result;
    };

    // The typed text. Cutting the capture's own text keeps a 25th character from ever showing.
    if (input_active == 1 || input_active == 2) {
        if (utf8_length(input_capture.input_text) > static_cast<std::size_t>(max_name_length))
            utf8_truncate(input_capture.input_text, max_name_length);
        (input_active == 1 ? name : continent) = input_capture.input_text;
    } else if (input_active == 3) {
        object_text = input_capture.input_text;
    }
    // Typing takes the notice away too (and with it a question about the name as it was).
    if (notice_ && notice_fields_ != name + '\n' + continent + '\n' + object_text) {
        notice_.reset();
        overwrite_asked_.reset();
    }

    // Layout.
    const int W = screen.width();
    const int H = screen.height();
    const double C = W / 3.0;
    const double p = padding;
    const int T = thickness(W, H);
    const int outline = T / 3 + 1;
    const double field_x = C + T + p;
    const double field_w = C - 2 * T - 2 * p;

    // The middle column's frame.
    canvas.outline_rect(screen, rect(C, 20, C, H - 40), kBlack, T);

    // The fields.
    struct Field {
        int goal;
        const char* label;
        double label_x, label_y;
        double top;
        double text_y;
        const std::string& text;
    };
    const Field fields[] = {
        {1, "Název kvízu", C + T + 2 * p, 20 + T + 2 * p, 20 + T + p + 50, 20 + T + 2 * p + 50, name},
        {2, "Oblast", C + T + p, 20 + T + 3 * p + 100, 20 + T + 3 * p + 150, 20 + T + 4 * p + 150, continent},
        {3, "Pojmy", C + T + p, 20 + T + 3 * p + 200, 20 + T + 3 * p + 250, 20 + T + 4 * p + 250,
         object_text},
    };
    Rect field_rects[3];
    for (int f = 0; f < 3; ++f) {
        const Field& field = fields[f];
        field_rects[f] = rect(field_x, field.top, field_w, 50);
        draw_text(font, field.label, kBlack, field.label_x, field.label_y);
        const bool typing = input_active == field.goal && input_capture.active;
        canvas.outline_rect(screen, field_rects[f], typing ? kFieldLight : kFieldDark, outline);
        draw_text(font, field.text, kBlack, C + T + 2 * p, field.text_y);
    }

    // "Nový pojem".
    const Rect trm_rect = rect(field_x, 20 + T + 3 * p + 310, field_w, 60);
    canvas.fill_rect(screen, trm_rect, kButtonFill);
    const Surface& term_label = texts_.render(font, "Nový pojem", kBlack);
    canvas.blit(screen, term_label, px(W / 2.0 - term_label.width() / 2.0), px(20 + T + 3 * p + 320));
    if (inside(trm_rect) && left) {
        canvas.outline_rect(screen, trm_rect, kButtonActing, outline);
        return closing({false, true});
    }
    canvas.outline_rect(screen, trm_rect, inside(trm_rect) ? kButtonHover : kBlack, outline);

    // The chosen terms. A removal waits until the whole list is drawn, so this frame still shows
    // every entry in the row it had (the pressed one white on red).
    {
        int i = 0;
        std::optional<std::pair<LayerKey, std::string>> removal;
        for (const auto& [key, names] : my_objects) {
            for (const std::string& term : names) {
                const Rect row = rect(2 * C + T + p, T + 2 * p + kRowPitch * i + text_offset, C, T + 4 * p);
                Color text_colour = kBlack;
                if (inside(row)) {
                    canvas.fill_rect(screen, row, kChosenHover);
                    text_colour = kWhite;
                    if (left && !clicked) {
                        clicked = true;
                        removal.emplace(key, term);
                    }
                }
                // Rows beyond the window are not drawn: a long list costs nothing to scroll past.
                const double text_y = T + 4 * p + kRowPitch * i + text_offset;
                if (row.y + row.h > 0 && row.y < H) draw_text(object_font, term, text_colour, row.x, text_y);
                ++i;
            }
        }
        if (removal) {
            // With a repeated name the first entry goes, which may lie above the pressed row.
            auto& names = *my_objects.find(removal->first);
            names.erase(std::find(names.begin(), names.end(), removal->second));
        }
        if (!left) clicked = false;
    }

    // The search hits, matched with the search text as it stood at the start of the frame, even
    // after a press has emptied the capture.
    if (!object_text.empty()) {
        refresh_lowered_catalog();
        const std::string needle = to_lower(object_text);
        int i = 0;
        // Hits below the window can be neither seen nor pressed, so matching stops there.
        for (std::size_t e = 0; e < objects.entries.size() && kRowPitch * i < H; ++e) {
            const auto& [key_name, names] = objects.entries[e];
            const std::optional<Color> colour = row_colour(key_name);
            const std::optional<LayerKey> key = layer_key_from_name(key_name);
            for (std::size_t n = 0; n < names.size() && kRowPitch * i < H; ++n) {
                if (lowered_names_[e][n].find(needle) == std::string::npos) continue;
                const Rect row = rect(0, kRowPitch * i, C, kRowPitch);
                if (colour) canvas.fill_rect(screen, row, *colour);
                if (inside(row)) {
                    canvas.fill_rect(screen, row, kSearchHover);
                    // A name under a key that is no layer has no list to go to; the press does nothing.
                    if (left && key) {
                        change_input_goal(3);
                        if (auto* chosen = my_objects.find(*key))
                            chosen->push_back(names[n]);
                        else
                            my_objects.set(*key, {names[n]});
                    }
                }
                draw_text(object_font, names[n], kBlack, 0, kRowPitch * i);
                ++i;
            }
        }
    }

    // The save area.
    const Rect exp_rec = rect(field_x, H - T - p - 100, field_w, 70);
    if (inside(exp_rec)) {
        canvas.outline_rect(screen, exp_rec, kFieldLight, outline);
        // A failed write keeps the screen open with the set as it is, so nothing typed is lost. It is
        // tried once per press: a held button would otherwise retry, and report, every frame. A name
        // that cannot be a file name does not use up the press: corrected while the button is still
        // held, it saves.
        if (left && !save_tried_) {
            if (std::optional<std::string> refusal = name_refusal()) {
                set_notice(std::move(*refusal), kError);
            } else {
                save_tried_ = true;
                if (press_save(asked)) return closing({false, false});
            }
        }
    } else {
        canvas.outline_rect(screen, exp_rec, kFieldDark, outline);
    }
    const Surface& save_label = texts_.render(font, "Uložit", kBlack);
    const int centre_x = exp_rec.x + exp_rec.w / 2;
    const int centre_y = exp_rec.y + exp_rec.h / 2;
    canvas.blit(screen, save_label, px(centre_x - save_label.width() / 2.0),
                px(centre_y - save_label.height() / 2.0));
    draw_notice(field_x + p, trm_rect.y + trm_rect.h + p, field_w - 2 * p, exp_rec.y - p);

    // "zahodit".
    const Surface& discard_label = texts_.render(font, "zahodit", kBlack);
    const int lw = discard_label.width();
    const int lh = discard_label.height();
    const Rect discard_rect{W - lw - 40, H - lh - 20, lw + 20, 45};
    canvas.fill_rect(screen, discard_rect, kButtonFill);
    canvas.blit(screen, discard_label, W - lw - 30, H - lh - 15);
    if (inside(discard_rect) && left) {
        canvas.outline_rect(screen, discard_rect, kButtonActing, 4);
        my_objects = empty_items();
        object_text.clear();
        // Otherwise the next update would copy the old search back from the capture.
        if (input_active == 3) input_capture.input_text.clear();
        return closing({false, false});
    }
    canvas.outline_rect(screen, discard_rect, inside(discard_rect) ? kButtonHover : kBlack, 4);

    // Field selection; no latch, so a held press keeps putting the field's text back.
    if (left) {
        for (int f = 0; f < 3; ++f)
            if (inside(field_rects[f])) change_input_goal(fields[f].goal);
    }
    return {true, false};
}

void CreatorLoopManager::refresh_lowered_catalog() {
    if (objects == lowered_source_ && lowered_names_.size() == objects.entries.size()) return;
    lowered_source_ = objects;
    lowered_names_.clear();
    for (const auto& [key, names] : objects.entries) {
        auto& lowered = lowered_names_.emplace_back();
        lowered.reserve(names.size());
        for (const std::string& term : names) lowered.push_back(to_lower(term));
    }
}

std::optional<std::string> CreatorLoopManager::name_refusal() const {
    // The name becomes one directory entry inside the quiz-set folder: anything that would reach
    // another folder, or that the file system cannot hold as one entry, is refused. An empty name
    // is kept as a name: it saves ".json", which the menu lists under an empty name.
    if (name.find_first_of("/\\") != std::string::npos) return "Název sady nesmí obsahovat „/“ ani „\\“.";
    if (name.find("..") != std::string::npos) return "Název sady nesmí obsahovat dvě tečky za sebou („..“).";
    if (name.find('\0') != std::string::npos)
        return "Název sady obsahuje znak, který název souboru mít nesmí.";
    if (name.size() + kSetSuffix.size() > kMaxFileNameBytes)
        return "Název sady je na název souboru příliš dlouhý.";
    return std::nullopt;
}

bool CreatorLoopManager::press_save(const std::optional<std::string>& asked) {
    const std::string file_name = name + std::string(kSetSuffix);
    // A set file this screen did not write may be another set the player made or was given: it is
    // replaced only when a second press confirms. (Something else in the file's place, a folder say,
    // is nothing to replace: the write fails and says so.)
    std::error_code ec;
    const bool exists =
        std::filesystem::is_regular_file(ctx.root.path(std::string(kSetFolder) + file_name), ec);
    if (exists && !written_.contains(file_name) && asked != file_name) {
        overwrite_asked_ = file_name;
        set_notice("Sada „" + name + "“ už existuje. Dalším stiskem „Uložit“ ji přepíšeš.", kQuestion);
        return false;
    }
    if (std::optional<std::string> failure = save()) {
        set_notice("Sadu nelze uložit: " + *failure + ".", kError);
        return false;
    }
    written_.insert(file_name);
    return true;
}

std::optional<std::string> CreatorLoopManager::save() const {
    const auto file = ctx.root.path(std::string(kSetFolder) + name + std::string(kSetSuffix));
    try {
        write_learning_set(file, LearningSet{continent, my_objects});
        return std::nullopt;
    } catch (const FileError& e) {
        std::cerr << "quiz set not saved: " << e.what() << "\n";
        return file_error_words(e, true);
    }
}

void CreatorLoopManager::set_notice(std::string text, Color colour) {
    notice_ = Notice{std::move(text), colour};
    notice_fields_ = name + '\n' + continent + '\n' + object_text;
}

void CreatorLoopManager::draw_notice(double left, double top, double width, double bottom) {
    if (!notice_ || width <= 0) return;
    const Font* font = nullptr;
    std::vector<std::string> lines;
    for (int size : kNoticeSizes) {
        font = &ctx.fonts.get(kNoticeFont, size);
        lines = wrap(*font, notice_->text, width);
        if (top + static_cast<double>(lines.size()) * font->height() <= bottom) break;
    }
    double y = top;
    for (const std::string& line : lines) {
        if (y + font->height() > bottom) break;
        ctx.canvas.blit(screen, texts_.render(*font, line, notice_->colour), px(left), px(y));
        y += font->height();
    }
}
