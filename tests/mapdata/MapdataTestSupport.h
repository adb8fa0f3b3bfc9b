#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mapdata/MapData.h"

// A fresh folder below the system's temporary folder, removed again when the test ends.
class ScratchDir {
 public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

 private:
    std::filesystem::path path_;
};

// The hand-made maps under tests/fixtures ("<root>/maps/...").
std::filesystem::path fixture_root();

// Python's json module on `json_text`: json.dumps(json.loads(text), indent=4) when `indented`,
// json.dumps(json.loads(text)) otherwise (a name given twice in an object comes out once, with the
// later value in the first one's place). Fails the test when python3 cannot be run.
std::string python_dumps(const std::string& json_text, bool indented);
// The same for many texts with one start of python3, which is slow on a busy machine.
std::vector<std::string> python_dumps(const std::vector<std::string>& json_texts, bool indented);

// A layer file's text with one member set, as Python rewrites it whole:
// t = json.loads(table); t[name] = json.loads(value); json.dumps(t, indent=4).
struct MemberEdit {
    std::string table, name, value;
};
std::vector<std::string> python_set_members(const std::vector<MemberEdit>& edits);

// Tables equal member by member, in order, with every record field equal.
bool same_table(const PointTable& a, const PointTable& b);
bool same_table(const ShapeTable& a, const ShapeTable& b);
bool same_level(const MapData& a, const MapData& b);
