/*
 * Collects raw figures and summarises them on demand; each summary sorts a fresh copy, so stored
 * order survives, and throws std::logic_error when there are no samples.
 */
#include "Samples.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

void Samples::add_all(const Samples& other) {
    values_.insert(values_.end(), other.values_.begin(), other.values_.end());
}

std::vector<double> Samples::sorted() const {
    if (values_.empty()) throw std::logic_error("no samples to summarise");
    std::vector<double> v = values_;
    std::sort(v.begin(), v.end());
    return v;
}

double Samples::median() const {
    const std::vector<double> v = sorted();
    const std::size_t n = v.size();
    // An even count averages the middle pair: 1, 2, 4, 9 gives 3.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Samples::percentile(double percent) const {
    const std::vector<double> v = sorted();
    // For 50 samples, 99 % gives ceil(49.5) = 50, the largest; the clamp keeps rank 0 from
    // wrapping below index 0.
    const auto rank = static_cast<std::size_t>(std::ceil(percent / 100 * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

double Samples::min() const { return sorted().front(); }

double Samples::max() const { return sorted().back(); }

// Only the difference between two readings on the same thread is meaningful; sleep is not counted.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
