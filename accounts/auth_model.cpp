/*
 * Checks account input locally, posts it to the service and reduces every outcome to one result
 * object. Refused input, an absent HTTP manager, a failed request and a decoded answer all end in
 * the same callback, held in a shared slot that is emptied on first use. The checks run in a fixed
 * order and the first failure ends the call, so one message is reported at a time. Nothing is kept
 * between calls except the base address.
 */
#include "accounts/auth_model.h"

#include <memory>

#include "accounts/auth_text.h"
#include "http/http_manager.h"

namespace Trelvani {
namespace {

constexpr const char* kConnectionError = "Connection Error";

// Wraps a callback so that it runs at most once: the request layer also reports a failing
// success handler to the error handler, which must not deliver a second result.
template <class R>
std::shared_ptr<std::function<void(const R&)>> Once(std::function<void(const R&)> callback) {
    // Shared, because the success and error handlers are separate lambdas that must see the same
    // slot; whichever runs first empties it for the other.
    return std::make_shared<std::function<void(const R&)>>(std::move(callback));
}

template <class R>
void Deliver(const std::shared_ptr<std::function<void(const R&)>>& slot, const R& result) {
    // An empty slot means the result was already delivered, or that the caller passed no callback.
    if (!*slot) return;
    // The slot is emptied before the call, so a callback that throws is already marked as used
    // when the error handler follows.
    auto callback = std::move(*slot);
    *slot = nullptr;
    callback(result);
}

}  // namespace

std::pair<bool, std::string> AuthModel::ValidateUsername(
    const std::optional<std::string>& username) const {
    if (!username) return {false, "username harus diisi"};
    const std::size_t length = Utf16Length(*username);
    // Accepts 4 to 20 units: "budi" passes with 4, "ana" is refused with 3.
    if (length <= 3) return {false, "username harus lebih dari 3 huruf"};
    if (length >= 21) return {false, "username maximal 20 huruf"};
    return {true, std::string()};
}

std::pair<bool, std::string> AuthModel::ValidatePassword(
    const std::optional<std::string>& password) const {
    const std::size_t length = password ? Utf16Length(*password) : 0;
    if (length <= 3) return {false, "password harus lebih dari 3 huruf"};
    // Accepts 4 to 29 units; 30 is already refused.
    if (length >= 30) return {false, "password harus kurang dari 30 huruf"};
    return {true, std::string()};
}

void AuthModel::DoLogin(const std::string& username, const std::string& password,
                        std::function<void(const LoginResult&)> callback) const {
    auto slot = Once<LoginResult>(std::move(callback));
    // Captures by reference, as it is called only while DoLogin is still running; the request's
    // handlers can run later and copy the slot pointer instead.
    auto refuse = [&](const std::string& message) {
        LoginResult result;
        result.success = false;
        result.message = message;
        Deliver(slot, result);
    };
    if (auto [ok, message] = ValidateUsername(username); !ok) return refuse(message);
    if (auto [ok, message] = ValidatePassword(password); !ok) return refuse(message);

    HttpManager* http = HttpManager::Instance;
    if (http == nullptr) return refuse(kConnectionError);
    http->SendPostHttp<LoginResult>(
        _authUrl + "/account/login", AuthRequestBody{username, password},
        [slot](LoginResult result) { Deliver(slot, result); },
        [slot](const std::string& error) {
            LoginResult result;
            result.success = false;
            result.message = error;
            Deliver(slot, result);
        },
        CredentialHeader{});
}

void AuthModel::DoRegister(const std::string& username, const std::string& password,
                           const std::string& repeatPassword,
                           std::function<void(const RegisterResult&)> callback) const {
    auto slot = Once<RegisterResult>(std::move(callback));
    auto refuse = [&](const std::string& message) {
        RegisterResult result;
        result.success = false;
        result.message = message;
        Deliver(slot, result);
    };
    if (auto [ok, message] = ValidateUsername(username); !ok) return refuse(message);
    if (auto [ok, message] = ValidatePassword(password); !ok) return refuse(message);
    // Compared exactly, case included, and only here: the repeated password is not part of the
    // request body.
    if (password != repeatPassword) return refuse("password tidak sama");

    HttpManager* http = HttpManager::Instance;
    if (http == nullptr) return refuse(kConnectionError);
    http->SendPostHttp<RegisterResult>(
        _authUrl + "/account/register", AuthRequestBody{username, password},
        [slot](RegisterResult result) { Deliver(slot, result); },
        [slot, username](const std::string& error) {
            RegisterResult result;
            result.success = false;
            result.message = error;
            // Unlike the refusals above, a failed request also reports the name that was sent.
            result.username = username;
            Deliver(slot, result);
        },
        CredentialHeader{});
}

}  // namespace Trelvani
