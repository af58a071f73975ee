/*
 * Turns account requests into stored credentials and session tokens. A registration is checked,
 * normalised and hashed before one storage job inserts it; a login looks the name up, verifies the
 * password outside storage, then hands a new token digest to a second job. The client receives the
 * token itself, storage only its digest. Broken account rules come back as status 200 with success
 * false and a text, while a body that is not a JSON object gets 400.
 */
#include "server/accounts.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "server/feature.h"

namespace narvo::server {

// The lead byte gives the sequence length, and the bytes after it must have the form 10xxxxxx. A
// four-byte sequence takes a surrogate pair in UTF-16 and counts as two units: "aé" is three bytes
// and two units, a four-byte emoji is also two units.
std::optional<size_t> Utf16Length(std::string_view s) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80           ? 1
                     : (c >> 5) == 0x6  ? 2
                     : (c >> 4) == 0xE  ? 3
                     : (c >> 3) == 0x1E ? 4
                                        : 0;
        // A stray continuation byte such as 0x80 gives length 0. The bound test keeps the loop
        // below from reading past a sequence cut off at the end.
        if (len == 0 || i + len > s.size()) return std::nullopt;
        for (size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return std::nullopt;
        }
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

// Accepts 4 to 20 units. Length is judged before characters, so "a b" is reported as too short and
// "a bc" as having bad characters.
std::optional<std::string_view> CheckUsername(std::string_view username) {
    auto units = Utf16Length(username);
    if (!units) return kUsernameBadChars;
    if (*units <= 3) return kUsernameTooShort;
    if (*units >= 21) return kUsernameTooLong;
    // User names travel unescaped in the WebSocket query and in avatar addresses: printable
    // ASCII only, and none of the characters that structure a URL.
    constexpr std::string_view kForbidden = "\"#%&+/=?\\`<>";
    for (char ch : username) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || kForbidden.find(ch) != std::string_view::npos)
            return kUsernameBadChars;
    }
    return std::nullopt;
}

// Accepts 4 to 29 units. The result views a constant, not the argument, so a caller may pass a
// temporary.
std::optional<std::string_view> CheckPassword(std::string_view password) {
    auto units = Utf16Length(password);
    if (!units) return kPasswordTooLong;
    if (*units <= 3) return kPasswordTooShort;
    if (*units >= 30) return kPasswordTooLong;
    return std::nullopt;
}

// Changes only A to Z, whatever the locale. Register and Login both apply it before storage, so
// "Budi" and "budi" name one account.
std::string NormalizeUsername(std::string_view username) {
    std::string out(username);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

PasswordHasher::PasswordHasher(bool weak)
    : opsLimit_(weak ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      memLimit_(weak ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) {
    // sodium_init returns 1 when the library is already running, so only a negative value is a
    // failure. The dummy hash is made in the body because Hash needs both limits set first.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    dummyHash_ = Hash("narvo-dummy-password");
}

// libsodium picks a fresh salt and writes it, with the cost limits, into the zero-terminated
// result. Two hashes of one password therefore differ, and a match can be tested only through
// Verify.
std::string PasswordHasher::Hash(std::string_view password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), opsLimit_, memLimit_) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool PasswordHasher::Verify(std::string_view storedHash, std::string_view password) const {
    // The library needs a terminated string, which a view does not promise. The cost is read from
    // the hash itself, so hashes made under other limits still verify.
    std::string hash(storedHash);
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::VerifyDummy(std::string_view password) const {
    (void)Verify(dummyHash_, password);
}

std::string NewSessionToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return hex;
}

// Hashes the 64 hex characters, not the 32 bytes behind them. Without key or salt, equal tokens
// give equal digests.
std::string TokenDigest(std::string_view token) {
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

bool SameDigest(std::string_view a, std::string_view b) {
    // sodium_memcmp needs equal lengths. Two empty views count as different, so an absent digest
    // matches nothing.
    if (a.size() != b.size() || a.empty()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {
using nlohmann::json;

// The two string members of an account body; nullopt for a body that is not such an object.
struct AccountBody {
    std::optional<std::string> username;
    std::optional<std::string> password;
};
std::optional<AccountBody> ParseAccountBody(const std::string& text) {
    // With exceptions off, malformed text yields a discarded value. A member of another type is
    // left unset, as if it were absent.
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    AccountBody out;
    if (auto it = body.find("username"); it != body.end() && it->is_string())
        out.username = it->get<std::string>();
    if (auto it = body.find("password"); it != body.end() && it->is_string())
        out.password = it->get<std::string>();
    return out;
}

RestResponse Register(const RestCall& call) {
    const RestRequest& req = call.request;
    auto body = ParseAccountBody(req.body);
    if (!body)
        return JsonResponse(
            400, {{"success", false}, {"message", kBadRequest}, {"username", ""}, {"token", ""}});
    auto refuse = [&](std::string_view message) {
        return JsonResponse(200, {{"success", false},
                                  {"message", message},
                                  {"username", body->username.value_or("")},
                                  {"token", ""}});
    };
    if (!body->username) return refuse(kUsernameMissing);
    if (auto problem = CheckUsername(*body->username)) return refuse(*problem);
    // A missing password is checked as an empty one and refused as too short, so the dereference
    // in the hashing step below has a value.
    if (auto problem = CheckPassword(body->password.value_or(""))) return refuse(*problem);

    std::string username = NormalizeUsername(*body->username);
    std::string hash = call.hasher.Hash(*body->password);
    std::string token = NewSessionToken();
    std::string digest = TokenDigest(token);
    auto id = call.storage.Call(call.playerId, [&](StorageContext& ctx) {
        return ctx.Store().Insert(username, hash, digest, ctx.GameRules().StartCounters(),
                                  ctx.GameRules().Now());
    });
    if (!id) return refuse(kUsernameTaken);
    spdlog::info("player registered: {}", username);
    return JsonResponse(
        200, {{"success", true}, {"message", ""}, {"username", username}, {"token", token}});
}

RestResponse Login(const RestCall& call) {
    const RestRequest& req = call.request;
    auto body = ParseAccountBody(req.body);
    if (!body)
        return JsonResponse(400, {{"success", false}, {"message", kBadRequest}, {"token", ""}});
    auto refuse = [](std::string_view message) {
        return JsonResponse(200, {{"success", false}, {"message", message}, {"token", ""}});
    };
    if (!body->username || body->username->empty()) return refuse(kUsernameMissing);
    std::string password = body->password.value_or("");
    // Bounds the input before lookup and hashing. A password that passes CheckPassword has at most
    // 29 units of up to three bytes, 87 in all, so this limit does not refuse it.
    if (body->username->size() > 64 || password.size() > 256) return refuse(kWrongCredentials);
    std::string username = NormalizeUsername(*body->username);
    auto creds = call.storage.Call(
        [&](StorageContext& ctx) { return ctx.Store().FindCredentials(username); });
    if (!creds) {
        call.hasher.VerifyDummy(password);
        return refuse(kWrongCredentials);
    }
    if (!call.hasher.Verify(creds->passwordHash, password)) return refuse(kWrongCredentials);
    std::string token = NewSessionToken();
    std::string digest = TokenDigest(token);
    // Runs only once the password has matched, and before the response hands out the token.
    call.storage.Call(creds->id,
                      [&](StorageContext& ctx) { ctx.Store().SetTokenDigest(creds->id, digest); });
    if (call.loginSucceeded) call.loginSucceeded(username);
    return JsonResponse(200, {{"success", true}, {"message", ""}, {"token", token}});
}

// Each parser returns nullopt when it accepts the value, else the refusal text.
constexpr OptionDecl kOptions[] = {
    {"weak-password-hash", "", "cheapest argon2id cost: tests and benchmarks only",
     [](Options& o, const std::string&) -> std::optional<std::string> {
         o.features.Get<AccountSettings>().weakPasswordHash = true;
         return std::nullopt;
     }},
    {"auth-attempts-per-minute", "N",
     "logins and registrations per address, as a burst and per minute (default 60)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         if (!ParseNumber<int64_t>(v, o.features.Get<AccountSettings>().attemptsPerMinute, 1,
                                   1'000'000'000))
             return "--auth-attempts-per-minute needs a number";
         return std::nullopt;
     }},
    {"login-failures-per-name", "N",
     "failed logins of one user name from one address, as a burst\n"
     "(default 10, two a minute back; ten times as many from all addresses)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         if (!ParseNumber<int64_t>(v, o.features.Get<AccountSettings>().loginFailuresPerName, 1,
                                   1'000'000))
             return "--login-failures-per-name needs 1 to 1000000";
         return std::nullopt;
     }},
};

constexpr EndpointDecl kEndpoints[] = {
    {"/account/register", Access::Public, Register, RunOn::Hashing},
    {"/account/login", Access::Public, Login, RunOn::Hashing},
};
}  // namespace

NARVO_DEFINE_FEATURE(accounts) = {.name = "accounts", .endpoints = kEndpoints, .options = kOptions};

}  // namespace narvo::server
