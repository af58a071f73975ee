// Fuzz target: user-name and password rules. The input's first line is a user name, the rest a
// password. UTF-16 length agrees with a plain decoder; an accepted user name is 4 to 20 units of
// printable ASCII without the characters that structure a URL; lower-casing keeps the length,
// is idempotent and keeps the verdict; an accepted password is 4 to 29 units of UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/server_fuzz.h"
#include "server/accounts.h"

using namespace narvo::server;

namespace {
// A decoder written apart from the one under test: nullopt for bytes that are not UTF-8
// (overlong forms and surrogates are not rejected by either; only the byte structure counts).
std::optional<size_t> Units(std::string_view s) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned c = static_cast<unsigned char>(s[i]);
        const size_t more = c < 0x80             ? 0
                            : (c & 0xE0) == 0xC0 ? 1
                            : (c & 0xF0) == 0xE0 ? 2
                            : (c & 0xF8) == 0xF0 ? 3
                                                 : 99;
        if (more == 99 || i + more >= s.size() + (more == 0 ? 1 : 0)) return std::nullopt;
        for (size_t k = 1; k <= more; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return std::nullopt;
        }
        units += more == 3 ? 2 : 1;
        i += more + 1;
    }
    return units;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LogOff();
    auto [username, password] = fuzz::SplitLine({reinterpret_cast<const char*>(data), size});

    for (std::string_view text : {username, password}) {
        if (Utf16Length(text) != Units(text)) fuzz::Finding("accounts", "UTF-16 length disagrees");
    }

    const bool nameOk = !CheckUsername(username);
    if (nameOk) {
        if (username.size() < 4 || username.size() > 20) fuzz::Finding("accounts", "name length");
        for (char ch : username) {
            auto c = static_cast<unsigned char>(ch);
            if (c <= 0x20 || c >= 0x7F ||
                std::string_view("\"#%&+/=?\\`<>").find(ch) != std::string_view::npos)
                fuzz::Finding("accounts", "a name with a forbidden character");
        }
    }
    std::string lower = NormalizeUsername(username);
    if (lower.size() != username.size()) fuzz::Finding("accounts", "lower case changed the length");
    if (NormalizeUsername(lower) != lower)
        fuzz::Finding("accounts", "lower case is not idempotent");
    if (!CheckUsername(lower) != nameOk)
        fuzz::Finding("accounts", "lower case changed the verdict");

    if (!CheckPassword(password)) {
        auto units = Utf16Length(password);
        if (!units || *units < 4 || *units > 29) fuzz::Finding("accounts", "password length");
    }
    return 0;
}
