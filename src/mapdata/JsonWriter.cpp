/*
 * Turns a Value tree into JSON text by recursive descent, appending everything to one string. Each
 * dump function makes a Writer whose indent picks the layout; write() dispatches on the stored
 * type, and containers call it again one level deeper. Texts and member names share one escaping
 * routine, and floats go through format_float, which can also be called alone. Bad UTF-8 or a
 * non-finite float throws midway, and the partial output is lost with the Writer.
 */
#include "mapdata/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "mapdata/Utf8.h"

namespace json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_u_escape(std::string& out, char32_t unit) {
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

// The two-character escapes Python uses; nullptr for characters written otherwise.
const char* short_escape(unsigned char c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        default:
            return nullptr;
    }
}

void append_text(std::string& out, const std::string& text) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (const char* escape = short_escape(c)) {
            out += escape;
            ++i;
            continue;
        }
        // Other control characters, DEL and everything beyond ASCII.
        char32_t cp = decode_utf8(text, i);
        // Nothing else in this branch moves i, so the loop relies on decode_utf8 to step it past
        // the character.
        if (cp == kInvalidUtf8)
            throw std::invalid_argument("cannot write a text that is not valid UTF-8 (bad byte at " +
                                        std::to_string(i) + ")");
        if (cp >= 0x10000) {
            char32_t v = cp - 0x10000;
            append_u_escape(out, 0xD800 + (v >> 10));
            append_u_escape(out, 0xDC00 + (v & 0x3FF));
        } else {
            append_u_escape(out, cp);
        }
    }
    out += '"';
}

class Writer {
 public:
    // indent < 0: compact layout.
    explicit Writer(int indent) : indent_(indent) {}

    void write(const Value& value, int level) {
        // The overload is chosen by the type held in the variant, so a new alternative in
        // Value::Storage needs its own write_alternative.
        std::visit([&](const auto& v) { write_alternative(v, level); }, value.storage());
    }

    std::string out;

 private:
    void write_alternative(std::nullptr_t, int) { out += "null"; }
    void write_alternative(bool b, int) { out += b ? "true" : "false"; }
    void write_alternative(std::int64_t i, int) {
        // The longest int64, -9223372036854775808, takes 20 characters, so to_chars cannot run out
        // of room.
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, i);
        out.append(buf, end);
    }
    void write_alternative(double d, int) { out += format_float(d); }
    void write_alternative(const BigInt& b, int) { out += b.digits; }
    void write_alternative(const std::string& s, int) { append_text(out, s); }
    void write_alternative(const Array& array, int level) {
        if (array.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        // Items sit one level deeper than the brackets: separate() gets level + 1, close() gets
        // the container's own level.
        for (std::size_t k = 0; k < array.size(); ++k) {
            separate(k, level + 1);
            write(array[k], level + 1);
        }
        close(level);
        out += ']';
    }
    void write_alternative(const Object& object, int level) {
        if (object.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        for (std::size_t k = 0; k < object.size(); ++k) {
            separate(k, level + 1);
            append_text(out, object[k].first);
            out += ": ";
            write(object[k].second, level + 1);
        }
        close(level);
        out += '}';
    }

    // Before the k-th item of a container whose items sit at `level`.
    void separate(std::size_t k, int level) {
        if (indent_ < 0) {
            if (k > 0) out += ", ";
            return;
        }
        // The line break comes before the first item too, but the comma only from the second on,
        // so no trailing comma is left.
        if (k > 0) out += ',';
        out += '\n';
        out.append(static_cast<std::size_t>(level * indent_), ' ');
    }
    // Puts the closing bracket on its own line. Empty containers return before reaching this,
    // which keeps them as "[]" and "{}".
    void close(int level) {
        if (indent_ < 0) return;
        out += '\n';
        out.append(static_cast<std::size_t>(level * indent_), ' ');
    }

    int indent_;
};

}  // namespace

// Splits the number into sign, digits and exponent, then places the decimal point itself. The sign
// is written first, so -0.0 keeps it and gives "-0.0".
std::string format_float(double value) {
    if (!std::isfinite(value))
        throw std::invalid_argument("cannot write a non-finite number (" +
                                    std::string(std::isnan(value) ? "nan" : "inf") + ") as JSON");
    // Shortest round-trip digits in scientific form, e.g. "-1.2345e+02", then laid out again.
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    // atoi accepts the leading '+' as well as '-', so "+02" gives 2.
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    // Python's rule: the value is 0.DIGITS * 10^point; fixed notation while -4 < point <= 16.
    int point = exponent + 1;
    // The digit count set against point decides where the decimal point falls.
    int n = static_cast<int>(digits.size());
    if (point > -4 && point <= 16) {
        // 0.00012 has digits "12" and point -3, so three zeros go in between: "0.00012".
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else if (point < n) {
            // 1234.5 has digits "12345" and point 4: four digits before the point, the rest after.
            out += digits.substr(0, static_cast<std::size_t>(point));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(point));
        } else {
            // A whole number is filled up with zeros and keeps ".0", so that it reads back as a
            // float: 200.0 has digits "2" and point 3, giving "200.0".
            out += digits;
            out.append(static_cast<std::size_t>(point - n), '0');
            out += ".0";
        }
        return out;
    }
    out += digits[0];
    // A single digit gets no decimal point: "1e-05", not "1.0e-05".
    if (n > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    int magnitude = std::abs(exponent);
    // The exponent has at least two digits; one of three, as in 1e+100, is written in full.
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
}

std::string dump_indented(const Value& value) {
    Writer writer(4);
    writer.write(value, 0);
    // A member is not moved implicitly on return, so without std::move the whole text would be
    // copied.
    return std::move(writer.out);
}

std::string dump_compact(const Value& value) {
    // Any negative indent selects the one-line layout.
    Writer writer(-1);
    writer.write(value, 0);
    return std::move(writer.out);
}

}  // namespace json
