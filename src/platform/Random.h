#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

// The game's source of chance, passed to whatever draws at random.
class Random {
 public:
    // A fixed seed gives the same draws every run (tests).
    explicit Random(std::uint64_t seed);
    // Seeded from the system's entropy source (the game).
    static Random from_entropy();

    // An index in [0, n), each equally likely. n must be positive: throws std::invalid_argument
    // otherwise, as there is nothing to choose from.
    std::size_t choice_index(std::size_t n);

 private:
    std::mt19937_64 engine_;
};
