/*
 * Converts stored numbers to double and looks up or replaces object members by scanning them in
 * file order, so each lookup costs time in proportion to the member count.
 */
#include "mapdata/JsonValue.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>

namespace json {

double Value::as_double() const {
    if (const auto* d = std::get_if<double>(&v_)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    if (const auto* b = std::get_if<BigInt>(&v_)) {
        double d = 0;
        // On overflow from_chars leaves d untouched, so without the range check below a 400-digit
        // integer would come back as 0.
        auto [end, ec] = std::from_chars(b->digits.data(), b->digits.data() + b->digits.size(), d);
        // An integer can only leave the double range by being too large.
        if (ec == std::errc::result_out_of_range)
            return b->digits.starts_with('-') ? -std::numeric_limits<double>::infinity()
                                              : std::numeric_limits<double>::infinity();
        return d;
    }
    // Same exception as std::get gives in the other as_ accessors when the type is wrong.
    throw std::bad_variant_access();
}

const Value* Value::find(std::string_view key) const {
    const auto* object = std::get_if<Object>(&v_);
    if (!object) return nullptr;
    for (const auto& [name, value] : *object)
        if (name == key) return &value;
    return nullptr;
}

Value* Value::find(std::string_view key) {
    // Casting const away is sound here because *this is not const in this overload.
    return const_cast<Value*>(static_cast<const Value&>(*this).find(key));
}

void Value::set(std::string_view key, Value value) {
    auto* object = std::get_if<Object>(&v_);
    if (!object) throw std::invalid_argument("json::Value::set on a value that is not an object");
    for (auto& [name, member] : *object) {
        if (name == key) {
            member = std::move(value);
            return;
        }
    }
    // Appending may reallocate the member vector, which invalidates pointers obtained earlier from
    // find().
    object->emplace_back(std::string(key), std::move(value));
}

}  // namespace json
