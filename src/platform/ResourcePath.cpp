/*
 * Joins relative names onto a base folder; resource_path reads the working directory afresh on
 * every call.
 */
#include "platform/ResourcePath.h"

std::filesystem::path ResourceRoot::path(std::string_view relative) const {
    return base / std::filesystem::path(relative);
}

ResourceRoot ResourceRoot::current() { return ResourceRoot{std::filesystem::current_path()}; }

std::filesystem::path resource_path(std::string_view relative) {
    return ResourceRoot::current().path(relative);
}
