// Every reader of a data file, walked through every kind of damage a file can suffer: a clear message
// naming the file (and where in it) and the reaction decided for that reader, never a crash, a hang
// or undefined behaviour. docs/reliability.md ("Bad files") holds the same table in words.
//
// The readers:
//   start-up        the game itself, started on the damaged copy: an orderly stop with status 1
//   reload          after the term creator: the level and the catalogue keep what they held
//   menu            the quiz sets: the damaged set is left out, the others are listed
//   term creator    its re-read before a save: nothing is written, the shape and name stay
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../app/GameRun.h"
#include "../screens/ScreenTestSupport.h"
#include "app/FrameLoop.h"
#include "app/GameScreens.h"
#include "mapdata/LoadData.h"
#include "mapdata/TermCatalog.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RecordingCanvas.h"
#include "platform/Surface.h"
#include "platform/SurfaceCanvas.h"
#include "screens/MenuLoopManager.h"
#include "screens/Term_Creator_Manager.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------------
// The damage

enum class Kind { Layer, Catalogue, QuizSet };
// Refused means the reader must report the file, and the row's words are looked for in its
// message. Read means the damage is accepted, and the row's check says what must have come out of
// it.
enum class Reaction { Refused, Read };

// What a reader holds after reading a damaged file that it accepts.
struct Seen {
    // The tests fill in only what their reader has: level and catalogue come together with a null
    // entry, and the menu test passes an entry with both of the others null. A check may therefore
    // touch only what belongs to its row's kind.
    const MapData* level = nullptr;          // the High level, which holds the damaged layer file
    const TermCatalog* catalogue = nullptr;  // the catalogue as read
    // Points into the menu's own list, so it holds good only while that menu lives and its list is
    // not changed.
    const QuizButton* entry = nullptr;       // the damaged set's menu entry
};

// One fault in one file. Layer and Catalogue rows go through the start-up, reload and term creator
// tests, QuizSet rows through the menu test. The expectations must hold in each of them, so a row
// cannot rely on the way one reader happens to work.
struct Row {
    std::string fault;
    Kind kind;
    std::string file;  // below maps/
    // Gets the full path inside the fresh copy. It is called once in each test that uses the row,
    // so it must give the same damage each time and keep no state between calls.
    std::function<void(const fs::path&)> damage;
    Reaction reaction;
    // Each text must occur somewhere in the message, in no particular order. Columns count from 1
    // in characters, not bytes: in the row for a "rank" given as a string, four blanks and 48
    // characters stand before the value, which gives column 53 although é and ě take two bytes
    // each.
    std::vector<std::string> words;            // Refused: what the message holds besides the file
    // The empty default lets Refused rows leave it out. A Read row must set it, because the tests
    // call it without asking and an empty std::function throws when called.
    std::function<void(const Seen&)> check{};  // Read: what the reader must then hold
};

// Binary mode keeps the bytes exactly as given, which the broken UTF-8 rows and the column numbers
// depend on. The stream is a temporary, so the file is flushed and closed when the statement ends
// and a reader that follows sees all of it.
void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Reads the bytes untranslated. A file that cannot be opened gives an empty text rather than an
// error.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text is captured by value because the returned function lives on in the static table. As the
// write creates a missing file, this is also how the quiz set rows bring their file into being.
auto replace_with(std::string text) {
    return [text](const fs::path& f) { write(f, text); };
}

// Wrapped in a function of its own because fs::remove is overloaded and returns a bool, while a
// row wants one plain callable for a path.
void remove_file(const fs::path& f) { fs::remove(f); }

// A set file that is listed but cannot be opened.
void dangling_link(const fs::path& f) {
    // The set is not there at first, and removing an absent file is no error. The link then shows
    // up in a directory listing, while opening it fails because its target does not exist, which
    // gives the same "No such file" as a missing layer file.
    fs::remove(f);
    fs::create_symlink(f.parent_path() / "nowhere.json", f);
}

// Cut at a line end near the middle, as a copy that stopped part-way leaves an indented file.
void cut_in_half(const fs::path& f) {
    // The search for a line end runs backwards from the middle, so a text of 100 bytes is cut at
    // the last line end at or before byte 50. The line end itself is dropped. A text without a
    // line end in its first half would come through whole, so this suits only indented files.
    const std::string text = contents(f);
    write(f, text.substr(0, text.rfind('\n', text.size() / 2)));
}

// The three bytes are the UTF-8 form of the byte-order mark. The rest of the file stays as it was,
// so the checks can ask for the fixture's own contents.
void prepend_byte_order_mark(const fs::path& f) { write(f, "\xEF\xBB\xBF" + contents(f)); }

// A record of our making as the first member of a layer file, on its line 2, so that messages can
// be checked for the line.
auto insert_record(std::string member) {
    return [member](const fs::path& f) {
        std::string text = contents(f);
        const std::size_t brace = text.find('{');
        // The object is empty when the first character after the brace that is not white space is
        // also the first closing brace. For {"a": {}} the first such character is a quotation
        // mark, so the object counts as filled.
        const bool empty = text.find_first_not_of(" \n\t\r", brace + 1) == text.find('}', brace);
        // A filled object needs a comma between the new member and the old first one. In an empty
        // object that comma would be an error of its own and would hide the fault the row is
        // about.
        text.insert(brace + 1, "\n    " + member + (empty ? "\n" : ","));
        write(f, text);
    };
}

// A quiz set as the set creator writes it, with `continent` as its region.
std::string quiz_set(const std::string& continent) {
    return R"({"Continent": ")" + continent +
           R"(", "items": {"polygons": ["\u010cesko"], "blue_polygons": [], "points": ["Praha"], "lines": [], "new_polygons": []}})";
}

// The brackets balance, so depth is the only fault. In the catalogue row they start at column 12,
// inside an object that is itself level 1. Bracket number 1024 is then level 1025 and stands in
// column 1035, the first place beyond the limit of 1024.
std::string deep(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The layer rows damage the High level only. Medium and Low stay whole, so the tests can also see
// that they are left alone.
const std::string kCities = "High_quality/cities.json";
const std::string kRivers = "High_quality/rivers.json";
const std::string kCustom = "High_quality/custom_polygons.json";
const std::string kCatalogue = "terms.json";
// The fixture maps hold no set of this name, so these rows add a file instead of changing one. The
// menu lists it under the file name without its extension.
const std::string kSet = "learning_sets/Poškozená.json";  // a set the damage adds

// The table is built on the first call and lives to the end of the program, so the pointers handed
// out by rows_of stay valid. The term creator test runs the Read checks a second time on files
// that a save has rewritten, so a check must allow for one more term in them.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        // Layer files.
        {"missing", Kind::Layer, kCities, remove_file, Reaction::Refused, {"cannot open", "No such file"}},
        {"empty", Kind::Layer, kRivers, replace_with(""), Reaction::Refused, {"empty"}},
        {"not UTF-8",
         Kind::Layer,
         kCities,
         insert_record("\"Plze\xF2\": {\"geometry\": [13.4, 49.7], \"rank\": 6, \"capital\": false}"),
         Reaction::Refused,
         {"line 2, column 10", "not valid UTF-8"}},
        {"byte-order mark",
         Kind::Layer,
         kCities,
         prepend_byte_order_mark,
         Reaction::Read,
         {},
         [](const Seen& s) {
             // An ASSERT that fails here leaves only this function; the calling test goes on to
             // its next row.
             ASSERT_NE(s.level->points.find("Praha"), nullptr);
             // The first record stands right behind the mark, so it is the one that would be lost
             // or misnamed if the mark were taken as part of the text.
             EXPECT_EQ(s.level->points.entries().front().first, "Berlín");
         }},
        {"truncated",
         Kind::Layer,
         kRivers,
         cut_in_half,
         Reaction::Refused,
         {"the text ends while the array opened at line ", "is still open"}},
        {"not JSON",
         Kind::Layer,
         kCities,
         replace_with("Praha: 14.42, 50.09\n"),
         Reaction::Refused,
         {"line 1, column 1", "one object"}},
        {"top level not an object",
         Kind::Layer,
         kRivers,
         replace_with(R"(["Labe", "Dunaj"])"),
         Reaction::Refused,
         {"line 1, column 1", "one object"}},
        {"\"geometry\" a string (point)",
         Kind::Layer,
         kCities,
         insert_record(R"("Zlé město": {"geometry": "14.4 50.1", "rank": 1, "capital": false})"),
         Reaction::Refused,
         {"line 2, column ", "term \"Zlé město\"", "position [x, y]"}},
        {"\"geometry\" a string (shape)",
         Kind::Layer,
         kRivers,
         insert_record(R"("Zlá řeka": {"geometry": "Labe"})"),
         Reaction::Refused,
         {"line 2, column ", "term \"Zlá řeka\"", "array of parts"}},
        {"a point of one number",
         Kind::Layer,
         kCities,
         insert_record(R"("Zlé město": {"geometry": [14.4], "rank": 1, "capital": false})"),
         Reaction::Refused,
         {"line 2, column ", "term \"Zlé město\"", "position [x, y]"}},
        // Drawing and the hit tests take a part without points as nothing to draw and nothing to hit,
        // as they do with any ring too short to fill.
        {"\"points\" empty",
         Kind::Layer,
         kRivers,
         insert_record(R"("Prázdná": {"geometry": [{"points": [], "bbox": [0, 0, 0, 0]}]})"),
         Reaction::Read,
         {},
         [](const Seen& s) {
             // The record must be kept with its one part and no points. Dropping the part or the
             // whole term would be a different reaction from the one decided.
             const ShapeRecord* r = s.level->lines.find("Prázdná");
             ASSERT_NE(r, nullptr);
             ASSERT_EQ(r->geometry.size(), 1u);
             EXPECT_TRUE(r->geometry[0].points.empty());
             // A record from the fixture, to show that accepting the odd one did not cost the rest
             // of the file.
             EXPECT_NE(s.level->lines.find("Labe"), nullptr);
         }},
        {"\"bbox\" missing",
         Kind::Layer,
         kRivers,
         insert_record(R"("Zlá řeka": {"geometry": [{"points": [[1, 2], [3, 4]]}]})"),
         Reaction::Refused,
         {"line 2, column ", "term \"Zlá řeka\"", "part 1 of \"geometry\" has no \"bbox\""}},
        {"\"bbox\" of three numbers",
         Kind::Layer,
         kCustom,
         insert_record(
             R"("Zlá oblast": {"geometry": [{"points": [[0, 0], [1, 0], [1, 1], [0, 0]], "bbox": [0, 0, 1]}]})"),
         Reaction::Refused,
         {"line 2, column ", "term \"Zlá oblast\"", "\"bbox\" must be four numbers"}},
        {"\"rank\" a string",
         Kind::Layer,
         kCities,
         insert_record(R"("Zlé město": {"geometry": [14.4, 50.1], "rank": "8", "capital": false})"),
         Reaction::Refused,
         {"line 2, column 53", "term \"Zlé město\"", "\"rank\" must be a number"}},
        {"\"capital\" a number",
         Kind::Layer,
         kCities,
         insert_record(R"("Zlé město": {"geometry": [14.4, 50.1], "rank": 8, "capital": 1})"),
         Reaction::Refused,
         {"line 2, column ", "term \"Zlé město\"", "\"capital\" must be true or false"}},
        {"number out of range (1e400)",
         Kind::Layer,
         kRivers,
         insert_record(
             R"("Zlá řeka": {"geometry": [{"points": [[1e400, 2], [3, 4]], "bbox": [1, 2, 3, 4]}]})"),
         Reaction::Refused,
         {"line 2, column 44", "term \"Zlá řeka\"", "the number 1e400 is too large"}},
        {"NaN literal",
         Kind::Layer,
         kCities,
         insert_record(R"("Zlé město": {"geometry": [14.4, 50.1], "rank": NaN, "capital": false})"),
         Reaction::Refused,
         {"line 2, column 53", "NaN and Infinity are not JSON numbers"}},
        {"Infinity literal",
         Kind::Layer,
         kRivers,
         insert_record(
             R"("Zlá řeka": {"geometry": [{"points": [[1, 2], [3, 4]], "bbox": [1, 2, Infinity, 4]}]})"),
         Reaction::Refused,
         {"line 2, column ", "NaN and Infinity are not JSON numbers"}},
        {"nesting 100 000 deep",
         Kind::Layer,
         kCities,
         insert_record(R"("Hluboké": {"geometry": [1, 2], "rank": 1, "capital": false, "note": )" +
                       deep(100000) + "}"),
         Reaction::Refused,
         {"line 2, column ", "nested"}},
        // As Python's json module reads it: the later record replaces the earlier in the earlier's place.
        {"duplicate member names",
         Kind::Layer,
         kCities,
         insert_record(R"("Praha": {"geometry": [1.0, 2.0], "rank": 3, "capital": false})"),
         Reaction::Read,
         {},
         [](const Seen& s) {
             // The inserted Praha is the first record of the file, while the fixture's own one
             // comes later. The name at the front shows that the first place is kept, and the
             // values show that the later record won: 14.42, 50.09 with rank 10 and capital, not
             // 1.0, 2.0 with rank 3.
             const auto& first = s.level->points.entries().front();
             EXPECT_EQ(first.first, "Praha");
             EXPECT_EQ(first.second.geometry, (Point{14.42, 50.09}));
             EXPECT_EQ(first.second.rank, 10);
             EXPECT_TRUE(first.second.capital);
             // The later record must not remain at its old place as a second entry.
             EXPECT_EQ(std::count_if(s.level->points.begin(), s.level->points.end(),
                                     [](const auto& e) { return e.first == "Praha"; }),
                       1);
         }},

        // The term catalogue.
        {"missing",
         Kind::Catalogue,
         kCatalogue,
         remove_file,
         Reaction::Refused,
         {"cannot open", "No such file"}},
        {"empty", Kind::Catalogue, kCatalogue, replace_with(""), Reaction::Refused, {"empty"}},
        {"not UTF-8",
         Kind::Catalogue,
         kCatalogue,
         replace_with("{\"points\": [\"Praha\", \"Plze\xF2\"]}"),
         Reaction::Refused,
         {"line 1, column 27", "not valid UTF-8"}},
        {"byte-order mark",
         Kind::Catalogue,
         kCatalogue,
         prepend_byte_order_mark,
         Reaction::Read,
         {},
         [](const Seen& s) {
             // find gives a pointer that may be null, so it is tested before the list is used.
             ASSERT_NE(s.catalogue->find(LayerKey::Points), nullptr);
             const auto& names = *s.catalogue->find(LayerKey::Points);
             // Asks only whether the name is there, not how long the list is, because the check
             // also runs after a save that adds a term.
             EXPECT_NE(std::find(names.begin(), names.end(), "Praha"), names.end());
         }},
        {"truncated",
         Kind::Catalogue,
         kCatalogue,
         replace_with(R"({"points": ["Praha", "Brno"], "lines": ["Labe", "Vlt)"),
         Reaction::Refused,
         {"line 1, column 49", "a text opened with a quotation mark is never closed"}},
        {"not JSON",
         Kind::Catalogue,
         kCatalogue,
         replace_with("points: Praha, Brno"),
         Reaction::Refused,
         {"line 1, column 1", "expected a JSON value"}},
        {"top level not an object",
         Kind::Catalogue,
         kCatalogue,
         replace_with(R"([["points", "Praha"]])"),
         Reaction::Refused,
         {"one object mapping layer keys to lists of term names"}},
        {"a list that is a text",
         Kind::Catalogue,
         kCatalogue,
         replace_with(R"({"points": "Praha", "lines": []})"),
         Reaction::Refused,
         {"\"points\" must map to an array of term names"}},
        {"a name that is a number",
         Kind::Catalogue,
         kCatalogue,
         replace_with(R"({"points": ["Praha", 7]})"),
         Reaction::Refused,
         {"\"points\", item 2: a term name must be a text"}},
        // Readers look up the keys they know; a stray one harms nobody and is written back untouched.
        {"an unknown layer key",
         Kind::Catalogue,
         kCatalogue,
         replace_with(R"({"points": ["Praha"], "mountains": ["Sn\u011b\u017eka"], "lines": ["Labe"]})"),
         Reaction::Read,
         {},
         [](const Seen& s) {
             ASSERT_NE(s.catalogue->find(LayerKey::Points), nullptr);
             EXPECT_EQ(s.catalogue->find(LayerKey::Points)->front(), "Praha");
             // The stray key is kept and reported under its own name, not dropped.
             EXPECT_EQ(s.catalogue->unknown_keys(), (std::vector<std::string>{"mountains"}));
             // Entries stay in the order of the file: points, mountains, lines. After a save the
             // stray key must still be second, with its name decoded from the escapes.
             ASSERT_EQ(s.catalogue->entries.size(), 3u);
             EXPECT_EQ(s.catalogue->entries[1].second, (TermCatalog::Names{"Sněžka"}));
         }},
        {"number out of range (1e400)",
         Kind::Catalogue,
         kCatalogue,
         replace_with(R"({"points": ["Praha"], "version": 1e400})"),
         Reaction::Refused,
         {"line 1, column 34", "the number 1e400 is too large"}},
        {"NaN literal",
         Kind::Catalogue,
         kCatalogue,
         replace_with(R"({"points": [NaN]})"),
         Reaction::Refused,
         {"line 1, column 13", "expected a JSON value"}},
        {"Infinity literal",
         Kind::Catalogue,
         kCatalogue,
         replace_with(R"({"points": ["Praha"], "x": Infinity})"),
         Reaction::Refused,
         {"line 1, column 28", "expected a JSON value"}},
        {"nesting 100 000 deep",
         Kind::Catalogue,
         kCatalogue,
         replace_with(R"({"points": )" + deep(100000) + "}"),
         Reaction::Refused,
         {"line 1, column 1035", "nested more than 1024 levels deep"}},
        {"duplicate member names",
         Kind::Catalogue,
         kCatalogue,
         replace_with(R"({"points": ["Praha"], "lines": ["Labe"], "points": ["Brno", "Praha"]})"),
         Reaction::Read,
         {},
         [](const Seen& s) {
             // At least two is enough to make the indexing below sound; the exact number is tested
             // at the end.
             ASSERT_GE(s.catalogue->entries.size(), 2u);
             EXPECT_EQ(s.catalogue->entries[0].first, "points");
             // The second "points" list replaces the first one whole and the two are not merged:
             // merging would put Praha in front of Brno.
             const auto& names = s.catalogue->entries[0].second;
             // Not an exact size, because after a save the list may hold the new term as well.
             ASSERT_GE(names.size(), 2u);
             EXPECT_EQ(names[0], "Brno");
             EXPECT_EQ(names[1], "Praha");
             EXPECT_EQ(s.catalogue->entries[1].first, "lines");
             // The repeated key leaves no third entry, and saving a point needs no new key.
             EXPECT_EQ(s.catalogue->entries.size(), 2u);
         }},

        // Quiz sets.
        {"missing", Kind::QuizSet, kSet, dangling_link, Reaction::Refused, {"cannot open", "No such file"}},
        {"empty", Kind::QuizSet, kSet, replace_with(""), Reaction::Refused, {"empty"}},
        {"not UTF-8",
         Kind::QuizSet,
         kSet,
         replace_with("{\"Continent\": \"Evropa\", \"items\": {\"points\": [\"Plze\xF2\"]}}"),
         Reaction::Refused,
         {"line 1, column 51", "not valid UTF-8"}},
        {"byte-order mark",
         Kind::QuizSet,
         kSet,
         replace_with("\xEF\xBB\xBF" + quiz_set("Asie")),
         Reaction::Read,
         {},
         [](const Seen& s) {
             // Asie appears in no other place of this row, so the region can only have come from
             // the text behind the mark.
             EXPECT_EQ(s.entry->continent, "Asie");
             // One polygon and one point; the three empty lists add nothing.
             EXPECT_EQ(s.entry->item_length, 2);
         }},
        {"truncated",
         Kind::QuizSet,
         kSet,
         replace_with(quiz_set("Evropa").substr(0, 60)),
         Reaction::Refused,
         {"the text ends", "line 1, column "}},
        {"not JSON",
         Kind::QuizSet,
         kSet,
         replace_with("Evropa: Praha, Brno"),
         Reaction::Refused,
         {"line 1, column 1", "expected a JSON value"}},
        {"top level not an object",
         Kind::QuizSet,
         kSet,
         replace_with(R"(["Evropa", ["Praha"]])"),
         Reaction::Refused,
         {"a quiz set must be one object with \"Continent\" and \"items\""}},
        {"without \"items\"",
         Kind::QuizSet,
         kSet,
         replace_with(R"({"Continent": "Evropa"})"),
         Reaction::Refused,
         {"the quiz set has no \"items\""}},
        {"an unknown layer key",
         Kind::QuizSet,
         kSet,
         replace_with(R"({"Continent": "Evropa", "items": {"mountains": ["Sn\u011b\u017eka"]}})"),
         Reaction::Refused,
         {"\"mountains\" is not a layer key"}},
        {"\"Continent\" a number",
         Kind::QuizSet,
         kSet,
         replace_with(R"({"Continent": 5, "items": {}})"),
         Reaction::Refused,
         {"\"Continent\" must be a text"}},
        {"a name that is a number",
         Kind::QuizSet,
         kSet,
         replace_with(R"({"Continent": "Evropa", "items": {"points": [7]}})"),
         Reaction::Refused,
         {"\"points\", item 1: a term name must be a text"}},
        {"number out of range (1e400)",
         Kind::QuizSet,
         kSet,
         replace_with(R"({"Continent": "Evropa", "items": {}, "size": -1e400})"),
         Reaction::Refused,
         {"line 1, column 46", "too large"}},
        {"NaN literal",
         Kind::QuizSet,
         kSet,
         replace_with(R"({"Continent": NaN, "items": {}})"),
         Reaction::Refused,
         {"line 1, column 15", "expected a JSON value"}},
        {"Infinity literal",
         Kind::QuizSet,
         kSet,
         replace_with(R"({"Continent": "Evropa", "items": Infinity})"),
         Reaction::Refused,
         {"line 1, column 34", "expected a JSON value"}},
        {"nesting 100 000 deep",
         Kind::QuizSet,
         kSet,
         replace_with(R"({"Continent": "Evropa", "items": {"points": )" + deep(100000) + "}}"),
         Reaction::Refused,
         {"nested more than 1024 levels deep"}},
        {"duplicate member names",
         Kind::QuizSet,
         kSet,
         replace_with(
             R"({"Continent": "Asie", "items": {"points": ["Praha"], "lines": [], "points": ["Brno", "Linec"]}, "Continent": "Evropa"})"),
         Reaction::Read,
         {},
         [](const Seen& s) {
             // "Continent" stands first as Asie and last as Evropa, and the last one counts.
             EXPECT_EQ(s.entry->continent, "Evropa");
             EXPECT_EQ(s.entry->item_list.names(LayerKey::Points), (ItemSet::Names{"Brno", "Linec"}));
             // "points" keeps the place of its first appearance, before "lines", although its
             // names come from the second.
             EXPECT_EQ(s.entry->item_list.entries().front().first, LayerKey::Points);
             // Brno and Linec. A count of 3 would mean that Praha from the replaced list was still
             // being counted.
             EXPECT_EQ(s.entry->item_length, 2);
         }},
    };
    return table;
}

// ---------------------------------------------------------------------------------------------------
// Helpers

// Every record of a level in words, to see that a refused reload changed nothing.
std::string describe(const MapData& level) {
    // Seventeen significant digits are enough to tell any two different doubles apart, so a
    // coordinate that moved only in its last digit still shows. The tables are walked in their own
    // order, so a record that changed place shows too.
    std::ostringstream out;
    out.precision(17);
    for (const auto& [name, r] : level.points)
        out << "P " << name << ' ' << r.geometry.x << ' ' << r.geometry.y << ' ' << r.rank << ' ' << r.capital
            << '\n';
    for (LayerKey key : kAllLayerKeys) {
        // Points have a table of their own type, written above. For the remaining keys the result
        // of shapes is used without a test, so each of them must have a table.
        if (key == LayerKey::Points) continue;
        for (const auto& [name, r] : *level.shapes(key)) {
            out << layer_key_name(key) << ' ' << name;
            for (const ShapePart& part : r.geometry) {
                out << " |";
                for (const Point& p : part.points) out << ' ' << p.x << ',' << p.y;
                // The letter b keeps the box apart from the coordinates, so a number that moved
                // from one to the other would change the text.
                for (double b : part.bbox) out << " b" << b;
            }
            out << '\n';
        }
    }
    return out.str();
}

// Maps path to bytes, so comparing two snapshots finds files that were changed, added or removed.
// With a missing layer file, for instance, a save that quietly created a new one would show up as
// an extra path.
std::map<fs::path, std::string> snapshot(const fs::path& dir) {
    std::map<fs::path, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[e.path()] = contents(e.path());
    return files;
}

// Uses EXPECT throughout, so one run reports all the words that are missing. The whole message is
// added to each failure, since the word alone would not tell what the reader said instead.
void expect_words(const std::string& message, const Row& row, const std::string& file) {
    EXPECT_NE(message.find(file), std::string::npos) << "the message names the file\n" << message;
    for (const std::string& w : row.words)
        EXPECT_NE(message.find(w), std::string::npos) << w << "\n" << message;
}

// Address, leak and thread sanitizers put their name, which ends in "Sanitizer", into their
// reports, and the undefined behaviour sanitizer writes "runtime error". The exit status alone
// would not do, as such a report need not change it.
bool no_sanitizer_report(const std::string& output) {
    return output.find("Sanitizer") == std::string::npos && output.find("runtime error") == std::string::npos;
}

// The position of a layer file in a change mask.
ChangeMask mask_of(const std::string& file) {
    // Starts with no layer marked, and a file name that matches no layer leaves it so.
    ChangeMask mask{};
    // The slash in front of the name makes the whole file name count. Without it,
    // custom_polygons.json would also match a layer stored in polygons.json.
    for (std::size_t i = 0; i < kMaskLayers.size(); ++i)
        if (file.ends_with("/" + std::string(layer_file_name(kMaskLayers[i])))) mask[i] = true;
    return mask;
}

// ---------------------------------------------------------------------------------------------------
// The readers

class BadFilesTest : public SdlTestSuite {
 protected:
    // A fresh copy of the fixture maps for one row.
    void fresh_copy() {
        // The directory is chosen once per test and reused for its rows. This must run before the
        // damage is done and before ctx is used, because it also gives ctx its root.
        if (root.empty()) root = fresh_test_dir("gg_badfiles_");
        // The old copy goes first: fs::copy refuses to overwrite existing files by default, and a
        // file that an earlier row added would otherwise stay for the next one.
        fs::remove_all(root / "maps");
        fs::copy(fs::path(GG_FIXTURES_DIR) / "maps", root / "maps", fs::copy_options::recursive);
        ctx.root = ResourceRoot{root};
    }
    void TearDown() override {
        if (!root.empty()) fs::remove_all(root);
    }
    fs::path maps() const { return root / "maps"; }
    // As the game names it in messages.
    std::string path_of(const Row& row) const { return ctx.root.path("maps/" + row.file).string(); }

    // Returns pointers in the order of the table, so the rows are not copied.
    static std::vector<const Row*> rows_of(std::initializer_list<Kind> kinds) {
        std::vector<const Row*> out;
        for (const Row& r : rows())
            if (std::find(kinds.begin(), kinds.end(), r.kind) != kinds.end()) out.push_back(&r);
        return out;
    }

    fs::path root;
    Surface screen{1920, 1080, Surface::Kind::Opaque};
    RecordingCanvas canvas;
    Fonts fonts;
    InputState input;
    Random random{1};
    // Built from the members above it, and members are initialised in the order of their
    // declaration, so it must stay last. Its root is empty until fresh_copy sets it.
    ScreenContext ctx{screen, canvas, fonts, input, random, ResourceRoot{}};
};

// The same fault names come back for several files, so the file goes in front to tell which row
// failed.
std::string trace(const Row& row) { return row.file + ": " + row.fault; }

TEST_F(BadFilesTest, AtStartUpTheGameStopsInOrderNamingTheFileOrReadsWhatItAccepts) {
    for (const Row* row : rows_of({Kind::Layer, Kind::Catalogue})) {
        SCOPED_TRACE(trace(*row));
        fresh_copy();
        row->damage(maps() / row->file);
        if (row->reaction == Reaction::Refused) {
            // Runs the game as a process of its own, so a crash or a wrong exit status becomes a
            // failed expectation instead of ending the test program.
            const GameRun run = run_game_in(root);
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_TRUE(no_sanitizer_report(run.output)) << run.output;
            EXPECT_NE(run.output.find("Mapová data nelze načíst: "), std::string::npos) << run.output;
            // Compares only the part of the path below the root.
            expect_words(run.output, *row, "maps/" + row->file);
        } else {
            // The game itself would run on until the player quits; the same start-up, in process.
            GameScreens screens{ctx};
            FrameLoop<GameScreens> loop{screens};
            // An exception here is how a refused file would show itself, and with ASSERT the check
            // below does not run on a loop that never started.
            ASSERT_NO_THROW(loop.start());
            EXPECT_TRUE(loop.menu_active());
            // Looks at the loop's own data, which is what the game would go on to play with.
            row->check(Seen{&loop.map_data_h, &loop.Creator_M->objects, nullptr});
        }
    }
}

TEST_F(BadFilesTest, AReloadAfterTheTermCreatorKeepsWhatTheGameHeldOrReadsWhatItAccepts) {
    for (const Row* row : rows_of({Kind::Layer, Kind::Catalogue})) {
        SCOPED_TRACE(trace(*row));
        fresh_copy();
        GameScreens screens{ctx};
        FrameLoop<GameScreens> loop{screens};
        // Starts on whole files, so the loop holds good data before the damage is done. Damaging
        // first would test the start-up again.
        loop.start();
        // All three levels go into one text, because a refused reload must leave the undamaged
        // levels as they were, too.
        const std::string levels_before =
            describe(loop.map_data_h) + describe(loop.map_data_m) + describe(loop.map_data_s);
        const TermCatalog catalogue_before = loop.Creator_M->objects;

        row->damage(maps() / row->file);
        // What the frame loop does when the term creator closes, having saved into this file.
        const ChangeMask changes = mask_of(row->file);
        ::testing::internal::CaptureStderr();
        // All four calls run for each row. With a damaged catalogue no layer is marked as changed,
        // and with a damaged layer file the catalogue is whole. Only one reader should then have
        // something to report, and its message comes first.
        screens.reload_catalog(*loop.Creator_M);
        screens.reload_data("High_quality", changes, loop.map_data_h);
        screens.reload_data("Medium_quality", changes, loop.map_data_m);
        screens.reload_data("Low_quality", changes, loop.map_data_s);
        const std::string said = ::testing::internal::GetCapturedStderr();

        if (row->reaction == Reaction::Refused) {
            const std::string lead =
                row->kind == Kind::Layer ? "map data not reloaded: " : "term catalogue not reloaded: ";
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the output begins with the lead.
            EXPECT_EQ(said.rfind(lead, 0), 0u) << said;
            expect_words(said, *row, path_of(*row));
            EXPECT_EQ(describe(loop.map_data_h) + describe(loop.map_data_m) + describe(loop.map_data_s),
                      levels_before);
            EXPECT_EQ(loop.Creator_M->objects, catalogue_before);
        } else {
            // An accepted file is read without a word; even a mere warning would fail here.
            EXPECT_EQ(said, "");
            row->check(Seen{&loop.map_data_h, &loop.Creator_M->objects, nullptr});
        }
    }
}

// The fixture has two sets and each row adds a third. A refused one must cost neither of the two
// others, and an accepted one must appear next to them.
TEST_F(BadFilesTest, TheMenuLeavesOutADamagedSetAndListsTheOthers) {
    for (const Row* row : rows_of({Kind::QuizSet})) {
        SCOPED_TRACE(trace(*row));
        fresh_copy();
        row->damage(maps() / row->file);
        ::testing::internal::CaptureStderr();
        // The sets are read in the constructor, so only this line stands between the start and the
        // end of the capture.
        MenuLoopManager menu(ctx);
        const std::string said = ::testing::internal::GetCapturedStderr();

        std::vector<std::string> names;
        for (const QuizButton& b : menu.maps) names.push_back(b.name);
        // The order of a directory listing is not fixed, so the names are sorted before they are
        // compared. The order is by bytes, which puts Ř behind the plain letters.
        std::sort(names.begin(), names.end());
        if (row->reaction == Reaction::Refused) {
            EXPECT_EQ(names, (std::vector<std::string>{"Evropa - státy", "Řeky a města"}));
            EXPECT_EQ(said.rfind("quiz set skipped: ", 0), 0u) << said;
            expect_words(said, *row, path_of(*row));
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{"Evropa - státy", "Poškozená", "Řeky a města"}));
            EXPECT_EQ(said, "");
            auto entry = std::find_if(menu.maps.begin(), menu.maps.end(),
                                      [](const QuizButton& b) { return b.name == "Poškozená"; });
            // Guards the dereference below. It stands in the test itself, so a failure ends the
            // test and the remaining rows are not run.
            ASSERT_NE(entry, menu.maps.end());
            row->check(Seen{nullptr, nullptr, &*entry});
        }
        // The menu still draws and takes a frame.
        input.mouse_x = 1500;
        // Run for refused rows as well, to show that leaving a set out does not harm the menu
        // afterwards.
        EXPECT_EQ(menu.update(0).code, 0);
    }
}

TEST_F(BadFilesTest, TheTermCreatorRefusesToSaveIntoADamagedFileAndKeepsTheShape) {
    for (const Row* row : rows_of({Kind::Layer, Kind::Catalogue})) {
        SCOPED_TRACE(trace(*row));
        fresh_copy();
        // The levels are loaded while the files are whole, so the first to meet the damage is the
        // save with its own reading of the file.
        MapData high = load_data(ctx.root, "High_quality");
        MapData medium = load_data(ctx.root, "Medium_quality");
        MapData low = load_data(ctx.root, "Low_quality");
        ItemSet placeholder;
        Term_Creator_Manager tc(ctx, high, medium, low, placeholder);
        // A shape of the layer whose file is damaged (a point for the catalogue rows).
        Term_Creator_Manager::Shape shape;
        // The shape decides which layer the save goes to. A line belongs to the rivers file and a
        // polygon to the custom one; with the wrong shape the save might never open the damaged
        // file, and the row would test nothing.
        if (row->file == kRivers)
            shape = {{{15.0, 49.0}, {16.0, 50.0}, {17.0, 49.5}}, false};
        else if (row->file == kCustom)
            shape = {{{15.0, 49.0}, {16.0, 49.0}, {16.0, 50.0}}, true};
        else
            shape = {{{15.0, 49.0}}, false};
        // The local shape stays as a copy to compare with after the save.
        tc.new_term = shape;
        tc.term_name = "Nové místo";

        row->damage(maps() / row->file);
        // Taken after the damage and before the save, so the damaged file is part of the
        // comparison and must itself stay byte for byte as it was.
        const auto files = snapshot(maps());
        ::testing::internal::CaptureStderr();
        const bool saved = tc.save_term();
        const std::string said = ::testing::internal::GetCapturedStderr();

        if (row->reaction == Reaction::Refused) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(said.rfind("term not saved: ", 0), 0u) << said;
            expect_words(said, *row, path_of(*row));
            // Covers the catalogue and the three levels together. A save that wrote one file and
            // then failed on the next would be caught here.
            EXPECT_EQ(snapshot(maps()), files) << "nothing was written";
            // No layer may be marked as changed when nothing was written, since the mask tells
            // which files to reload.
            EXPECT_EQ(tc.changes, ChangeMask{});
            // The shape and the name must survive, so that the player can save again once the file
            // is mended.
            EXPECT_EQ(tc.new_term.points, shape.points);
            EXPECT_EQ(tc.term_name, "Nové místo");
        } else {
            EXPECT_TRUE(saved) << said;
            // What the next start reads: the files as the save left them.
            const MapData reread = load_data(ctx.root, "High_quality");
            // Read straight from the file and not taken from the term creator, whose copy in
            // memory might differ from what was written.
            const TermCatalog catalogue = TermCatalog::read(maps() / "terms.json");
            // The same check as for the other readers, now on rewritten files: the save must keep
            // what was accepted, such as the unknown layer key or the part without points.
            row->check(Seen{&reread, &catalogue, nullptr});
            // Follows the choice of the shape above, and the two must be changed together.
            // Catalogue rows save a point and so end in the last case.
            const LayerKey layer = row->file == kRivers   ? LayerKey::Lines
                                   : row->file == kCustom ? LayerKey::NewPolygons
                                                          : LayerKey::Points;
            EXPECT_TRUE(reread.contains(layer, "Nové místo"));
        }
    }
}

// The loader reads a name that a file holds twice as its later record: a save under that name must
// leave the new record alone, in the place of the first.
TEST_F(BadFilesTest, SavingANameThatAFileHoldsTwiceLeavesOnlyTheNewRecord) {
    fresh_copy();
    // The save goes to each of the three levels, so each gets the doubled name.
    const std::vector<std::string> levels = {"High_quality", "Medium_quality", "Low_quality"};
    for (const std::string& level : levels) {
        // The second insertion lands in front of the first. The file then starts with the record
        // at 1.0, 1.0 and rank 4, followed by the one at 2.0, 2.0 and rank 5, so a leftover of
        // either can be told from the new record.
        const fs::path file = maps() / level / "cities.json";
        insert_record(R"("Nové místo": {"geometry": [2.0, 2.0], "rank": 5, "capital": true})")(file);
        insert_record(R"("Nové místo": {"geometry": [1.0, 1.0], "rank": 4, "capital": true})")(file);
    }
    // Loading already folds the two records into one in memory. The files still hold both, and it
    // is the files that the save has to put right.
    MapData high = load_data(ctx.root, "High_quality");
    MapData medium = load_data(ctx.root, "Medium_quality");
    MapData low = load_data(ctx.root, "Low_quality");
    ItemSet placeholder;
    Term_Creator_Manager tc(ctx, high, medium, low, placeholder);
    tc.new_term = {{{15.0, 49.0}}, false};
    tc.term_name = "Nové místo";
    ASSERT_TRUE(tc.save_term());

    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        // The table is taken out by value, because the loaded level is a temporary that is gone
        // after this statement.
        const PointTable points = load_data(ctx.root, level).points;
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.entries().front().first, "Nové místo");
        EXPECT_EQ(points.entries().front().second.geometry, (Point{15.0, 49.0}));
        // The old records have ranks 4 and 5, so a 2 can only come from the save.
        EXPECT_EQ(points.entries().front().second.rank, 2);
        const std::string text = contents(maps() / level / "cities.json");
        EXPECT_EQ(text.find("Nov\\u00e9 m\\u00edsto"), text.rfind("Nov\\u00e9 m\\u00edsto")) << "one record";
    }
}

// The reaction decided for a part without points: read, then drawn as nothing and never hit. The
// quiz asks such terms, draws them at every level and judges presses on them, on the real canvas.
TEST_F(BadFilesTest, ATermWhosePartHasNoPointsIsAskedDrawnAndMissedWithoutHarm) {
    fresh_copy();
    for (const char* level : {"High_quality", "Medium_quality", "Low_quality"}) {
        // The two boxes differ on purpose: the river's is a single spot at 0, 0, while the area's
        // covers 10 to 20 by 40 to 50. The area thus has a box that can be pressed although there
        // is nothing inside it.
        insert_record(R"("Prázdná": {"geometry": [{"points": [], "bbox": [0, 0, 0, 0]}]})")(maps() / level /
                                                                                            "rivers.json");
        insert_record(R"("Prázdné": {"geometry": [{"points": [], "bbox": [10, 40, 20, 50]}]})")(
            maps() / level / "polygons.json");
    }
    // Declared before the canvas that holds its address, so that it is destroyed after it. The
    // drawing is recorded and also really carried out.
    SurfaceCanvas real;
    RecordingCanvas painting(&real);
    // A context of its own, because the fixture's ctx draws on a canvas without a real one behind
    // it. It takes over ctx.root, so fresh_copy must have run.
    ScreenContext painted{screen, painting, fonts, input, random, ctx.root};
    GameScreens screens{painted};
    FrameLoop<GameScreens> loop{screens};
    ASSERT_NO_THROW(loop.start());
    // Only the two empty terms are asked, so each question meets the case under test.
    const ItemSet asked{{LayerKey::Lines, {"Prázdná"}}, {LayerKey::Polygons, {"Prázdné"}}};
    auto quiz = screens.make_quiz(loop.map_data_h, loop.map_data_m, loop.map_data_s, asked);

    std::uint32_t ticks = 0;
    auto frame = [&] {
        // Each frame moves the clock on by 16, and the recording is cleared first, so the recorded
        // calls are those of the latest frame only.
        input.ticks = ticks += 16;
        painting.clear();
        quiz->update();
    };
    input.mouse_x = 1000;
    input.mouse_y = 500;
    // One frame without a press comes first, so that the first press is a change from released to
    // pressed.
    frame();
    for (int press = 0; press < 4; ++press) {
        ASSERT_TRUE(quiz->tested_place.has_value());
        // Copied, because the press moves the quiz on and tested_place will then name another
        // term.
        const TermRef asked_term = *quiz->tested_place;
        // On the box the empty area's bbox gives it, and where the river's would be.
        input.mouse_x = press % 2 ? 900 : 900 + 7 * 15;
        input.mouse_y = press % 2 ? 900 : 900 - 7 * 45;
        input.left = true;
        frame();
        // The button is let go for a whole frame, so the next turn of the loop is a new press and
        // not the same one held down.
        input.left = false;
        frame();
        EXPECT_EQ(quiz->previous_term, asked_term) << "the press was judged";
        // Goes through the frame after the release, the last one recorded, looking for the colour
        // that marks a hit.
        for (const auto& call : painting.calls())
            EXPECT_NE(call.color, (Color{50, 200, 50})) << "never a hit";
    }
    // Naming mode highlights the asked term; zoomed in, the finer levels draw it too.
    quiz->switch_modes(2);
    // Each step turns the wheel once over the middle of the 1920 by 1080 screen and then draws a
    // frame, so the levels passed on the way in are drawn as well, not only the last one.
    for (int step = 0; step < 12; ++step) {
        Event wheel = Event::wheel(1);
        wheel.pointer = {960, 540, false, false, false};
        quiz->input(wheel);
        frame();
    }
    // After the presses and the zooming the quiz must still be running, neither closed nor ended
    // by the empty terms.
    EXPECT_TRUE(quiz->active);
}

}  // namespace
