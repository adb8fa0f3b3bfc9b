#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace json {

class Value;

using Array = std::vector<Value>;
// Objects keep their members in file order: drawing order and catalogue order depend on it.
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;

// Integers and floats are kept apart because a rewrite must give back "2" for 2 and "2.0" for 2.0.
// An integer outside the int64 range keeps its digits as written (BigInt), so it is written back unchanged.
struct BigInt {
    std::string digits;  // e.g. "-123456789012345678901234567890"
    bool operator==(const BigInt&) const = default;
};

class Value {
   public:
    using Storage = std::variant<std::nullptr_t, bool, std::int64_t, double, BigInt, std::string, Array, Object>;

    Value() : v_(nullptr) {}
    Value(std::nullptr_t) : v_(nullptr) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(BigInt b) : v_(std::move(b)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Object o) : v_(std::move(o)) {}

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(v_); }
    bool is_bool() const { return std::holds_alternative<bool>(v_); }
    bool is_int() const { return std::holds_alternative<std::int64_t>(v_); }
    bool is_float() const { return std::holds_alternative<double>(v_); }
    bool is_number() const { return is_int() || is_float() || std::holds_alternative<BigInt>(v_); }
    bool is_string() const { return std::holds_alternative<std::string>(v_); }
    bool is_array() const { return std::holds_alternative<Array>(v_); }
    bool is_object() const { return std::holds_alternative<Object>(v_); }

    bool as_bool() const { return std::get<bool>(v_); }
    std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
    // Any number as a double (integers converted).
    double as_double() const;
    const std::string& as_string() const { return std::get<std::string>(v_); }
    std::string& as_string() { return std::get<std::string>(v_); }
    const Array& as_array() const { return std::get<Array>(v_); }
    Array& as_array() { return std::get<Array>(v_); }
    const Object& as_object() const { return std::get<Object>(v_); }
    Object& as_object() { return std::get<Object>(v_); }

    // Object member lookup (first member of that name); nullptr when absent or not an object.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // Sets a member: replaces the value in place when the name exists (keeping its position),
    // appends it at the end otherwise. The value must be an object.
    void set(std::string_view key, Value value);

    const Storage& storage() const { return v_; }
    bool operator==(const Value&) const = default;

   private:
    Storage v_;
};

}  // namespace json
