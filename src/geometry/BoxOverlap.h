#pragma once

#include <array>
#include <string_view>

// [x_a, y_a, x_b, y_b]: the x and y values of two opposite corners, in either order.
using Box = std::array<double, 4>;

// What the shared area is measured against.
enum class OverlapBase { A, B, Union };

// "B" and "union" choose those bases; every other text, the empty one included, means box A.
OverlapBase overlap_base_from_text(std::string_view relative_to);

// The area common to both boxes as a percentage of the chosen base. Boxes that only share an edge
// or a corner, and boxes of zero width or height, give 0.0.
double box_overlap_percent(const Box& boxA, const Box& boxB, OverlapBase relative_to = OverlapBase::A);
double box_overlap_percent(const Box& boxA, const Box& boxB, std::string_view relative_to);
