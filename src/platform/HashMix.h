#pragma once

#include <bit>
#include <cstdint>

// A 64-bit running sum of words, for telling whether two sequences of drawing are the same: one
// multiply and one shift a word, mixing well enough that sequences that differ anywhere come out
// different but for a chance of 2^-64.
inline constexpr std::uint64_t kHashSeed = 0x243F6A8885A308D3ull;

inline std::uint64_t hash_step(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

inline std::uint64_t hash_step(std::uint64_t h, double value) {
    return hash_step(h, std::bit_cast<std::uint64_t>(value));
}
