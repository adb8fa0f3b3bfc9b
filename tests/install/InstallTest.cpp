// `cmake --install` of this build, as `make install` and the Debian package run it: what lands where,
// and whether the desktop's own validators accept the menu entry and the metainfo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/WindowIcon.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string kAppId = "cz.zemepis.Zemepis";
const std::vector<int> kIconSizes = {48, 64, 128, 256};

struct CommandResult {
    int status = -1;     // exit status, or -1 when the command did not exit normally
    std::string output;  // stdout and stderr together
};

CommandResult run(const std::string& command) {
    CommandResult result;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return result;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) result.output.append(buf.data(), n);
    const int status = ::pclose(p);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

// CMake wraps the lines of its messages; the words are what is checked.
std::string flattened(const std::string& text) {
    std::string flat;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space) {
            flat += c;
        } else if (!flat.empty() && flat.back() != ' ') {
            flat += ' ';
        }
    }
    return flat;
}

std::string quoted(const fs::path& path) {
    // Built up by appending: GCC 12 warns falsely of an overlapping copy (-Wrestrict) in "'" + string&&.
    std::string q = "'";
    q += path.string();
    q += '\'';
    return q;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> desktop_entry_keys(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::istringstream in(read_file(path));
    std::string line;
    bool in_entry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            in_entry = line == "[Desktop Entry]";
            continue;
        }
        const auto eq = line.find('=');
        if (in_entry && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// A PNG's width and height, from its IHDR chunk (always the first, at a fixed place).
std::pair<int, int> png_size(const fs::path& path) {
    const std::string bytes = read_file(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {-1, -1};
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return static_cast<int>(v);
    };
    return {be32(16), be32(20)};
}

// Every regular file below `root`, as paths relative to it.
std::set<std::string> files_below(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).generic_string());
    }
    return files;
}

// An empty folder of the running test's own below the build folder (tests run in parallel); the
// fixtures remove it afterwards.
fs::path fresh_scratch_folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        fs::path(GG_BINARY_DIR) / "install-test" /
        (std::string(info->test_suite_name()) + "." + info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Each test installs into a scratch folder of its own.
class InstallTest : public ::testing::Test {
 protected:
    void SetUp() override {
        scratch_ = fresh_scratch_folder();
        prefix_ = scratch_ / "prefix";
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // `cmake --install` of this build below prefix_ (only `component`, when one is named), with no
    // DESTDIR of the surroundings in the way.
    CommandResult install(const std::string& component = "") const {
        std::string command =
            "env -u DESTDIR cmake --install " + quoted(GG_BINARY_DIR) + " --prefix " + quoted(prefix_);
        if (!component.empty()) command += " --component " + component;
        return run(command);
    }

    fs::path share() const { return prefix_ / "share"; }
    fs::path desktop_file() const { return share() / "applications" / (kAppId + ".desktop"); }
    fs::path metainfo_file() const { return share() / "metainfo" / (kAppId + ".metainfo.xml"); }
    fs::path icon(int size) const {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        return share() / "icons" / "hicolor" / dir / "apps" / (kAppId + ".png");
    }

    fs::path scratch_;
    fs::path prefix_;
};

TEST_F(InstallTest, PutsTheGameItsMapsAndItsDesktopFilesInPlace) {
    const CommandResult r = install();
    ASSERT_EQ(r.status, 0) << r.output;

    const fs::path game = prefix_ / "bin" / "zemepis";
    ASSERT_TRUE(fs::is_regular_file(game)) << r.output;
    EXPECT_EQ(::access(game.c_str(), X_OK), 0) << "the game is installed without its execute bit";

    EXPECT_TRUE(fs::is_regular_file(desktop_file()));
    EXPECT_TRUE(fs::is_regular_file(metainfo_file()));
    EXPECT_TRUE(fs::is_regular_file(share() / "icons" / "hicolor" / "scalable" / "apps" / (kAppId + ".svg")));
    for (int size : kIconSizes) EXPECT_TRUE(fs::is_regular_file(icon(size))) << size;
    EXPECT_TRUE(fs::is_regular_file(share() / "man" / "man6" / "zemepis.6.gz"));
    EXPECT_TRUE(fs::is_regular_file(share() / "doc" / "zemepis" / "copyright"));

    // The maps arrive whole and unchanged, less what a player of this checkout left behind.
    const fs::path source_maps = fs::path(GG_SOURCE_DIR) / "maps";
    const fs::path maps = share() / "zemepis" / "maps";
    ASSERT_TRUE(fs::is_regular_file(maps / "terms.json"));
    EXPECT_EQ(read_file(maps / "terms.json"), read_file(source_maps / "terms.json"));
    std::set<std::string> expected;
    for (const std::string& f : files_below(source_maps)) {
        const std::string name = fs::path(f).filename().string();
        const bool players_own = name.starts_with("progress.json") || name.starts_with(".tmp-") ||
                                 f == "learning_sets/Opakování chyb.json";
        if (!players_own) expected.insert(f);
    }
    const std::set<std::string> installed = files_below(maps);
    EXPECT_EQ(installed, expected);
    EXPECT_FALSE(installed.contains("progress.json"));
    EXPECT_FALSE(installed.contains("learning_sets/Opakování chyb.json"));
    for (const std::string& f : {std::string("High_quality/polygons.json"), std::string("terms.json")}) {
        const auto perms = fs::status(maps / f).permissions();
        EXPECT_NE(perms & fs::perms::others_read, fs::perms::none) << f << " is not readable by every user";
    }

    // No test program is installed.
    for (const auto& e : fs::recursive_directory_iterator(prefix_)) {
        EXPECT_THAT(e.path().filename().string(), Not(HasSubstr("test_"))) << e.path();
    }
}

TEST_F(InstallTest, PutsDestdirInFrontOfThePrefix) {
    const fs::path stage = scratch_ / "stage";
    const CommandResult r = run("DESTDIR=" + quoted(stage) + " cmake --install " + quoted(GG_BINARY_DIR) +
                                " --prefix /usr --component desktop");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::is_regular_file(stage / "usr" / "share" / "applications" / (kAppId + ".desktop")));
    EXPECT_TRUE(fs::is_regular_file(stage / "usr" / "share" / "metainfo" / (kAppId + ".metainfo.xml")));
}

TEST_F(InstallTest, IconsAreRenderedAtTheSizeTheirFolderNames) {
    const CommandResult r = install("desktop");
    ASSERT_EQ(r.status, 0) << r.output;
    for (int size : kIconSizes) {
        EXPECT_EQ(png_size(icon(size)), std::make_pair(size, size)) << icon(size);
    }
    EXPECT_THAT(read_file(share() / "icons" / "hicolor" / "scalable" / "apps" / (kAppId + ".svg")),
                HasSubstr("<svg"));
}

TEST_F(InstallTest, DesktopEntryPassesDesktopFileValidate) {
    const CommandResult r = install("desktop");
    ASSERT_EQ(r.status, 0) << r.output;
    const CommandResult check = run("desktop-file-validate " + quoted(desktop_file()));
    EXPECT_EQ(check.status, 0) << check.output;
    // Hints (such as a second main category) are advice; errors and warnings are faults.
    EXPECT_THAT(check.output, Not(HasSubstr("error:")));
    EXPECT_THAT(check.output, Not(HasSubstr("warning:")));

    // The entry starts the installed game and names the installed icon.
    auto keys = desktop_entry_keys(desktop_file());
    EXPECT_EQ(keys["Exec"], "zemepis");
    EXPECT_EQ(keys["Icon"], kAppId);
    EXPECT_EQ(keys["Name"], "Zeměpis");
    EXPECT_EQ(keys["Terminal"], "false");
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_FALSE(keys["Comment"].empty());
    EXPECT_FALSE(keys["Comment[en]"].empty());
    EXPECT_NE(keys["Comment"], keys["Comment[en]"]);
}

TEST_F(InstallTest, MetainfoPassesAppstreamValidation) {
    const CommandResult r = install("desktop");
    ASSERT_EQ(r.status, 0) << r.output;
    const CommandResult file_check = run("appstreamcli validate --no-net " + quoted(metainfo_file()));
    EXPECT_EQ(file_check.status, 0) << file_check.output;
    // The installed tree as a software centre reads it: the metainfo's launchable must name a desktop
    // entry that is there.
    const CommandResult tree_check = run("appstreamcli validate-tree --no-net " + quoted(prefix_));
    EXPECT_EQ(tree_check.status, 0) << tree_check.output;

    const std::string metainfo = read_file(metainfo_file());
    EXPECT_THAT(metainfo, HasSubstr("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"));
    EXPECT_THAT(metainfo, HasSubstr("<content_rating type=\"oars-1.1\""));
    EXPECT_THAT(metainfo, HasSubstr("xml:lang=\"en\""));
    EXPECT_THAT(metainfo, HasSubstr("Natural Earth"));
}

// The window's icon is built into the game; it must be the picture the desktop shows for it.
TEST_F(InstallTest, WindowIconIsTheInstalledIcon) {
    const CommandResult r = install("desktop");
    ASSERT_EQ(r.status, 0) << r.output;
    const WindowIconPixels window_icon = window_icon_pixels();
    ASSERT_EQ(window_icon.width, 64);
    ASSERT_EQ(window_icon.height, 64);
    ASSERT_EQ(window_icon.rgba.size(), std::size_t{64 * 64 * 4});

    // ImageMagick's reading of the installed 64 px file, as straight RGBA bytes.
    const fs::path raw = scratch_ / "icon.rgba";
    const CommandResult convert = run("convert " + quoted(icon(64)) + " -depth 8 RGBA:" + quoted(raw));
    ASSERT_EQ(convert.status, 0) << convert.output;
    const std::string installed = read_file(raw);
    ASSERT_EQ(installed.size(), window_icon.rgba.size());
    EXPECT_TRUE(std::equal(window_icon.rgba.begin(), window_icon.rgba.end(), installed.begin(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));

    // A globe in the game's colours on a clear ground: the corners are transparent, and sea, land and
    // the black outline are each there.
    auto pixel = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * 64 + x) * 4;
        return std::array<int, 4>{window_icon.rgba[at], window_icon.rgba[at + 1], window_icon.rgba[at + 2],
                                  window_icon.rgba[at + 3]};
    };
    EXPECT_EQ(pixel(0, 0)[3], 0);
    EXPECT_EQ(pixel(63, 63)[3], 0);
    int sea = 0, land = 0, outline = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const auto p = pixel(x, y);
            if (p == std::array<int, 4>{100, 100, 255, 255}) ++sea;
            if (p == std::array<int, 4>{100, 155, 100, 255}) ++land;
            if (p == std::array<int, 4>{0, 0, 0, 255}) ++outline;
        }
    }
    EXPECT_GT(sea, 64 * 64 / 10);
    EXPECT_GT(land, 64 * 64 / 20);
    EXPECT_GT(outline, 64);
}

// The check that CPack runs on the staged package (packaging/CheckShippedMaps.cmake), run on staged
// folders of our own: the package is made only of the real maps.
class PackageMapsCheckTest : public ::testing::Test {
 protected:
    void SetUp() override {
        scratch_ = fresh_scratch_folder();
        stage_ = scratch_ / "stage";
        maps_ = stage_ / "usr" / "share" / "zemepis" / "maps";
    }
    void TearDown() override { fs::remove_all(scratch_); }

    CommandResult check(const fs::path& test_world = fs::path(GG_FIXTURES_DIR) / "maps") const {
        const fs::path source(GG_SOURCE_DIR);
        return run("cmake -DCPACK_TEMPORARY_INSTALL_DIRECTORY=" + quoted(stage_) +
                   " -DCPACK_PACKAGING_INSTALL_PREFIX=/usr -DCPACK_GG_MAPS_DESTINATION=share/zemepis/maps" +
                   " -DCPACK_GG_TEST_WORLD=" + quoted(test_world) +
                   " -DCPACK_GG_SAMPLE_SETS=" + quoted(source / "data" / "learning_sets") + " -P " +
                   quoted(source / "packaging" / "CheckShippedMaps.cmake"));
    }

    void stage_test_world() const {
        fs::create_directories(maps_);
        fs::copy(fs::path(GG_FIXTURES_DIR) / "maps", maps_, fs::copy_options::recursive);
    }

    // A countries' file the size of a real one (a JSON object padded with spaces).
    static void write_big_polygons(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "{" << std::string(2 * 1024 * 1024, ' ') << "}";
    }

    fs::path scratch_;
    fs::path stage_;
    fs::path maps_;
};

TEST_F(PackageMapsCheckTest, RefusesMissingMaps) {
    fs::create_directories(stage_ / "usr");
    const CommandResult r = check();
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_THAT(flattened(r.output), HasSubstr("no maps"));
    EXPECT_THAT(flattened(r.output), HasSubstr("make rebuild-maps"));
}

TEST_F(PackageMapsCheckTest, RefusesTheSmallTestWorld) {
    stage_test_world();
    const CommandResult r = check();
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_THAT(flattened(r.output), HasSubstr("test world"));
}

TEST_F(PackageMapsCheckTest, RefusesACopyOfTheTestWorldWhateverItsSize) {
    // A test world whose countries' file had grown past the size limit is still told by its content.
    const fs::path grown_world = scratch_ / "grown-test-world";
    write_big_polygons(grown_world / "High_quality" / "polygons.json");
    stage_test_world();
    fs::copy_file(grown_world / "High_quality" / "polygons.json", maps_ / "High_quality" / "polygons.json",
                  fs::copy_options::overwrite_existing);
    const CommandResult r = check(grown_world);
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_THAT(flattened(r.output), HasSubstr("test world"));
}

TEST_F(PackageMapsCheckTest, AcceptsRealMapsAndNamesSetsThatAreNotSamples) {
    stage_test_world();
    write_big_polygons(maps_ / "High_quality" / "polygons.json");
    // One of the samples, beside the test world's own sets (which are not samples).
    const fs::path sample = fs::path(GG_SOURCE_DIR) / "data" / "learning_sets" / "Evropa – státy.json";
    ASSERT_TRUE(fs::is_regular_file(sample));
    fs::copy_file(sample, maps_ / "learning_sets" / sample.filename());
    const CommandResult r = check();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(flattened(r.output), HasSubstr("\"Řeky a města.json\""));
    EXPECT_THAT(flattened(r.output), Not(HasSubstr("\"Evropa – státy.json\"")));
}

}  // namespace
