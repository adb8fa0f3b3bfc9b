#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/JsonValue.h"

// The text of a layer file with the member `name` set to `record`, in the indented layout of
// json::dump_indented: the member keeps its place when the name is there (and any later members of
// that name go), and goes at the end otherwise. The result
// is the same text as parsing the whole file, setting the member and writing the whole table again.
//
// A term-creator save rewrites files of some 30 MB. When `text` already has the writer's layout (as
// every file the game or the map builder wrote has), only the one member is written anew and the rest
// is copied as it stands, which takes tens of milliseconds where the whole round trip takes half a
// second. Any other text goes the whole way. Throws DataError (naming `source_name`) when the text is not
// JSON or not an object, and std::invalid_argument when `name` or `record` cannot be written.
class IndentedLayoutScan;
// `scanned`, when given and done, is a scan of this very text, which then is not scanned again.
std::string set_layer_member(std::string_view text, std::string_view source_name, const std::string& name,
                             const json::Value& record, const IndentedLayoutScan* scanned = nullptr);

// Whether `text` is a JSON object laid out as json::dump_indented lays out one: pure ASCII, one
// member or element per line, four spaces of indentation per level, a container opened at the end of
// a line and closed at the start of one, ": " after names, "," after every item but the last, escapes
// in the writer's own forms, no line break at the end, every number in the writer's shortest form
// of its value, no name twice in one object. Such a text is what the writer gives for the table the
// reader reads from it, byte for byte, so its untouched members may be copied as they stand.
bool has_indented_layout(std::string_view text);

// A top-level member of a text in that layout, as offsets into the text.
struct LayerMember {
    std::size_t begin, end;  // its lines, without the ",\n" after it
    std::size_t key_begin, key_length;  // its name as written, quotes included
};

// has_indented_layout in steps, so a file of 30 MB can be checked a little in each frame: each
// step() reads on for about `budget` bytes (whole lines) of `text`, which must be the same text at
// every step. Returns true once the verdict is in.
class IndentedLayoutScan {
   public:
    IndentedLayoutScan();
    ~IndentedLayoutScan();
    IndentedLayoutScan(IndentedLayoutScan&&) noexcept;
    IndentedLayoutScan& operator=(IndentedLayoutScan&&) noexcept;

    bool step(std::string_view text, std::size_t budget);
    bool done() const { return verdict_ != Verdict::Reading; }
    // How far the scan has read.
    std::size_t position() const { return pos_; }
    // Done, and the text has the writer's layout.
    bool indented() const { return verdict_ == Verdict::Indented; }
    // When indented(): the table's members in file order.
    const std::vector<LayerMember>& members() const { return members_; }

   private:
    enum class Verdict { Reading, Indented, Other };
    struct State;
    std::unique_ptr<State> state_;
    Verdict verdict_ = Verdict::Reading;
    std::size_t pos_ = 0;
    std::vector<LayerMember> members_;
};

// set_layer_member for a text whose layout a scan has confirmed, given as the pieces of the new text
// in order: views into `text`, into `replacement` (which receives the member's new lines) and into
// static storage. Nothing of the 30 MB is copied; write the pieces out while both strings live.
// Throws std::invalid_argument when `name` or `record` cannot be written.
std::vector<std::string_view> splice_layer_member(std::string_view text,
                                                  const std::vector<LayerMember>& members,
                                                  const std::string& name, const json::Value& record,
                                                  std::string& replacement);
