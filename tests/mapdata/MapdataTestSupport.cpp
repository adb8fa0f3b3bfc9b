/*
 * Gives the map data tests throwaway folders, reference JSON output from Python and exact
 * comparison of loaded tables. Each oracle call writes a script and its framed input into a folder
 * of its own, runs python3 through the shell and splits the framed output back into strings.
 * Trouble with python3 is recorded as a test failure rather than thrown, so callers go on with
 * fewer results than they asked for. The table comparisons share one template that walks two
 * tables in step and takes the record comparison as a parameter.
 */
#include "MapdataTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// Keeps apart several folders made by one process within one test, as when a test holding a
// ScratchDir also calls the oracle.
int next_scratch_number() {
    static std::atomic<int> counter{0};
    return counter++;
}

// Reads texts framed as "<byte count>\n<bytes>" from stdin and writes each dump framed the same
// way; argv[1] is "indented" or "compact", or "set": then the frames come in threes (a table, a
// member name, the member's value) and each table is dumped indented with the member set, as a
// layer file rewritten whole would be. A byte-order mark is skipped, as a reader of files does.
constexpr const char* kOracle = R"PY(
import json, sys
data = sys.stdin.buffer.read()
frames = []
pos = 0
while pos < len(data):
    newline = data.index(b'\n', pos)
    size = int(data[pos:newline])
    frames.append(data[newline + 1:newline + 1 + size].decode('utf-8-sig'))
    pos = newline + 1 + size
out = []
if sys.argv[1] == 'set':
    for i in range(0, len(frames), 3):
        table = json.loads(frames[i])
        table[frames[i + 1]] = json.loads(frames[i + 2])
        out.append(json.dumps(table, indent=4))
else:
    for text in frames:
        v = json.loads(text)
        out.append(json.dumps(v, indent=4) if sys.argv[1] == 'indented' else json.dumps(v))
sys.stdout.buffer.write(b''.join(b'%d\n' % len(d) + d for d in (o.encode('utf-8') for o in out)))
)PY";

}  // namespace

ScratchDir::ScratchDir() {
    // Null outside a running test, hence the fallback name.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "none";
    // Parameterized tests have slashes in their names, which would otherwise split the folder name
    // into nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    path_ = fs::temp_directory_path() / ("gg_mapdata_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(next_scratch_number()) + "_" + name);
    // A process that was killed may have left a folder behind, and process ids are reused, so the
    // folder is emptied before use.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // The overload with an error code does not throw on a file system error; an exception leaving
    // a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path fixture_root() { return fs::path(GG_FIXTURES_DIR); }

std::string python_dumps(const std::string& json_text, bool indented) {
    // The explicit vector picks the list overload. When the oracle failed the list is empty and
    // the caller gets an empty string, with the failure already recorded.
    std::vector<std::string> out = python_dumps(std::vector<std::string>{json_text}, indented);
    return out.empty() ? std::string() : out[0];
}

namespace {

// Runs the oracle in `mode` on the frames; one result per `results` frames expected.
std::vector<std::string> run_oracle(const char* mode, const std::vector<std::string>& frames,
                                    std::size_t results) {
    ScratchDir dir;
    fs::path script = dir.path() / "oracle.py";
    fs::path input = dir.path() / "input";
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before python3 starts.
    std::ofstream(script, std::ios::binary) << kOracle;
    {
        std::ofstream framed(input, std::ios::binary);
        // The size counts bytes, not characters, and the script slices bytes before decoding. The
        // text {} is framed as 2, a line break, then {}.
        for (const auto& text : frames) framed << text.size() << '\n' << text;
    }
    std::string command = "python3 '" + script.string() + "' " + mode + " < '" + input.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run python3";
        return {};
    }
    std::string all;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) all.append(buf, n);
    // Waits for the child to end. popen succeeds once the shell starts, so a missing python3 or an
    // exception in the script shows up only in this status.
    int status = ::pclose(pipe);
    if (status != 0) {
        ADD_FAILURE() << "python3 failed (status " << status << ")";
        return {};
    }
    std::vector<std::string> out;
    std::size_t pos = 0;
    // For the output "2\n{}3\n[1]" the first line break is at 1 and the size is 2, so the next
    // frame starts at 1 + 1 + 2 = 4.
    while (pos < all.size()) {
        std::size_t newline = all.find('\n', pos);
        std::size_t size = std::stoul(all.substr(pos, newline - pos));
        out.push_back(all.substr(newline + 1, size));
        pos = newline + 1 + size;
    }
    // A wrong count is recorded but the list is still returned, so callers must not index past its
    // size.
    if (out.size() != results) ADD_FAILURE() << "python3 gave " << out.size() << " results";
    return out;
}

}  // namespace

std::vector<std::string> python_dumps(const std::vector<std::string>& json_texts, bool indented) {
    return run_oracle(indented ? "indented" : "compact", json_texts, json_texts.size());
}

std::vector<std::string> python_set_members(const std::vector<MemberEdit>& edits) {
    std::vector<std::string> frames;
    // The order must match the script, which reads table, name and value at i, i + 1 and i + 2.
    // The name goes as plain text, while the other two are parsed as JSON.
    for (const MemberEdit& e : edits) {
        frames.push_back(e.table);
        frames.push_back(e.name);
        frames.push_back(e.value);
    }
    return run_oracle("set", frames, edits.size());
}

namespace {

bool same_point_record(const PointRecord& a, const PointRecord& b) {
    return a.geometry == b.geometry && a.rank == b.rank && a.capital == b.capital;
}

bool same_shape_record(const ShapeRecord& a, const ShapeRecord& b) {
    // Checked first, since the loop indexes both lists by the size of one.
    if (a.geometry.size() != b.geometry.size()) return false;
    for (std::size_t i = 0; i < a.geometry.size(); ++i)
        if (a.geometry[i].points != b.geometry[i].points || a.geometry[i].bbox != b.geometry[i].bbox)
            return false;
    return true;
}

// Entries are compared by position, so the same members in another order count as different.
// Comparing the address that find gives, not just the record's value, shows that the index of the
// first table leads to this very entry.
template <class Table, class Same>
bool same_entries(const Table& a, const Table& b, Same same) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto& [name_a, record_a] = a.entries()[i];
        const auto& [name_b, record_b] = b.entries()[i];
        if (name_a != name_b || !same(record_a, record_b)) return false;
        // The name index must agree with the order.
        if (a.find(name_a) != &record_a) return false;
    }
    return true;
}

}  // namespace

bool same_table(const PointTable& a, const PointTable& b) { return same_entries(a, b, same_point_record); }
bool same_table(const ShapeTable& a, const ShapeTable& b) { return same_entries(a, b, same_shape_record); }

// Compares only the five tables; loaded_from is left out, so equal data read from different files
// counts as equal.
bool same_level(const MapData& a, const MapData& b) {
    return same_table(a.points, b.points) && same_table(a.polygons, b.polygons) &&
           same_table(a.blue_polygons, b.blue_polygons) && same_table(a.lines, b.lines) &&
           same_table(a.new_polygons, b.new_polygons);
}
