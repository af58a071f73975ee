#pragma once
// The one JSON codec of REST records. A record lists its fields once:
//
//     struct LoginResult { bool success = false; std::string message; std::string token; };
//     NARVO_JSON_VALUE_RECORD(LoginResult, success, message, token)
//
// (NARVO_JSON_RECORD for a class record), next to the record, in its namespace. Decoding then
// follows the key rule for every record alike: for each field the key with exactly its name,
// else the first key that matches it ignoring case; unknown keys are ignored; absent keys (and
// null values) leave the field at its default. Encoding writes the fields in declaration order
// under their names, absent optionals as null.
//
// Class records decode an empty (or "null") answer as an absent record; value records treat it
// as a failure. A record whose key names are not C++ identifiers writes its own visit function:
//     template <class V> void NarvoJsonVisit(R& r, V&& v) { v("key", r.field); ... }
// (and the same for const R&).
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace Trelvani::jsonrec {

using Json = nlohmann::ordered_json;

// Thrown when a text does not fit the record; what() names the field path.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NoopVisitor {
    template <class F>
    void operator()(const char*, F&) const {}
};

template <class T>
concept Record = requires(T& t) {
    NarvoJsonVisit(t, NoopVisitor{});
};

template <class T>
constexpr bool IsValueRecord() {
    if constexpr (requires { NarvoJsonIsValueRecord(static_cast<const T*>(nullptr)); }) {
        return NarvoJsonIsValueRecord(static_cast<const T*>(nullptr));
    } else {
        return false;
    }
}

// What a caller receives: the record itself for a value record, an optional record otherwise.
template <class T>
using Answer = std::conditional_t<IsValueRecord<T>(), T, std::optional<T>>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The key rule: exact name first, else the first key equal ignoring case.
inline const Json* FindKey(const Json& object, std::string_view name) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() == name) return &it.value();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (EqualsIgnoreCase(it.key(), name)) return &it.value();
    return nullptr;
}

[[noreturn]] inline void Fail(std::string_view path, std::string_view what) {
    throw DecodeError("cannot decode " + std::string(path.empty() ? "answer" : path) + ": " +
                      std::string(what));
}

template <class T>
void FromJson(const Json& j, T& out, const std::string& path);

template <class T>
void DecodeFields(const Json& j, T& out, const std::string& path) {
    if (!j.is_object()) Fail(path, "expected an object");
    NarvoJsonVisit(out, [&](const char* name, auto& field) {
        if (const Json* v = FindKey(j, name)) {
            if (v->is_null() && !IsOptional<std::remove_cvref_t<decltype(field)>>::value) return;
            FromJson(*v, field, path.empty() ? std::string(name) : path + "." + name);
        }
    });
}

template <class Int>
void IntFromJson(const Json& j, Int& out, const std::string& path) {
    using L = std::numeric_limits<Int>;
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(L::max())) Fail(path, "number out of range");
        out = static_cast<Int>(v);
    } else if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<Int>) {
            if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(L::max()))
                Fail(path, "number out of range");
        } else {
            if (v < static_cast<std::int64_t>(L::min()) || v > static_cast<std::int64_t>(L::max()))
                Fail(path, "number out of range");
        }
        out = static_cast<Int>(v);
    } else if (j.is_number_float()) {
        double d = j.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d)) Fail(path, "not a whole number");
        if (d < static_cast<double>(L::min()) || d >= std::ldexp(1.0, L::digits))
            Fail(path, "number out of range");
        out = static_cast<Int>(d);
    } else if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        Int v{};
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || p != s.data() + s.size()) Fail(path, "not a number");
        out = v;
    } else {
        Fail(path, "expected a number");
    }
}

template <class T>
void FromJson(const Json& j, T& out, const std::string& path) {
    if constexpr (std::is_same_v<T, Json>) {
        out = j;
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        out = nlohmann::json::parse(j.dump());
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) {
            out.reset();
        } else {
            typename T::value_type v{};
            FromJson(j, v, path);
            out = std::move(v);
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (j.is_boolean()) {
            out = j.get<bool>();
        } else if (j.is_number_integer() || j.is_number_unsigned()) {
            out = j.get<std::int64_t>() != 0;
        } else if (j.is_string() && EqualsIgnoreCase(j.get_ref<const std::string&>(), "true")) {
            out = true;
        } else if (j.is_string() && EqualsIgnoreCase(j.get_ref<const std::string&>(), "false")) {
            out = false;
        } else {
            Fail(path, "expected true or false");
        }
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> v{};
        IntFromJson(j, v, path);
        out = static_cast<T>(v);
    } else if constexpr (std::is_integral_v<T>) {
        IntFromJson(j, out, path);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (j.is_number()) {
            out = j.get<T>();
        } else if (j.is_string()) {
            const auto& s = j.get_ref<const std::string&>();
            double v = 0;
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            if (ec != std::errc() || p != s.data() + s.size()) Fail(path, "not a number");
            out = static_cast<T>(v);
        } else {
            Fail(path, "expected a number");
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (j.is_string()) {
            out = j.get<std::string>();
        } else if (j.is_number() || j.is_boolean()) {
            out = j.dump();
        } else {
            Fail(path, "expected a text");
        }
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) Fail(path, "expected a list");
        T list;
        list.reserve(j.size());
        std::size_t i = 0;
        for (const Json& e : j) {
            typename T::value_type v{};
            if (!e.is_null() || IsOptional<typename T::value_type>::value)
                FromJson(e, v, path + "[" + std::to_string(i) + "]");
            list.push_back(std::move(v));
            ++i;
        }
        out = std::move(list);
    } else if constexpr (IsStringMap<T>::value) {
        if (!j.is_object()) Fail(path, "expected an object");
        T map;
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename T::mapped_type v{};
            if (!it.value().is_null() || IsOptional<typename T::mapped_type>::value)
                FromJson(it.value(), v, path + "." + it.key());
            map[it.key()] = std::move(v);
        }
        out = std::move(map);
    } else if constexpr (Record<T>) {
        T rec{};
        DecodeFields(j, rec, path);
        out = std::move(rec);
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON decoding");
    }
}

template <class T>
Json ToJson(const T& v) {
    if constexpr (std::is_same_v<T, Json>) {
        return v;
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return Json::parse(v.dump());
    } else if constexpr (IsOptional<T>::value) {
        return v ? ToJson(*v) : Json(nullptr);
    } else if constexpr (std::is_enum_v<T>) {
        return Json(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        return Json(v);
    } else if constexpr (IsVector<T>::value) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(ToJson(e));
        return a;
    } else if constexpr (IsStringMap<T>::value) {
        Json o = Json::object();
        for (const auto& [k, e] : v) o[k] = ToJson(e);
        return o;
    } else if constexpr (Record<T>) {
        Json o = Json::object();
        NarvoJsonVisit(v, [&](const char* name, const auto& field) { o[name] = ToJson(field); });
        return o;
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON encoding");
    }
}

// Compact UTF-8 text without a byte-order mark; invalid UTF-8 in texts becomes U+FFFD.
template <class T>
std::string Serialize(const T& v) {
    return ToJson(v).dump(-1, ' ', false, Json::error_handler_t::replace);
}

inline bool IsBlank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

// Decodes an answer text into the record T under the rules above. Throws on failure.
template <class T>
Answer<T> Decode(std::string_view text) {
    std::optional<T> result;
    if (!IsBlank(text)) {
        Json j;
        try {
            j = Json::parse(text.begin(), text.end());
        } catch (const Json::parse_error& e) {
            // The parser's own text quotes the input; only the position is kept.
            throw DecodeError("answer is not JSON (syntax error at byte " + std::to_string(e.byte) +
                              ")");
        } catch (const Json::exception&) {
            throw DecodeError("answer is not JSON");
        }
        if (!j.is_null()) {
            T rec{};
            if constexpr (Record<T>) {
                DecodeFields(j, rec, "");
            } else {
                FromJson(j, rec, "");
            }
            result = std::move(rec);
        }
    }
    if constexpr (IsValueRecord<T>()) {
        if (!result) throw DecodeError("empty answer for a value record");
        return std::move(*result);
    } else {
        return result;
    }
}

}  // namespace Trelvani::jsonrec

#define NARVO_JSON_PARENS ()
// Up to 64 fields per record.
#define NARVO_JSON_EXPAND(...) \
    NARVO_JSON_EXPAND3(NARVO_JSON_EXPAND3(NARVO_JSON_EXPAND3(NARVO_JSON_EXPAND3(__VA_ARGS__))))
#define NARVO_JSON_EXPAND3(...) \
    NARVO_JSON_EXPAND2(NARVO_JSON_EXPAND2(NARVO_JSON_EXPAND2(NARVO_JSON_EXPAND2(__VA_ARGS__))))
#define NARVO_JSON_EXPAND2(...) \
    NARVO_JSON_EXPAND1(NARVO_JSON_EXPAND1(NARVO_JSON_EXPAND1(NARVO_JSON_EXPAND1(__VA_ARGS__))))
#define NARVO_JSON_EXPAND1(...) __VA_ARGS__
#define NARVO_JSON_FOR_EACH(m, ...) \
    __VA_OPT__(NARVO_JSON_EXPAND(NARVO_JSON_FOR_EACH_HELPER(m, __VA_ARGS__)))
#define NARVO_JSON_FOR_EACH_HELPER(m, a1, ...) \
    m(a1) __VA_OPT__(NARVO_JSON_FOR_EACH_AGAIN NARVO_JSON_PARENS(m, __VA_ARGS__))
#define NARVO_JSON_FOR_EACH_AGAIN() NARVO_JSON_FOR_EACH_HELPER
#define NARVO_JSON_VISIT_ONE(f) v(#f, r.f);

#define NARVO_JSON_VISITS_(Type, ...)                          \
    template <class V>                                         \
    inline void NarvoJsonVisit(Type& r, V&& v) {               \
        NARVO_JSON_FOR_EACH(NARVO_JSON_VISIT_ONE, __VA_ARGS__) \
    }                                                          \
    template <class V>                                         \
    inline void NarvoJsonVisit(const Type& r, V&& v) {         \
        NARVO_JSON_FOR_EACH(NARVO_JSON_VISIT_ONE, __VA_ARGS__) \
    }

// A class record: an empty answer decodes to an absent record.
#define NARVO_JSON_RECORD(Type, ...) NARVO_JSON_VISITS_(Type, __VA_ARGS__)
// A value record: an empty answer is a decoding failure.
#define NARVO_JSON_VALUE_RECORD(Type, ...) \
    NARVO_JSON_VISITS_(Type, __VA_ARGS__)  \
    constexpr bool NarvoJsonIsValueRecord(const Type*) { return true; }
