#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ShapeTerm.h"
#include "TsvTable.h"
#include "geometry/Point.h"

// Where a source line is not one river: the sources join rivers end to end under one name (the Mže
// and Berounka as "Uhlava", the Jihlava and Lužnice as "Svitava") or give a tributary the name of the
// river it feeds (the Orlice as "Elbe"). A row names the stretch of a source line between two of its
// points, each given as a place on the course:
//
//   source name <tab> Czech name <tab> from: "lon lat" <tab> to: "lon lat" [<tab> why]
//
// A line part of a feature of that name that passes within kCourseTolerance of both points of one or
// more rows is cut into those stretches (the line's own vertices, in its direction); what lies
// outside every stretch of such a part is not named truly and goes. Parts that no row reaches keep
// the source name and go the usual way.
class RiverCourses {
 public:
    static constexpr double kCourseTolerance = 0.01;  // degrees, about a kilometre
    // The source name a row gives for lines the source leaves unnamed, such as the stretches that
    // continue a named river upstream.
    static constexpr std::string_view kUnnamed = "(unnamed)";

    struct Row {
        std::string source, czech;
        Point from, to;
        bool used = false;
    };

    // Throws DataError naming the file and line of a malformed row.
    explicit RiverCourses(const TsvTable& table);
    RiverCourses() = default;

    // Takes from `parts` every part some row reaches and returns its named stretches as pieces.
    std::vector<ShapeTerm> cut(std::string_view source_name, std::vector<Polygon>& parts);

    const std::vector<Row>& rows() const { return rows_; }

 private:
    std::vector<Row> rows_;
};
