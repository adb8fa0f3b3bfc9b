#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/LearningKeeper.h"
#include "mapdata/JsonValue.h"
#include "mapdata/JsonWriter.h"
#include "mapdata/MapData.h"
#include "platform/Files.h"

namespace learning_test {

namespace fs = std::filesystem;

// A High level holding just these terms; the record asks it nothing but whether a term exists.
inline MapData level_of(const std::vector<TermRef>& terms) {
    MapData level;
    for (const TermRef& t : terms) {
        if (t.layer == LayerKey::Points)
            level.points.set(t.name, PointRecord{});
        else
            level.shapes(t.layer)->set(t.name, ShapeRecord{});
    }
    return level;
}

// The names a level holds, by layer key, as the review-set oracle reads them.
inline std::string names_json(const MapData& level) {
    json::Object layers;
    for (LayerKey key : kAllLayerKeys) {
        json::Array names;
        if (key == LayerKey::Points)
            for (const auto& entry : level.points) names.emplace_back(entry.first);
        else
            for (const auto& entry : *level.shapes(key)) names.emplace_back(entry.first);
        layers.emplace_back(std::string(layer_key_name(key)), json::Value(std::move(names)));
    }
    return json::dump_compact(json::Value(std::move(layers)));
}

// What python3 makes of the record at `progress` with the level `high`: the review set's bytes, or
// nullopt when it says no term is due.
inline std::optional<std::string> python_review_set(const fs::path& progress, const MapData& high,
                                                    const fs::path& scratch) {
    const fs::path names = scratch / "high_names.json";
    write_file_atomic(names, names_json(high));
    const std::string cmd = "python3 '" + std::string(GG_SOURCE_DIR) + "/tests/learning/review_set.py' '" +
                            progress.string() + "' '" + names.string() + "'";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run python3";
        return std::nullopt;
    }
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    const int st = ::pclose(pipe);
    const int status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (status == 3) return std::nullopt;
    if (status != 0) ADD_FAILURE() << "python3 failed (status " << status << ")";
    return out;
}

// The file's bytes, or nullopt when there is no such file.
inline std::optional<std::string> file_bytes(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    return read_file(file);
}

// A clock the test moves by hand (seconds since the Unix epoch).
struct TestClock {
    std::int64_t now = 1'750'000'000;
    LearningKeeper::WallClock fn() {
        return [this] { return now; };
    }
};

}  // namespace learning_test
