/*
 * Sorts the corners of two axis-aligned boxes, intersects their ranges and divides the common area
 * by the chosen base; the text overload only maps its word to the enum first.
 */
#include "geometry/BoxOverlap.h"

#include <algorithm>

OverlapBase overlap_base_from_text(std::string_view relative_to) {
    // The match is exact, case included: "b" or "Union" falls through to A.
    if (relative_to == "B") return OverlapBase::B;
    if (relative_to == "union") return OverlapBase::Union;
    return OverlapBase::A;
}

double box_overlap_percent(const Box& boxA, const Box& boxB, OverlapBase relative_to) {
    // minmax returns references into the boxes' own elements, which outlive the call, so nothing
    // dangles.
    const auto [ax_lo, ax_hi] = std::minmax(boxA[0], boxA[2]);
    const auto [ay_lo, ay_hi] = std::minmax(boxA[1], boxA[3]);
    const auto [bx_lo, bx_hi] = std::minmax(boxB[0], boxB[2]);
    const auto [by_lo, by_hi] = std::minmax(boxB[1], boxB[3]);

    const double x_left = std::max(ax_lo, bx_lo);
    const double y_top = std::max(ay_lo, by_lo);
    const double x_right = std::min(ax_hi, bx_hi);
    const double y_bottom = std::min(ay_hi, by_hi);
    // Strict: a shared edge or corner is no overlap, and this also keeps a zero base from the division.
    if (x_right <= x_left || y_bottom <= y_top) return 0.0;

    const double area_a = (ax_hi - ax_lo) * (ay_hi - ay_lo);
    const double area_b = (bx_hi - bx_lo) * (by_hi - by_lo);
    const double intersection = (x_right - x_left) * (y_bottom - y_top);

    double base = area_a;
    switch (relative_to) {
        case OverlapBase::A:
            break;
        case OverlapBase::B:
            base = area_b;
            break;
        case OverlapBase::Union:
            // The shared part is in both areas, so it is taken off once: [0,0,10,10] and
            // [15,5,5,15] share 25, giving 100 + 100 - 25 = 175, about 14.3 percent, against 25
            // with base A.
            base = area_a + area_b - intersection;
            break;
    }
    return 100.0 * intersection / base;
}

double box_overlap_percent(const Box& boxA, const Box& boxB, std::string_view relative_to) {
    return box_overlap_percent(boxA, boxB, overlap_base_from_text(relative_to));
}
