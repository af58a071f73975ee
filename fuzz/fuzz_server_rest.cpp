// Fuzz target: REST requests through the endpoints, against a real database in a temporary
// directory. The input's first line is "METHOD PATH", the second the Content-Type, the third
// "username token" headers (either may be absent), the rest the body. Every answer has a status
// the back end uses, and a JSON answer is a JSON object with a boolean "success" or the version
// or tips members; nothing throws out of the handler.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/server_fuzz.h"
#include "server/avatar.h"
#include "server/rest_api.h"

using namespace narvo::server;

namespace {
struct World {
    std::filesystem::path dir;
    std::unique_ptr<Storage> storage;
    PasswordHasher hasher{true};
    std::unique_ptr<RestApi> rest;
    std::string token;

    World() {
        InitAvatarCodec();
        dir = std::filesystem::temp_directory_path() /
              ("narvo-fuzz-rest-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        storage = std::make_unique<Storage>([this] {
            return std::make_unique<StorageContext>(dir / "narvo.sqlite3", GameSettings{}, 1,
                                                    [] { return int64_t{1'700'000'000}; });
        });
        rest = std::make_unique<RestApi>(*storage, hasher);
        // Generous limits: the fuzzer is one address making every attempt.
        rest->SetAttemptLimits({1e12, 1e12, 1e12, 1e12, 1e12, 1e12});
        RestRequest reg;
        reg.method = "POST";
        reg.path = "/account/register";
        reg.body = R"({"username":"fuzzer","password":"rahasia1"})";
        token = nlohmann::json::parse(rest->Handle(reg).body).value("token", "");
        RestRequest other = reg;
        other.body = R"({"username":"target","password":"rahasia1"})";
        rest->Handle(other);
    }
    ~World() {
        rest.reset();
        storage.reset();
        std::filesystem::remove_all(dir);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LogOff();
    static World world;
    auto [first, rest] = fuzz::SplitLine({reinterpret_cast<const char*>(data), size});
    auto [contentType, rest2] = fuzz::SplitLine(rest);
    auto [credentials, body] = fuzz::SplitLine(rest2);

    RestRequest req;
    auto space = first.find(' ');
    req.method = std::string(first.substr(0, space));
    req.path = space == std::string_view::npos ? "/" : std::string(first.substr(space + 1));
    req.contentType = std::string(contentType);
    req.host = "127.0.0.1:8088";
    req.peer = "127.0.0.1";
    if (!credentials.empty()) {
        auto sp = credentials.find(' ');
        req.username = std::string(credentials.substr(0, sp));
        if (sp != std::string_view::npos) {
            std::string_view tok = credentials.substr(sp + 1);
            req.token = tok == "T" ? world.token : std::string(tok);
        }
    }
    req.body = std::string(body);

    RestResponse r;
    try {
        if (auto refusal = world.rest->AdmitAccountAttempt(req)) {
            r = *refusal;
        } else {
            r = world.rest->Handle(req);
        }
    } catch (...) {
        r = RestApi::FailureResponse(std::current_exception());
    }
    switch (r.status) {
        case 200:
        case 400:
        case 401:
        case 404:
        case 405:
        case 500:
        case 507:
            break;
        default:
            fuzz::Finding("rest", "an unexpected status");
    }
    if (r.contentType == "application/json") {
        auto answer = nlohmann::json::parse(r.body, nullptr, false);
        if (answer.is_discarded() || !answer.is_object())
            fuzz::Finding("rest", "an answer that is not a JSON object");
        const bool shaped = (answer.contains("success") && answer["success"].is_boolean()) ||
                            answer.contains("minimumVersion") || answer.contains("imageUrl");
        if (!shaped) fuzz::Finding("rest", "a JSON answer of no known shape");
        if (r.status == 500) fuzz::Finding("rest", "a handler failed");
    } else if (r.contentType != "image/jpeg") {
        fuzz::Finding("rest", "an unknown content type");
    }
    return 0;
}
