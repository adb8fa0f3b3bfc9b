/*
 * Turns the bytes of a compiled gettext catalogue into an owned hash map and answers lookups from
 * it. The byte order is settled first, because every later number is decoded by it. The id and
 * translation tables are then walked in step, entry i of one pairing with entry i of the other.
 */
#include "MoCatalog.h"

#include <cstdint>
#include <string>

#include "mapdata/DataError.h"

namespace {

constexpr std::uint32_t kMagic = 0x950412de;

class Reader {
 public:
    Reader(std::string_view bytes, std::string_view source) : bytes_(bytes), source_(source) {}

    [[noreturn]] void fail(std::size_t offset, const std::string& what) const {
        throw DataError(std::string(source_) + ": byte " + std::to_string(offset) + ": " + what);
    }

    std::uint32_t word(std::size_t offset) const {
        // The second test catches an offset so large that adding 4 wraps round and passes the
        // first.
        if (offset + 4 > bytes_.size() || offset + 4 < offset)
            fail(offset, "file ends inside a 4-byte field");
        auto b = [&](std::size_t i) {
            // Without the unsigned step, a signed char 0xDE would widen to 0xFFFFFFDE and spoil
            // the higher bytes.
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[offset + i]));
        };
        return big_endian_ ? (b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3))
                           : (b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0));
    }

    void detect_byte_order() {
        if (word(0) == kMagic) return;
        big_endian_ = true;
        if (word(0) != kMagic) fail(0, "not a gettext .mo file (bad magic number)");
    }

    // The string described by the table entry at `entry`: its length, then its offset.
    std::string_view string_at(std::size_t entry) const {
        std::uint32_t length = word(entry);
        std::uint32_t offset = word(entry + 4);
        // Summed in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 and pass.
        if (static_cast<std::uint64_t>(offset) + length > bytes_.size())
            fail(entry, "string of " + std::to_string(length) + " bytes at " + std::to_string(offset) +
                            " runs past the end of the file");
        return bytes_.substr(offset, length);
    }

 private:
    std::string_view bytes_;
    std::string_view source_;
    bool big_endian_ = false;
};

// Plural entries hold their forms separated by NUL; the first is the singular.
std::string_view first_form(std::string_view s) { return s.substr(0, s.find('\0')); }

}  // namespace

MoCatalog MoCatalog::parse(std::string_view bytes, std::string_view source_name) {
    Reader r(bytes, source_name);
    r.detect_byte_order();
    std::uint32_t count = r.word(8);
    std::uint32_t originals = r.word(12);
    std::uint32_t translations = r.word(16);
    MoCatalog catalog;
    catalog.entries_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Table entries are 8 bytes, so entry 3 starts 24 bytes in.
        std::string_view id = first_form(r.string_at(originals + std::size_t{8} * i));
        std::string_view text = first_form(r.string_at(translations + std::size_t{8} * i));
        if (id.empty() || text.empty()) continue;
        // Copied, as the views point into the caller's bytes; a repeated id keeps its first
        // translation.
        catalog.entries_.emplace(std::string(id), std::string(text));
    }
    return catalog;
}

const std::string* MoCatalog::find(std::string_view id) const {
    auto it = entries_.find(std::string(id));
    return it == entries_.end() ? nullptr : &it->second;
}
