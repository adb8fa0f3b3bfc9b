#include "ui/TextCache.h"

#include "platform/Font.h"

namespace {
std::uint32_t pack(Color c) {
    return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}
}  // namespace

const Surface& TextCache::render(const Font& font, std::string_view text, Color colour) {
    Key key{&font, pack(colour), std::string(text)};
    if (auto it = current_.find(key); it != current_.end()) return it->second;
    // Moving the node keeps the surface where it is, so what the caller got last frame stays valid.
    if (auto node = previous_.extract(key)) return current_.insert(std::move(node)).position->second;
    return current_.emplace(std::move(key), font.render(text, colour)).first->second;
}

void TextCache::next_frame() {
    previous_ = std::move(current_);
    current_.clear();
}
