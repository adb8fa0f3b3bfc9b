#pragma once

#include <cstddef>
#include <vector>

// Repeated measurements of one figure (milliseconds, kibibytes, ...), summarised the way the
// performance notes report them.
class Samples {
 public:
    void add(double value) { values_.push_back(value); }
    void add_all(const Samples& other);
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

    double median() const;
    // Nearest rank: the smallest sample that at least `percent` % of the samples do not exceed. With
    // fewer than 100 samples the 99th percentile is the largest one, never an interpolated guess.
    double percentile(double percent) const;
    double min() const;
    double max() const;

 private:
    std::vector<double> sorted() const;
    std::vector<double> values_;
};

// This thread's CPU time in milliseconds: what a frame costs when the machine is shared.
double thread_cpu_ms();
