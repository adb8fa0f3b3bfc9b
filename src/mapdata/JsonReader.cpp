/*
 * Turns JSON text into a Value tree with simdjson's on-demand parser, which finds the structure in
 * a first pass and checks a value only when it is read. parse() drops a byte-order mark and makes
 * a padded copy; Reader then walks that copy depth first, in document order. Errors come back as
 * codes, and the fail_ methods turn them into a DataError placed in the caller's text. Offsets
 * found in the copy are therefore shifted by body_offset_, while those found in text_ are not.
 */
#include "mapdata/JsonReader.h"

#include <simdjson.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mapdata/DataError.h"
#include "mapdata/JsonSyntax.h"
#include "platform/Files.h"

namespace json {

namespace {

namespace od = simdjson::ondemand;

// The raw token of a scalar: a value gives it directly, a document through a result.
std::string_view raw_token(od::value& v) { return v.raw_json_token(); }
// An error gives a view with a null pointer, which fail_at_token takes as a token without a place.
std::string_view raw_token(od::document& d) {
    std::string_view token;
    if (d.raw_json_token().get(token)) return {};
    return token;
}

// A name given twice keeps its first place and takes the later value, as Python's json module and
// the layer reader read it. Done once an object is read, out of line: the reader recurses once per
// level of nesting, and its frames must stay small.
[[gnu::noinline]] void merge_repeated_names(Object& members) {
    constexpr std::size_t kIndexFrom = 16;                    // records and parts are searched in place
    std::unordered_map<std::string_view, std::size_t> index;  // views the names, which stay put below
    std::vector<bool> merged_away(members.size(), false);
    bool any = false;
    // For {"a":1,"b":2,"a":3}, i = 2 finds first = 0: place 0 takes the 3, place 2 is marked as
    // merged, and "a", "b" remain in that order.
    for (std::size_t i = 0; i < members.size(); ++i) {
        std::size_t first = i;
        if (members.size() < kIndexFrom) {
            for (std::size_t k = 0; k < i && first == i; ++k)
                if (!merged_away[k] && members[k].first == members[i].first) first = k;
        } else {
            // try_emplace leaves an earlier entry alone, so a third occurrence also leads to the
            // first place.
            first = index.try_emplace(members[i].first, i).first->second;
        }
        if (first == i) continue;
        // Only the value moves here. Moving a name before the loop ends would leave the index with
        // a view of changed text.
        members[first].second = std::move(members[i].second);
        merged_away[i] = any = true;
    }
    if (!any) return;
    Object kept;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!merged_away[i]) kept.push_back(std::move(members[i]));
    members = std::move(kept);
}

// Holds views and a reference, so the text, the padded body and the source name must outlive it.
// doc_ points at a local of read_document() and is valid only while that call runs.
class Reader {
 public:
    // `text` is the whole input as the caller gave it; `body` is the part simdjson sees (without a
    // byte-order mark), padded.
    Reader(std::string_view text, const simdjson::padded_string& body, std::size_t body_offset,
           std::string_view source)
        : text_(text), body_(body), body_offset_(body_offset), source_(source) {}

    Value read_document() {
        od::parser parser;
        od::document doc;
        // iterate() runs the first pass, whose error code carries no position, so the body is
        // scanned again to find one.
        if (auto error = parser.iterate(body_).get(doc)) {
            FirstPassFault fault = locate_first_pass_fault(error, body_);
            if (fault.offset == std::string_view::npos)
                throw DataError(std::string(source_) + ": " + fault.words);
            fail_at(body_offset_ + fault.offset, fault.words);
        }
        // Must be set before any read, because here() asks the document for its position when
        // something fails.
        doc_ = &doc;
        bool scalar = false;
        if (auto error = doc.is_scalar().get(scalar)) {
            if (error == simdjson::INCOMPLETE_ARRAY_OR_OBJECT) fail_unbalanced();
            fail_here(kNoValue);
        }
        Value value = read(doc, 0);
        // Comes after the whole tree is read: only then does the iterator stand behind the root
        // value.
        check_nothing_follows(scalar);
        return value;
    }

 private:
    // V is the document for the root and od::value below it. depth counts the containers around
    // the value, 0 for the root.
    template <class V>
    Value read(V& v, std::size_t depth) {
        od::json_type type;
        if (v.type().get(type)) fail_here(kNoValue);
        // type() goes by the first character alone, so a token such as "trux" still reaches a case
        // below, and the getter there has to check the rest.
        switch (type) {
            case od::json_type::object:
                return read_object(v, depth + 1);
            case od::json_type::array:
                return read_array(v, depth + 1);
            case od::json_type::number:
                return read_number(v);
            case od::json_type::string: {
                std::string_view s;
                if (auto error = v.get_string().get(s))
                    fail_at_token(raw_token(v), simdjson_error_words(error));
                // Copied, because the view points into a buffer that belongs to the parser and
                // goes away with it.
                return Value(std::string(s));
            }
            case od::json_type::boolean: {
                bool b = false;
                if (v.get_bool().get(b))
                    fail_at_token(raw_token(v), "not a valid literal (expected true or false)");
                return Value(b);
            }
            case od::json_type::null: {
                bool is_null = false;
                if (v.is_null().get(is_null) || !is_null)
                    fail_at_token(raw_token(v), "not a valid literal (expected null)");
                return Value(nullptr);
            }
        }
        fail_here(kNoValue);
    }

    template <class V>
    Value read_object(V& v, std::size_t depth) {
        // Checked before going further down, so the recursion stops at the limit. In [[1]] the
        // inner array is checked with depth 2.
        check_depth(depth);
        od::object object;
        if (auto error = v.get_object().get(object)) fail_structure(error);
        Object members;
        // Each member is read to its end before the loop asks for the next, since the iterator
        // passes over the text once. The step itself can fail, so each result is checked before
        // use.
        for (auto result : object) {
            od::field field;
            if (auto error = std::move(result).get(field)) fail_structure(error);
            std::string_view key;
            if (auto error = field.unescaped_key().get(key)) fail_structure(error);
            std::string name(key);
            od::value& member = field.value();
            members.emplace_back(std::move(name), read(member, depth));
        }
        merge_repeated_names(members);
        return Value(std::move(members));
    }

    template <class V>
    Value read_array(V& v, std::size_t depth) {
        check_depth(depth);
        od::array array;
        if (auto error = v.get_array().get(array)) fail_structure(error);
        Array elements;
        for (auto result : array) {
            od::value element;
            if (auto error = result.get(element)) fail_structure(error);
            elements.push_back(read(element, depth));
        }
        return Value(std::move(elements));
    }

    // Numbers are read from their token, not through simdjson's getters, so that "2" and "2.0" stay
    // apart and integers beyond int64 keep their digits.
    template <class V>
    Value read_number(V& v) {
        // The raw token may carry the white space that follows it, and the number grammar must
        // match the whole token.
        std::string_view token = trim_json_space(raw_token(v));
        NumberToken number = read_number_token(token);
        switch (number.kind) {
            case NumberToken::Kind::Int:
                return Value(number.int_value);
            case NumberToken::Kind::BigInt:
                return Value(BigInt{std::string(token)});
            case NumberToken::Kind::Float:
                return Value(number.float_value);
            case NumberToken::Kind::OutOfRange:
                fail_at_token(
                    token, "the number " + std::string(token) + " is too large for a floating-point number");
            case NumberToken::Kind::Invalid:
                // Tokens such as 01 or "1." end up here and get the general message below.
                break;
        }
        fail_at_token(token, "\"" + std::string(token) + "\" is not a valid number");
    }

    void check_depth(std::size_t depth) {
        if (depth > kMaxDepth)
            fail_here("arrays and objects are nested more than " + std::to_string(kMaxDepth) +
                      " levels deep");
    }

    void check_nothing_follows(bool scalar) {
        if (scalar) {
            // The root scalar's token tells where it ends; simdjson would only say that something follows.
            std::string_view token = trim_json_space(raw_token(*doc_));
            // For a body of "12 x" the token 12 ends at offset 2, and the search from there finds
            // the x at 3.
            std::size_t end = offset_in_body(token.data()) + token.size();
            std::size_t next = std::string_view(body_).find_first_not_of(" \t\n\r", end);
            if (next != std::string_view::npos)
                fail_at(body_offset_ + next, simdjson_error_words(simdjson::TRAILING_CONTENT));
            return;
        }
        // After an array or object, current_location() fails once everything has been consumed, so
        // success means that more text follows.
        const char* where = nullptr;
        if (doc_->current_location().get(where) == simdjson::SUCCESS)
            fail_at(body_offset_ + offset_in_body(where), simdjson_error_words(simdjson::TRAILING_CONTENT));
    }

    // p must point into body_, as raw tokens and the iterator's location do; a string from
    // get_string() lives in another buffer.
    std::size_t offset_in_body(const char* p) const { return static_cast<std::size_t>(p - body_.data()); }

    // Where the iterator stands; the end of the text once it has run past everything.
    std::size_t here() {
        const char* where = nullptr;
        if (doc_->current_location().get(where)) return body_.size();
        return offset_in_body(where);
    }

    // The offset counts in text_, so callers that hold an offset in body_ add body_offset_ first.
    [[noreturn]] void fail_at(std::size_t offset, std::string_view fault) {
        throw data_error_at(source_, text_, offset, fault);
    }
    [[noreturn]] void fail_here(std::string_view fault) { fail_at(body_offset_ + here(), fault); }
    [[noreturn]] void fail_at_token(std::string_view token, std::string_view fault) {
        if (token.data() == nullptr) fail_here(fault);
        fail_at(body_offset_ + offset_in_body(token.data()), fault);
    }
    // The scan covers text_, byte-order mark included, so its offset is used without a shift.
    [[noreturn]] void fail_unbalanced() {
        FirstPassFault fault = locate_unbalanced(text_);
        if (fault.offset == std::string_view::npos)
            throw DataError(std::string(source_) + ": " + fault.words);
        fail_at(fault.offset, fault.words);
    }
    // Tries the most telling words first: an unclosed container, a text that ends here, a closer
    // of the wrong kind, and only then the words for the code itself.
    [[noreturn]] void fail_structure(simdjson::error_code error) {
        if (error == simdjson::INCOMPLETE_ARRAY_OR_OBJECT) fail_unbalanced();
        std::size_t offset = body_offset_ + here();
        if (only_space_after(text_, offset)) fail_at(offset, kEndsEarly);
        // A closer of the wrong kind is worth naming with the container it fails to close.
        FirstPassFault unbalanced = locate_unbalanced(text_);
        // The offsets must agree, or the message would describe a different fault from the one
        // that stopped the parser.
        if (unbalanced.offset == offset) fail_at(offset, unbalanced.words);
        fail_at(offset, simdjson_error_words(error));
    }

    std::string_view text_;
    const simdjson::padded_string& body_;
    // 0, or the 3 bytes of a skipped byte-order mark: offset 5 in body_ is then 8 in text_.
    std::size_t body_offset_;
    std::string_view source_;
    od::document* doc_ = nullptr;
};

}  // namespace

Value parse(std::string_view text, std::string_view source_name) {
    std::size_t skip = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    // A copy is needed because simdjson may read a little past the end of its input and requires
    // padding there.
    simdjson::padded_string body(text.substr(skip));
    return Reader(text, body, skip, source_name).read_document();
}

Value load_file(const std::filesystem::path& file, std::size_t max_bytes) {
    std::string text = read_file(file, nullptr, max_bytes);
    return parse(text, file.string());
}

}  // namespace json
