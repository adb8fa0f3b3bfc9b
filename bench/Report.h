#pragma once

#include <string>
#include <vector>

// What a run of the performance report prints: each section's figures as they come, then a summary
// of every figure that has a target, with whether it was met.
class Report {
 public:
    // A heading, with the load average at that moment: the machine is shared, so every figure is
    // read against how busy it was.
    void section(const std::string& title);
    void line(const std::string& text);
    void verdict(const std::string& what, const std::string& figure, const std::string& target, bool met);
    void print_summary() const;
    // Whether every target was met.
    bool all_met() const;

 private:
    struct Verdict {
        std::string what;
        std::string figure;
        std::string target;
        bool met;
        std::string load;  // load average when the verdict was given
    };
    std::vector<Verdict> verdicts_;
};

// "1.23 1.10 0.98" (1, 5 and 15 minutes).
std::string load_average();
// printf-style formatting into a string.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
