/*
 * Cuts stretches with names of their own out of source lines, following the rows of a table. The
 * constructor checks and stores the rows; `cut` then matches them by source name against the parts
 * of one feature. It changes both sides: matched parts leave the caller's list, and the rows that
 * matched are marked as used, which `rows()` lets a caller read afterwards.
 */
#include "RiverCourses.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "PlanarMath.h"
#include "mapdata/DataError.h"

namespace {

bool read_point(const std::string& text, Point& p) {
    std::istringstream in(text);
    std::string rest;
    // Text after the second number, as in "14.4 50.1 x", makes the place invalid.
    return static_cast<bool>(in >> p.x >> p.y) && !(in >> rest) && std::isfinite(p.x) && std::isfinite(p.y);
}

// The vertex of `line` nearest to `p`, and how far it lies.
std::pair<std::size_t, double> nearest_vertex(const Polygon& line, Point p) {
    std::size_t best = 0;
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const double d = std::hypot(line[i].x - p.x, line[i].y - p.y);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    // An empty line yields an infinite distance, which no tolerance accepts.
    return {best, best_d};
}

}  // namespace

RiverCourses::RiverCourses(const TsvTable& table) {
    for (const TsvTable::Row& r : table.rows) {
        Row row;
        if (r.fields.size() < 4 || r.fields[1].empty() || r.fields[1] == "-")
            throw DataError(
                table.where(r, "expected: source name <tab> Czech name <tab> lon lat <tab> lon lat"));
        row.source = r.fields[0];
        row.czech = r.fields[1];
        if (!read_point(r.fields[2], row.from) || !read_point(r.fields[3], row.to))
            throw DataError(table.where(r, "a place on the course must be two numbers: lon lat"));
        rows_.push_back(std::move(row));
    }
}

std::vector<ShapeTerm> RiverCourses::cut(std::string_view source_name, std::vector<Polygon>& parts) {
    std::vector<ShapeTerm> stretches;
    for (auto part = parts.begin(); part != parts.end();) {
        bool reached = false;
        for (Row& row : rows_) {
            if (row.source != source_name) continue;
            const auto [from, from_d] = nearest_vertex(*part, row.from);
            const auto [to, to_d] = nearest_vertex(*part, row.to);
            if (from_d > kCourseTolerance || to_d > kCourseTolerance || from == to) continue;
            ShapeTerm piece;
            piece.base = row.czech;
            // The smaller index comes first, so the line's direction holds even if the row runs
            // against it: from 7 and to 3 give vertices 3 to 7, both included.
            piece.parts.emplace_back(part->begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                                     part->begin() + static_cast<std::ptrdiff_t>(std::max(from, to)) + 1);
            piece.box = bounds(piece.parts);
            stretches.push_back(std::move(piece));
            row.used = reached = true;
        }
        // A part is erased only after every row has seen it, since several rows may copy stretches
        // from the same one.
        part = reached ? parts.erase(part) : part + 1;
    }
    return stretches;
}
