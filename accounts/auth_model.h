#pragma once
// The account rules and requests: validation of user names and passwords, and the login and
// registration requests. Every callback receives exactly one result.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "accounts/auth_records.h"

namespace Trelvani {

class AuthModel {
public:
    // `authUrl`: the REST base address.
    explicit AuthModel(std::string authUrl) : _authUrl(std::move(authUrl)) {}

    // (valid, message); the message is empty when valid. Lengths count UTF-16 code units of the
    // text as given (no trimming).
    std::pair<bool, std::string> ValidateUsername(const std::optional<std::string>& username) const;
    // An absent password counts as the empty text.
    std::pair<bool, std::string> ValidatePassword(const std::optional<std::string>& password) const;

    // A failed validation calls back before this returns; otherwise the callback runs when the
    // answer (or the request's failure) arrives.
    void DoLogin(const std::string& username, const std::string& password,
                 std::function<void(const LoginResult&)> callback) const;
    void DoRegister(const std::string& username, const std::string& password,
                    const std::string& repeatPassword,
                    std::function<void(const RegisterResult&)> callback) const;

    const std::string& AuthUrl() const { return _authUrl; }

private:
    std::string _authUrl;
};

}  // namespace Trelvani
