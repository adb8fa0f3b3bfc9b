/*
 * Prints headings and figures at once, flushing each, while verdicts are only stored until
 * print_summary lays them out as a table. The load average is read from /proc/loadavg for each
 * heading and each verdict.
 */
#include "Report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iostream>

void Report::section(const std::string& title) {
    std::cout << "\n== " << title << "  (load average " << load_average() << ")\n" << std::flush;
}

void Report::line(const std::string& text) { std::cout << text << "\n" << std::flush; }

void Report::verdict(const std::string& what, const std::string& figure, const std::string& target,
                     bool met) {
    verdicts_.push_back({what, figure, target, met, load_average()});
}

void Report::print_summary() const {
    std::cout << "\n== Summary\n";
    // The starting widths are the lengths of the column titles. As each width is at least its
    // longest cell, the subtraction in pad cannot wrap below zero.
    std::size_t what_width = 4, figure_width = 6, target_width = 6;
    for (const Verdict& v : verdicts_) {
        what_width = std::max(what_width, v.what.size());
        figure_width = std::max(figure_width, v.figure.size());
        target_width = std::max(target_width, v.target.size());
    }
    auto pad = [](const std::string& s, std::size_t width) { return s + std::string(width - s.size(), ' '); };
    std::cout << pad("what", what_width) << "  " << pad("figure", figure_width) << "  "
              << pad("target", target_width) << "  met  load average\n";
    for (const Verdict& v : verdicts_)
        std::cout << pad(v.what, what_width) << "  " << pad(v.figure, figure_width) << "  "
                  << pad(v.target, target_width) << "  " << (v.met ? "yes" : "NO ") << "  " << v.load << "\n";
    std::cout << std::flush;
}

// True as well when no verdict was given.
bool Report::all_met() const {
    for (const Verdict& v : verdicts_)
        if (!v.met) return false;
    return true;
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    if (!(in >> one >> five >> fifteen)) return "unknown";
    return format("%.2f %.2f %.2f", one, five, fifteen);
}

// Formats twice: the first pass only measures the length, the second writes into a string of that
// size.
std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    // The first vsnprintf uses up its argument list, so the second needs a copy made beforehand.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    // The extra byte is for the terminating null, which falls on the string's own terminator.
    std::vsnprintf(out.data(), out.size() + 1, pattern, again);
    va_end(again);
    return out;
}
