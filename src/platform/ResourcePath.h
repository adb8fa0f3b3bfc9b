#pragma once

#include <filesystem>
#include <string_view>

// The folder below which every data file ("maps/...") is found. Passed to whatever reads or writes
// data files, so tests can point it at a scratch copy.
struct ResourceRoot {
    std::filesystem::path base;

    // The relative path (forward slashes) placed below the base.
    std::filesystem::path path(std::string_view relative) const;

    // The root of this run: the working directory, made absolute. (We ship no self-unpacking build,
    // so there is no separate resource directory to prefer.)
    static ResourceRoot current();
};

// Full path of a data file below the current run's root.
std::filesystem::path resource_path(std::string_view relative);
