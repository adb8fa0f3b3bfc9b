#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Font.h"
#include "platform/Fonts.h"

namespace fs = std::filesystem;

namespace {

const char* const kCzech = "Příliš žluťoučký kůň";

TEST(Font, ArialResolvesToMetricCompatibleFile) {
    fs::path file = Font::find_file("Arial");
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    // The screens' layout is sized for Arial's metrics, which Liberation Sans copies.
    EXPECT_NE(file.filename().string().find("LiberationSans"), std::string::npos) << file;
}

TEST(Font, MonospaceResolvesToFixedWidthFace) {
    fs::path file = Font::find_file("monospace");
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    Font font(file, 20);
    // Every glyph advances as far as every other, though a run of them may round differently by up to
    // a pixel per glyph (DejaVu Sans Mono's advance at 20 pt is not a whole number of pixels). A
    // proportional face fails this by far: its "W" is three times its "i".
    const int narrow = font.size("iiiiiiii").width;
    EXPECT_GT(narrow, 0);
    for (const char* eight : {"WWWWWWWW", "šščřžýáí", "MMMMMMMM", "11111111", "ŘŘŘŘůůůů"})
        EXPECT_NEAR(font.size(eight).width, narrow, 8) << eight;
}

// The tests see only the fonts the set-up installs, so a developer's machine with more fonts
// resolves the game's two families as a fresh machine does.
TEST(Font, TestsSeeOnlyTheFontsTheSetUpInstalls) {
    const char* config = std::getenv("FONTCONFIG_FILE");
    ASSERT_NE(config, nullptr) << "the tests run without their own fontconfig configuration";
    EXPECT_TRUE(fs::is_regular_file(config)) << config;
    EXPECT_EQ(Font::find_file("Arial").filename(), "LiberationSans-Regular.ttf");
    EXPECT_EQ(Font::find_file("monospace").filename(), "DejaVuSansMono.ttf");
    // A family the machine may have but the set-up does not install falls back to those fonts.
    const std::string other = Font::find_file("Noto Sans Mono").string();
    EXPECT_TRUE(other.find("/dejavu/") != std::string::npos ||
                other.find("/liberation2/") != std::string::npos)
        << other;
}

TEST(Font, RendersCzechTextInColourOnTransparent) {
    Fonts fonts;
    Font& font = fonts.get("Arial", 30);
    const Color ink{20, 40, 200};
    Surface text = font.render(kCzech, ink);
    const Font::Extent extent = font.size(kCzech);
    EXPECT_GT(extent.width, 0);
    EXPECT_EQ(text.width(), extent.width);
    EXPECT_EQ(text.height(), extent.height);
    EXPECT_EQ(text.kind(), Surface::Kind::PerPixelAlpha);

    int inked = 0, blank = 0;
    Color darkest{0, 0, 0, 0};
    for (int y = 0; y < text.height(); ++y) {
        for (int x = 0; x < text.width(); ++x) {
            Color c = text.get_pixel(x, y);
            if (c.a == 0) ++blank;
            if (c.a > 0) ++inked;
            if (c.a > darkest.a) darkest = c;
        }
    }
    EXPECT_GT(inked, extent.width);  // glyphs, not a single stroke
    EXPECT_GT(blank, inked);         // on a transparent background
    EXPECT_EQ(darkest, (Color{ink.r, ink.g, ink.b, 255}));

    // Antialiased: some edge pixels are partly covered.
    bool partial = false;
    for (int y = 0; y < text.height() && !partial; ++y)
        for (int x = 0; x < text.width() && !partial; ++x) partial = text.get_pixel(x, y).a % 255 != 0;
    EXPECT_TRUE(partial);

    // Blitted, it leaves its ink on a white surface.
    Surface page(text.width() + 10, text.height() + 10, Surface::Kind::Opaque);
    page.fill({255, 255, 255});
    page.blit(text, 5, 5);
    int changed = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) changed += page.get_pixel(x, y) != Color{255, 255, 255};
    EXPECT_GE(changed, inked - 1);
}

TEST(Font, AccentsWidenTheirLetters) {
    // A letter the face lacked would be drawn as the same box for "ř" and "ž"; real glyphs differ
    // from each other and carry the base letter's width at least.
    Fonts fonts;
    Font& font = fonts.get("Arial", 30);
    Surface r = font.render("ř", {0, 0, 0});
    Surface z = font.render("ž", {0, 0, 0});
    EXPECT_GE(r.width(), font.size("r").width);
    bool differ = r.width() != z.width();
    for (int y = 0; y < r.height() && !differ; ++y)
        for (int x = 0; x < r.width() && !differ; ++x) differ = r.get_pixel(x, y).a != z.get_pixel(x, y).a;
    EXPECT_TRUE(differ);
}

TEST(Font, ShadedTextSitsOnItsBackground) {
    Fonts fonts;
    Font& font = fonts.get("monospace", 40);
    const Color ink{0, 0, 0}, paper{120, 100, 100};
    Surface text = font.render_shaded("Zpět", ink, paper);
    EXPECT_EQ(text.kind(), Surface::Kind::Opaque);
    EXPECT_EQ(text.width(), font.size("Zpět").width);
    EXPECT_EQ(text.get_pixel(0, 0), paper);
    bool has_ink = false;
    for (int y = 0; y < text.height() && !has_ink; ++y)
        for (int x = 0; x < text.width() && !has_ink; ++x) has_ink = text.get_pixel(x, y) == ink;
    EXPECT_TRUE(has_ink);
}

TEST(Font, EmptyTextRendersToZeroWidth) {
    Fonts fonts;
    Font& font = fonts.get("Arial", 30);
    EXPECT_EQ(font.size("").width, 0);
    Surface plain = font.render("", {0, 0, 0});
    Surface shaded = font.render_shaded("", {0, 0, 0}, {255, 255, 255});
    for (const Surface* s : {&plain, &shaded}) {
        EXPECT_EQ(s->width(), 0);
        EXPECT_EQ(s->height(), font.height());
        Surface page(4, 4, Surface::Kind::Opaque);
        page.fill({7, 7, 7});
        page.blit(*s, 0, 0);
        EXPECT_EQ(page.get_pixel(0, 0), (Color{7, 7, 7}));
    }
}

TEST(Fonts, CachesPerFamilyAndSize) {
    Fonts fonts;
    Font& a30 = fonts.get("Arial", 30);
    Font& m20 = fonts.get("monospace", 20);
    Font& m40 = fonts.get("monospace", 40);
    EXPECT_EQ(&fonts.get("Arial", 30), &a30);
    EXPECT_EQ(&fonts.get("monospace", 20), &m20);
    EXPECT_NE(&m20, &m40);
    EXPECT_EQ(m20.file(), m40.file());
    EXPECT_NE(a30.file(), m20.file());
    EXPECT_EQ(m40.point_size(), 40);
    EXPECT_GT(m40.height(), m20.height());
    EXPECT_GT(m40.size("abc").width, m20.size("abc").width);
}

TEST(Font, UnreadableFileNamesIt) {
    fs::path junk = fs::temp_directory_path() / ("gg_font_" + std::to_string(::getpid()) + ".ttf");
    std::FILE* f = std::fopen(junk.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a font", f);
    std::fclose(f);
    try {
        Font font(junk, 20);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(junk.filename().string()), std::string::npos) << e.what();
    }
    fs::remove(junk);
}

}  // namespace
