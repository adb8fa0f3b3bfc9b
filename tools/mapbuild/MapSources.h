#pragma once

#include <filesystem>

// Where the builder finds its inputs.
struct MapSources {
    std::filesystem::path naturalearth;  // the Natural Earth GeoJSON files (ne_10m_lakes.json, ...)
    std::filesystem::path world_atlas;   // world-atlas' countries-10m.json, -50m, -110m
    std::filesystem::path data;          // our name tables and sample quiz sets
    // Debian's iso-codes and libgeonames-common, where those packages put them.
    std::filesystem::path iso_json = "/usr/share/iso-codes/json/iso_3166-1.json";
    std::filesystem::path iso_mo = "/usr/share/locale/cs/LC_MESSAGES/iso_3166-1.mo";
    std::filesystem::path geonames_mo = "/usr/share/locale/cs/LC_MESSAGES/geonames.mo";
};
