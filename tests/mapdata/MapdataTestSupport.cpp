#include "MapdataTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

int next_scratch_number() {
    static std::atomic<int> counter{0};
    return counter++;
}

// Reads texts framed as "<byte count>\n<bytes>" from stdin and writes each dump framed the same
// way; argv[1] is "indented" or "compact".
constexpr const char* kOracle = R"PY(
import json, sys
class Pairs(dict):
    def __init__(self, pairs):
        super().__init__(pairs)
        self._pairs = pairs
    def items(self):
        return self._pairs
data = sys.stdin.buffer.read()
out = []
pos = 0
while pos < len(data):
    newline = data.index(b'\n', pos)
    size = int(data[pos:newline])
    text = data[newline + 1:newline + 1 + size].decode('utf-8')
    pos = newline + 1 + size
    v = json.loads(text, object_pairs_hook=Pairs)
    dumped = (json.dumps(v, indent=4) if sys.argv[1] == 'indented' else json.dumps(v)).encode('utf-8')
    out.append(b'%d\n' % len(dumped) + dumped)
sys.stdout.buffer.write(b''.join(out))
)PY";

}  // namespace

ScratchDir::ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "none";
    for (char& c : name)
        if (c == '/') c = '_';
    path_ = fs::temp_directory_path() / ("gg_mapdata_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(next_scratch_number()) + "_" + name);
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path fixture_root() { return fs::path(GG_FIXTURES_DIR); }

std::string python_dumps(const std::string& json_text, bool indented) {
    std::vector<std::string> out = python_dumps(std::vector<std::string>{json_text}, indented);
    return out.empty() ? std::string() : out[0];
}

std::vector<std::string> python_dumps(const std::vector<std::string>& json_texts, bool indented) {
    ScratchDir dir;
    fs::path script = dir.path() / "oracle.py";
    fs::path input = dir.path() / "input";
    std::ofstream(script, std::ios::binary) << kOracle;
    {
        std::ofstream framed(input, std::ios::binary);
        for (const auto& text : json_texts) framed << text.size() << '\n' << text;
    }
    std::string command = "python3 '" + script.string() + "' " + (indented ? "indented" : "compact") +
                          " < '" + input.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run python3";
        return {};
    }
    std::string all;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) all.append(buf, n);
    int status = ::pclose(pipe);
    if (status != 0) {
        ADD_FAILURE() << "python3 failed (status " << status << ")";
        return {};
    }
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t newline = all.find('\n', pos);
        std::size_t size = std::stoul(all.substr(pos, newline - pos));
        out.push_back(all.substr(newline + 1, size));
        pos = newline + 1 + size;
    }
    if (out.size() != json_texts.size()) ADD_FAILURE() << "python3 gave " << out.size() << " results";
    return out;
}

namespace {

bool same_point_record(const PointRecord& a, const PointRecord& b) {
    return a.geometry == b.geometry && a.rank == b.rank && a.capital == b.capital;
}

bool same_shape_record(const ShapeRecord& a, const ShapeRecord& b) {
    if (a.geometry.size() != b.geometry.size()) return false;
    for (std::size_t i = 0; i < a.geometry.size(); ++i)
        if (a.geometry[i].points != b.geometry[i].points || a.geometry[i].bbox != b.geometry[i].bbox)
            return false;
    return true;
}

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

bool same_level(const MapData& a, const MapData& b) {
    return same_table(a.points, b.points) && same_table(a.polygons, b.polygons) &&
           same_table(a.blue_polygons, b.blue_polygons) && same_table(a.lines, b.lines) &&
           same_table(a.new_polygons, b.new_polygons);
}
