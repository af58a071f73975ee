#pragma once
// Whole numbers from JSON bodies and command data, range-checked: a value that does not fit an
// int64 (1e30, 2^64 - 1, a fraction, infinity) is told apart from a missing one and never cast.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

namespace narvo::server {

struct JsonInteger {
    enum class State { Ok, Absent, NotInteger, OutOfRange };
    State state = State::Absent;
    int64_t value = 0;
    bool Ok() const { return state == State::Ok; }
};

// The whole number `value` holds: JSON integers within int64, and floats with no fraction
// inside int64 (1.0, 3e2). Strings, booleans and the rest are NotInteger.
JsonInteger ReadInteger(const nlohmann::json& value);
// The same for a member of an object; Absent when `object` is no object or lacks the key.
JsonInteger ReadIntegerMember(const nlohmann::json& object, std::string_view key);

}  // namespace narvo::server
