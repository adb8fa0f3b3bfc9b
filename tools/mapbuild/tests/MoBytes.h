/*
 * Builds a gettext .mo catalogue in memory from id and translation pairs, in either byte order,
 * keeping the order in which the pairs are given.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A .mo file as msgfmt lays it out: header, table of originals, table of translations, strings.
inline std::string make_mo(const std::vector<std::pair<std::string, std::string>>& entries,
                           bool big_endian = false) {
    auto word = [&](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            int shift = big_endian ? 8 * (3 - i) : 8 * i;
            out += static_cast<char>((v >> shift) & 0xff);
        }
    };
    std::uint32_t n = static_cast<std::uint32_t>(entries.size());
    // The header is seven 4-byte words, and each table entry is two, a length and an offset. Five
    // entries put the tables at 28 and 68 and the strings at 108.
    std::uint32_t originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
    std::string head, table_o, table_t, data;
    for (std::uint32_t v : {0x950412deu, 0u, n, originals, translations, 0u, 0u}) word(head, v);
    for (const auto& [id, text] : entries) {
        word(table_o, static_cast<std::uint32_t>(id.size()));
        // The offset counts from the start of the file and is taken before the string is appended.
        word(table_o, strings + static_cast<std::uint32_t>(data.size()));
        data += id + '\0';
    }
    for (const auto& [id, text] : entries) {
        word(table_t, static_cast<std::uint32_t>(text.size()));
        word(table_t, strings + static_cast<std::uint32_t>(data.size()));
        data += text + '\0';
    }
    return head + table_o + table_t + data;
}
