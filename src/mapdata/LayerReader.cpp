#include "mapdata/LayerReader.h"

#include <simdjson.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/DataError.h"
#include "mapdata/JsonReader.h"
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

// Nesting levels of the values of members we do not use: the file's object is level 1, a record
// level 2, a part (in a record's "geometry" array) level 4.
constexpr std::size_t kRecordMemberLevel = 3;
constexpr std::size_t kPartMemberLevel = 5;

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
            } else {
                check_unused(field.value(), kRecordMemberLevel);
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
            if (key == "covered") {
                if (field.value().get_bool().get(record.covered))
                    fail_here("\"covered\" must be true or false");
                continue;
            }
            if (key != "geometry") {
                check_unused(field.value(), kRecordMemberLevel);
                continue;
            }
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
                points_.clear();
                for (auto point_result : points) {
                    od::value point;
                    if (auto error = point_result.get(point)) fail_structure(error);
                    points_.push_back(read_xy(point, kPointsShape));
                }
                part.points.assign(points_.begin(), points_.end());
                has_points = true;
            } else if (key == "bbox") {
                part.bbox = read_bbox(field.value());
                has_bbox = true;
            } else {
                check_unused(field.value(), kPartMemberLevel);
            }
        }
        std::string which = "part " + std::to_string(number) + " of \"geometry\"";
        if (!has_points) fail_here(which + " has no \"points\"");
        if (!has_bbox) fail_here(which + " has no \"bbox\"");
        return part;
    }

    // A member we do not use is still read through as the general reader reads it, only not kept:
    // the term creator re-reads a layer file with that reader before a save, so a file the game loads
    // must be one it can save into. (simdjson would skip the member without looking inside.) `level`
    // is the nesting level of the value if it is an array or object, the file's object being level 1.
    void check_unused(od::value& v, std::size_t level) {
        od::json_type type;
        if (v.type().get(type)) fail_here(json::kNoValue);
        switch (type) {
            case od::json_type::object: {
                check_level(level);
                od::object object;
                if (auto error = v.get_object().get(object)) fail_structure(error);
                for (auto result : object) {
                    od::field field;
                    if (auto error = std::move(result).get(field)) fail_structure(error);
                    std::string_view key;
                    if (auto error = field.unescaped_key().get(key)) fail_structure(error);
                    check_unused(field.value(), level + 1);
                }
                return;
            }
            case od::json_type::array: {
                check_level(level);
                od::array array;
                if (auto error = v.get_array().get(array)) fail_structure(error);
                for (auto result : array) {
                    od::value element;
                    if (auto error = result.get(element)) fail_structure(error);
                    check_unused(element, level + 1);
                }
                return;
            }
            case od::json_type::number: {
                std::string_view token = json::trim_json_space(v.raw_json_token());
                switch (json::read_number_token(token).kind) {
                    case json::NumberToken::Kind::Invalid:
                        fail_at(offset_of(token.data()),
                                "\"" + std::string(token) + "\" is not a valid number");
                    case json::NumberToken::Kind::OutOfRange:
                        fail_at(offset_of(token.data()), "the number " + std::string(token) +
                                                             " is too large for a floating-point number");
                    default:
                        return;
                }
            }
            case od::json_type::string: {
                std::string_view text;
                if (auto error = v.get_string().get(text))
                    fail_at(token_offset(v), json::simdjson_error_words(error));
                return;
            }
            case od::json_type::boolean: {
                bool b = false;
                if (v.get_bool().get(b))
                    fail_at(token_offset(v), "not a valid literal (expected true or false)");
                return;
            }
            case od::json_type::null: {
                bool is_null = false;
                if (v.is_null().get(is_null) || !is_null)
                    fail_at(token_offset(v), "not a valid literal (expected null)");
                return;
            }
        }
        fail_here(json::kNoValue);
    }

    void check_level(std::size_t level) {
        if (level > json::kMaxDepth)
            fail_here("arrays and objects are nested more than " + std::to_string(json::kMaxDepth) +
                      " levels deep");
    }

    std::size_t token_offset(od::value& v) {
        return offset_of(json::trim_json_space(v.raw_json_token()).data());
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
    // A part's points are gathered here and then copied once, at their exact count, into the part: a
    // level holds a million points in tens of thousands of parts, and growing each part's own vector
    // would copy them again and again and leave up to half of each allocation unused.
    std::vector<Point> points_;
};

std::size_t bom_length(std::string_view text) {
    return text.starts_with(json::kByteOrderMark) ? json::kByteOrderMark.size() : 0;
}

// `text` must be followed by SIMDJSON_PADDING readable bytes.
template <class Record>
LayerTable<Record> parse_padded(od::parser& parser, std::string_view text, std::string_view source,
                                Record (LayerParse::*read_record)(od::value&)) {
    std::size_t skip = bom_length(text);
    simdjson::padded_string_view body(text.data() + skip, text.size() - skip,
                                      text.size() - skip + simdjson::SIMDJSON_PADDING);
    return LayerParse(parser, text, body, skip, source).run<Record>(read_record);
}

// Whether the kernel gives huge pages to memory that asks for them: transparent huge pages not
// switched off ("never"). Read once; an unreadable setting counts as no.
bool huge_pages_on_request() {
    static const bool on = [] {
        std::string mode;
        try {
            mode = read_file("/sys/kernel/mm/transparent_hugepage/enabled");
        } catch (const FileError&) {
            return false;
        }
        return mode.find('[') != std::string::npos && mode.find("[never]") == std::string::npos;
    }();
    return on;
}

// A layer file's text as simdjson wants it, followed by SIMDJSON_PADDING readable bytes.
//
// Every page the parse touches for the first time costs the kernel a fault, and on a virtual
// machine several times more: on one, High's polygons (75 MB), read and parsed, took 350 ms in 4 KiB
// pages, 52 ms mapped from the page cache and 22 ms read into huge pages. So a
// regular file is read into a zeroed region that asks for huge pages (2 MiB) and reaches past the
// text, which is the padding. Where the kernel gives no huge pages on request, the file is mapped
// instead: the text is then the page cache's own pages, neither copied nor first zeroed. An empty
// file, or one that neither way takes, is read into a padded buffer. What is not a regular file, or
// is larger than LayerReader::kMaxFileBytes, is refused before anything is read or mapped.
//
// A mapped text is read only while the file is parsed. Files are replaced by renaming a new one over
// them (write_file_atomic), which leaves a mapped old one whole; a file cut short in place by another
// program during those milliseconds would stop the game with a bus error instead of a message.
class PaddedText {
 public:
    explicit PaddedText(const std::filesystem::path& file) {
        {
            const OpenFile f = open_regular_file(file, LayerReader::kMaxFileBytes, &identity_);
            // The size fstat gave, within the bound: the ways below read or map no more than that.
            const auto size = static_cast<std::size_t>(identity_->size);
            if (size > 0 &&
                ((huge_pages_on_request() && read_into_huge_pages(f.fd(), size)) || map(f.fd(), size)))
                return;
        }
        // Empty, or neither read ahead nor mapped: read plainly (and say why it cannot be).
        std::string bytes = read_file(file, &identity_, LayerReader::kMaxFileBytes);
        read_ = simdjson::padded_string(bytes);
        text_ = std::string_view(read_.data(), read_.size());
    }
    ~PaddedText() {
        if (region_ != MAP_FAILED) ::munmap(region_, region_size_);
    }
    PaddedText(const PaddedText&) = delete;
    PaddedText& operator=(const PaddedText&) = delete;

    std::string_view text() const { return text_; }
    const std::optional<FileIdentity>& identity() const { return identity_; }

 private:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    // Small files gain nothing from huge pages; they are mapped.
    bool read_into_huge_pages(int fd, std::size_t size) {
        if (size < kHugePage) return false;
        // One huge page more than needed, so that the text can start on a huge-page boundary.
        region_size_ = (size + simdjson::SIMDJSON_PADDING + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
        region_ = ::mmap(nullptr, region_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region_ == MAP_FAILED) return false;
        const auto start = reinterpret_cast<std::uintptr_t>(region_);
        char* text = reinterpret_cast<char*>((start + kHugePage - 1) / kHugePage * kHugePage);
        ::madvise(text, region_size_ - kHugePage, MADV_HUGEPAGE);  // only advice: 4 KiB pages still work
        // The size is the one fstat gave; a file that another program changes meanwhile is read as
        // far as it goes then, never past the region. A read that fails leaves the file to the other
        // ways, the last of which reports why.
        std::size_t used = 0;
        bool failed = false;
        while (used < size) {
            const ssize_t got = ::read(fd, text + used, size - used);
            if (got < 0 && errno == EINTR) continue;
            failed = got < 0;
            if (got <= 0) break;
            used += static_cast<std::size_t>(got);
        }
        if (used == 0 || failed) {
            ::munmap(region_, region_size_);
            region_ = MAP_FAILED;
            return false;
        }
        text_ = std::string_view(text, used);
        return true;
    }

    bool map(int fd, std::size_t size) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        region_size_ = (size + simdjson::SIMDJSON_PADDING + page - 1) / page * page;
        region_ = ::mmap(nullptr, region_size_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region_ == MAP_FAILED) return false;
        if (::mmap(region_, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) == MAP_FAILED) {
            ::munmap(region_, region_size_);
            region_ = MAP_FAILED;
            return false;
        }
        text_ = std::string_view(static_cast<const char*>(region_), size);
        return true;
    }

    void* region_ = MAP_FAILED;
    std::size_t region_size_ = 0;
    simdjson::padded_string read_;
    std::string_view text_;
    std::optional<FileIdentity> identity_;
};

}  // namespace

LayerReader::LayerReader() : impl_(std::make_unique<Impl>()) {}
LayerReader::~LayerReader() = default;

void LayerReader::reserve(std::size_t bytes) {
    if (impl_->parser.capacity() >= bytes) return;
    // Failure to allocate here only defers it to the parse, which reports it.
    [[maybe_unused]] const simdjson::error_code deferred = impl_->parser.allocate(bytes);
}

PointTable LayerReader::read_points(const std::filesystem::path& file, std::optional<FileIdentity>* identity) {
    const PaddedText text(file);
    PointTable table = parse_padded(impl_->parser, text.text(), file.string(), &LayerParse::read_point);
    if (identity) *identity = text.identity();
    return table;
}

ShapeTable LayerReader::read_shapes(const std::filesystem::path& file, std::optional<FileIdentity>* identity) {
    const PaddedText text(file);
    ShapeTable table = parse_padded(impl_->parser, text.text(), file.string(), &LayerParse::read_shape);
    if (identity) *identity = text.identity();
    return table;
}

PointTable LayerReader::parse_points(std::string_view text, std::string_view source_name) {
    const simdjson::padded_string padded(text);
    return parse_padded(impl_->parser, std::string_view(padded.data(), padded.size()), source_name,
                        &LayerParse::read_point);
}

ShapeTable LayerReader::parse_shapes(std::string_view text, std::string_view source_name) {
    const simdjson::padded_string padded(text);
    return parse_padded(impl_->parser, std::string_view(padded.data(), padded.size()), source_name,
                        &LayerParse::read_shape);
}
