#include "platform/Random.h"

#include <stdexcept>

Random::Random(std::uint64_t seed) : engine_(seed) {}

Random Random::from_entropy() {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device()};
    Random r(0);
    r.engine_.seed(seq);
    return r;
}

std::size_t Random::choice_index(std::size_t n) {
    if (n == 0) throw std::invalid_argument("choice from an empty sequence");
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_);
}
