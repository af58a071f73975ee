/*
 * Converts JSON numbers to int64 and reports why a value does not fit instead of casting it
 * blindly.
 */
#include "server/json_numbers.h"

#include <cmath>
#include <limits>

namespace narvo::server {

JsonInteger ReadInteger(const nlohmann::json& value) {
    using State = JsonInteger::State;
    // Tested first because is_number_integer is also true for unsigned values: 2^64 - 1 would
    // otherwise be read as -1.
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) return {State::OutOfRange, 0};
        return {State::Ok, int64_t(u)};
    }
    if (value.is_number_integer()) return {State::Ok, value.get<int64_t>()};
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // NaN and infinity end here, before the fraction test.
        if (!std::isfinite(v)) return {State::OutOfRange, 0};
        if (std::trunc(v) != v) return {State::NotInteger, 0};
        // -2^63 is exact as a double; 2^63 is the first value above the range.
        if (v < -9223372036854775808.0 || v >= 9223372036854775808.0) return {State::OutOfRange, 0};
        return {State::Ok, static_cast<int64_t>(v)};
    }
    return {State::NotInteger, 0};
}

JsonInteger ReadIntegerMember(const nlohmann::json& object, std::string_view key) {
    // An empty JsonInteger has the state Absent by default.
    if (!object.is_object()) return {};
    auto it = object.find(key);
    if (it == object.end()) return {};
    return ReadInteger(*it);
}

}  // namespace narvo::server
