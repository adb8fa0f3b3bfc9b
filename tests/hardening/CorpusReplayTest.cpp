// The fuzzers' seeds and every input they ever found a fault with, run through the very functions the
// fuzzers call: a fixed finding stays fixed, and the check needs no clang.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace fuzz {
// Test names and ctest show the target by name.
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }
}  // namespace fuzz

namespace {

class CorpusReplay : public ::testing::TestWithParam<fuzz::Target> {};

std::vector<fs::path> inputs_in(const fs::path& dir) {
    std::vector<fs::path> files;
    if (!fs::is_directory(dir)) return files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST_P(CorpusReplay, EverySeedAndEveryPastFindingPasses) {
    const fuzz::Target& target = GetParam();
    const fs::path fuzz_dir = fs::path(GG_SOURCE_DIR) / "fuzz";
    const std::vector<fs::path> seeds = inputs_in(fuzz_dir / "corpus" / target.name);
    // An empty list would pass without trying anything: the folder is where the fuzzer starts.
    ASSERT_FALSE(seeds.empty()) << "no seeds in fuzz/corpus/" << target.name;
    std::vector<fs::path> all = seeds;
    for (const fs::path& f : inputs_in(fuzz_dir / "regressions" / target.name)) all.push_back(f);
    for (const fs::path& file : all) {
        const std::string data = read_file(file);
        try {
            target.run(data);
        } catch (const std::exception& e) {
            ADD_FAILURE() << file.lexically_relative(fuzz_dir).string() << ": " << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(fuzz::kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
