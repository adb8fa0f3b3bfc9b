#include "platform/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <stdexcept>
#include <string>

// Holds a reference on SDL_ttf (its start-up is counted), so a font works with or without a window
// and outlives none of the library it needs.
struct Font::Face {
    std::filesystem::path file;
    int point_size = 0;
    TTF_Font* font = nullptr;

    Face(const std::filesystem::path& f, int size) : file(f), point_size(size) {
        if (TTF_Init() != 0) throw std::runtime_error(std::string("cannot start SDL_ttf: ") + TTF_GetError());
        font = TTF_OpenFont(file.c_str(), point_size);
        if (!font) {
            std::string why = TTF_GetError();
            TTF_Quit();
            throw std::runtime_error("cannot open font " + file.string() + " at size " +
                                     std::to_string(size) + ": " + why);
        }
    }
    ~Face() {
        TTF_CloseFont(font);
        TTF_Quit();
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
};

#if defined(__SANITIZE_ADDRESS__)
// Leaks of system libraries that the sanitizer build would otherwise report at every exit of a
// program that shows text; each is a one-off allocation per process, not a leak of ours:
// fontconfig 2.14 loses a few bytes while parsing its configuration, and D-Bus and X11's input-method
// code, loaded by SDL's X11 driver, keep their connection state until the process ends. (Kept here
// because this file is linked into every program that renders text.)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libX11.so\n";
}
#endif

namespace {

SDL_Color sdl_color(Color c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

}  // namespace

std::filesystem::path Font::find_file(std::string_view family) {
    const std::string name(family);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!pattern) throw std::runtime_error("cannot parse font family name \"" + name + "\"");
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::filesystem::path file;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    if (file.empty()) throw std::runtime_error("no installed font matches the family \"" + name + "\"");
    return file;
}

Font::Font(const std::filesystem::path& file, int point_size)
    : face_(std::make_unique<Face>(file, point_size)) {}
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

Surface Font::render(std::string_view text, Color colour) const {
    // SDL_ttf refuses a text of zero width rather than returning an empty surface.
    if (text.empty()) return Surface(0, height(), Surface::Kind::PerPixelAlpha);
    SDL_Surface* s = TTF_RenderUTF8_Blended(face_->font, std::string(text).c_str(), sdl_color(colour));
    if (!s)
        throw std::runtime_error("cannot render text with " + face_->file.string() + ": " + TTF_GetError());
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = converted;
    }
    Surface out = Surface::adopt(s);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    out.label = text;
    return out;
}

Surface Font::render_shaded(std::string_view text, Color colour, Color background) const {
    if (text.empty()) return Surface(0, height(), Surface::Kind::Opaque);
    SDL_Surface* shaded = TTF_RenderUTF8_Shaded(face_->font, std::string(text).c_str(), sdl_color(colour),
                                                sdl_color(background));
    if (!shaded) {
        throw std::runtime_error("cannot render text with " + face_->file.string() + ": " + TTF_GetError());
    }
    // SDL_ttf gives a palette surface; the rest of the game draws on 32-bit ones.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(shaded, SDL_PIXELFORMAT_XRGB8888, 0);
    SDL_FreeSurface(shaded);
    Surface out = Surface::adopt(converted);
    SDL_SetSurfaceBlendMode(converted, SDL_BLENDMODE_NONE);
    out.label = text;
    return out;
}

Font::Extent Font::size(std::string_view text) const {
    Extent e;
    if (TTF_SizeUTF8(face_->font, std::string(text).c_str(), &e.width, &e.height) != 0) {
        throw std::runtime_error("cannot measure text with " + face_->file.string() + ": " + TTF_GetError());
    }
    return e;
}

int Font::height() const { return TTF_FontHeight(face_->font); }

const std::filesystem::path& Font::file() const { return face_->file; }

int Font::point_size() const { return face_->point_size; }
