#include "mapdata/LayerReader.h"

#include <simdjson.h>

#include <cmath>
#include <string>

#include "mapdata/DataError.h"
#include "mapdata/JsonSyntax.h"
#include "platform/Files.h"

namespace od = simdjson::ondemand;

struct LayerReader::Impl {
    od::parser parser;
};

namespace {

constexpr std::string_view kPointShape = "\"geometry\" must be a position [x, y] of two numbers";
constexpr std::string_view kPartsShape =
    "\"geometry\" must be an array of parts, each an object with \"points\" and \"bbox\"";
constexpr std::string_view kPointsShape = "\"points\" must be an array of [x, y] pairs of numbers";
constexpr std::string_view kBboxShape = "\"bbox\" must be four numbers [min_x, min_y, max_x, max_y]";

// One pass over one layer file.
class LayerParse {
 public:
    // `text` is the file as read (for positions in messages); `body` is what simdjson sees: the same
    // bytes less a leading byte-order mark, which starts `body_offset` bytes into `text`.
    LayerParse(od::parser& parser, std::string_view text, simdjson::padded_string_view body,
               std::size_t body_offset, std::string_view source)
        : parser_(parser), text_(text), body_(body), body_offset_(body_offset), source_(source) {}

    template <class Record, class ReadRecord>
    LayerTable<Record> run(ReadRecord read_record) {
        od::document doc;
        if (auto error = parser_.iterate(body_).get(doc)) {
            json::FirstPassFault fault = json::locate_first_pass_fault(error, body_);
            if (fault.offset == std::string_view::npos)
                throw DataError(std::string(source_) + ": " + fault.words);
            fail_at(fault.offset, fault.words);
        }
        doc_ = &doc;
        od::object top;
        if (auto error = doc.get_object().get(top)) {
            if (error == simdjson::INCOMPLETE_ARRAY_OR_OBJECT) fail_unbalanced();
            fail_here("the file must hold one object that maps term names to records");
        }
        LayerTable<Record> table;
        for (auto result : top) {
            od::field field;
            if (auto error = std::move(result).get(field)) fail_structure(error);
            std::string_view key;
            if (auto error = field.unescaped_key().get(key)) fail_structure(error);
            term_.assign(key);
            table.set(term_, (this->*read_record)(field.value()));
        }
        term_.clear();
        const char* trailing = nullptr;
        if (doc.current_location().get(trailing) == simdjson::SUCCESS)
            fail_at(offset_of(trailing), json::simdjson_error_words(simdjson::TRAILING_CONTENT));
        return table;
    }

    PointRecord read_point(od::value& v) {
        od::object object;
        if (v.get_object().get(object)) fail_here("the record must be an object");
        PointRecord record;
        bool has_geometry = false, has_rank = false, has_capital = false;
        for (auto result : object) {
            od::field field;
            if (auto error = std::move(result).get(field)) fail_structure(error);
            std::string_view key;
            if (auto error = field.unescaped_key().get(key)) fail_structure(error);
            if (key == "geometry") {
                record.geometry = read_xy(field.value(), kPointShape);
                has_geometry = true;
            } else if (key == "rank") {
                record.rank = read_number(field.value(), "\"rank\" must be a number");
                has_rank = true;
            } else if (key == "capital") {
                if (field.value().get_bool().get(record.capital))
                    fail_here("\"capital\" must be true or false");
                has_capital = true;
            }
        }
        if (!has_geometry) fail_here("the record has no \"geometry\"");
        if (!has_rank) fail_here("the record has no \"rank\"");
        if (!has_capital) fail_here("the record has no \"capital\"");
        return record;
    }

    ShapeRecord read_shape(od::value& v) {
        od::object object;
        if (v.get_object().get(object)) fail_here("the record must be an object");
        ShapeRecord record;
        bool has_geometry = false;
        for (auto result : object) {
            od::field field;
            if (auto error = std::move(result).get(field)) fail_structure(error);
            std::string_view key;
            if (auto error = field.unescaped_key().get(key)) fail_structure(error);
            if (key != "geometry") continue;
            od::array parts;
            if (field.value().get_array().get(parts)) fail_here(kPartsShape);
            record.geometry.clear();
            for (auto part_result : parts) {
                od::value part;
                if (auto error = part_result.get(part)) fail_structure(error);
                record.geometry.push_back(read_part(part, record.geometry.size() + 1));
            }
            has_geometry = true;
        }
        if (!has_geometry) fail_here("the record has no \"geometry\"");
        return record;
    }

 private:
    ShapePart read_part(od::value& v, std::size_t number) {
        od::object object;
        if (v.get_object().get(object)) fail_here(kPartsShape);
        ShapePart part;
        bool has_points = false, has_bbox = false;
        for (auto result : object) {
            od::field field;
            if (auto error = std::move(result).get(field)) fail_structure(error);
            std::string_view key;
            if (auto error = field.unescaped_key().get(key)) fail_structure(error);
            if (key == "points") {
                od::array points;
                if (field.value().get_array().get(points)) fail_here(kPointsShape);
                part.points.clear();
                for (auto point_result : points) {
                    od::value point;
                    if (auto error = point_result.get(point)) fail_structure(error);
                    part.points.push_back(read_xy(point, kPointsShape));
                }
                has_points = true;
            } else if (key == "bbox") {
                part.bbox = read_bbox(field.value());
                has_bbox = true;
            }
        }
        std::string which = "part " + std::to_string(number) + " of \"geometry\"";
        if (!has_points) fail_here(which + " has no \"points\"");
        if (!has_bbox) fail_here(which + " has no \"bbox\"");
        return part;
    }

    Point read_xy(od::value& v, std::string_view fault) {
        od::array array;
        if (v.get_array().get(array)) fail_here(fault);
        double xy[2] = {0, 0};
        std::size_t n = 0;
        for (auto result : array) {
            od::value element;
            if (auto error = result.get(element)) fail_structure(error);
            if (n >= 2) fail_here(fault);
            xy[n++] = read_number(element, fault);
        }
        if (n != 2) fail_here(fault);
        return Point{xy[0], xy[1]};
    }

    std::array<double, 4> read_bbox(od::value& v) {
        od::array array;
        if (v.get_array().get(array)) fail_here(kBboxShape);
        std::array<double, 4> bbox{};
        std::size_t n = 0;
        for (auto result : array) {
            od::value element;
            if (auto error = result.get(element)) fail_structure(error);
            if (n >= 4) fail_here(kBboxShape);
            bbox[n++] = read_number(element, kBboxShape);
        }
        if (n != 4) fail_here(kBboxShape);
        return bbox;
    }

    double read_number(od::value& v, std::string_view fault) {
        double d = 0;
        auto error = v.get_double().get(d);
        if (!error && std::isfinite(d)) return d;
        std::string_view token = json::trim_json_space(v.raw_json_token());
        std::size_t offset = offset_of(token.data());
        if (error == simdjson::INCORRECT_TYPE) {
            if (token == "NaN" || token == "Infinity")
                fail_at(offset, std::string(fault) + "; NaN and Infinity are not JSON numbers");
            fail_at(offset, fault);
        }
        switch (json::read_number_token(token).kind) {
            case json::NumberToken::Kind::Invalid:
                fail_at(offset, "\"" + std::string(token) + "\" is not a valid number");
            case json::NumberToken::Kind::OutOfRange:
                fail_at(offset,
                        "the number " + std::string(token) + " is too large for a floating-point number");
            default:
                break;
        }
        // A well-formed number that simdjson still refused sits at the very end of a cut-off text.
        if (json::only_space_after(std::string_view(body_.data(), body_.length()), offset + token.size()))
            fail_at(offset, json::kEndsEarly);
        fail_at(offset, json::simdjson_error_words(error));
    }

    std::size_t offset_of(const char* p) const { return static_cast<std::size_t>(p - body_.data()); }

    std::size_t here() {
        const char* where = nullptr;
        if (doc_->current_location().get(where)) return body_.length();
        return offset_of(where);
    }

    // `offset` counts in the body.
    [[noreturn]] void fail_at(std::size_t offset, std::string_view fault) {
        std::string words =
            term_.empty() ? std::string(fault) : "term \"" + term_ + "\": " + std::string(fault);
        throw data_error_at(source_, text_, body_offset_ + offset, words);
    }
    [[noreturn]] void fail_here(std::string_view fault) { fail_at(here(), fault); }
    [[noreturn]] void fail_unbalanced() {
        json::FirstPassFault fault = json::locate_unbalanced(text_);
        if (fault.offset == std::string_view::npos)
            throw DataError(std::string(source_) + ": " + fault.words);
        throw data_error_at(source_, text_, fault.offset, fault.words);
    }
    [[noreturn]] void fail_structure(simdjson::error_code error) {
        if (error == simdjson::INCOMPLETE_ARRAY_OR_OBJECT) fail_unbalanced();
        std::size_t offset = here();
        if (json::only_space_after(std::string_view(body_.data(), body_.length()), offset))
            fail_at(offset, json::kEndsEarly);
        // A closer of the wrong kind is worth naming with the container it fails to close.
        json::FirstPassFault unbalanced = json::locate_unbalanced(text_);
        if (unbalanced.offset == body_offset_ + offset) fail_at(offset, unbalanced.words);
        fail_at(offset, json::simdjson_error_words(error));
    }

    od::parser& parser_;
    std::string_view text_;
    simdjson::padded_string_view body_;
    std::size_t body_offset_;
    std::string_view source_;
    od::document* doc_ = nullptr;
    std::string term_;  // the term being read, for messages; empty outside records
};

std::size_t bom_length(std::string_view text) {
    return text.starts_with(json::kByteOrderMark) ? json::kByteOrderMark.size() : 0;
}

template <class Record>
LayerTable<Record> parse_padded(od::parser& parser, const simdjson::padded_string& text,
                                std::string_view source, Record (LayerParse::*read_record)(od::value&)) {
    std::size_t skip = bom_length(text);
    simdjson::padded_string_view body(text.data() + skip, text.size() - skip,
                                      text.size() - skip + simdjson::SIMDJSON_PADDING);
    return LayerParse(parser, text, body, skip, source).run<Record>(read_record);
}

// The file straight into a padded buffer: a copy of a 70 MB text would cost time and memory at
// every start.
simdjson::padded_string load_padded(const std::filesystem::path& file) {
    simdjson::padded_string text;
    if (simdjson::padded_string::load(file.string()).get(text)) {
        read_file(file);  // throws the FileError that says why
        throw FileError("cannot read " + file.string());
    }
    return text;
}

}  // namespace

LayerReader::LayerReader() : impl_(std::make_unique<Impl>()) {}
LayerReader::~LayerReader() = default;

PointTable LayerReader::read_points(const std::filesystem::path& file) {
    return parse_padded(impl_->parser, load_padded(file), file.string(), &LayerParse::read_point);
}

ShapeTable LayerReader::read_shapes(const std::filesystem::path& file) {
    return parse_padded(impl_->parser, load_padded(file), file.string(), &LayerParse::read_shape);
}

PointTable LayerReader::parse_points(std::string_view text, std::string_view source_name) {
    return parse_padded(impl_->parser, simdjson::padded_string(text), source_name, &LayerParse::read_point);
}

ShapeTable LayerReader::parse_shapes(std::string_view text, std::string_view source_name) {
    return parse_padded(impl_->parser, simdjson::padded_string(text), source_name, &LayerParse::read_shape);
}
