#pragma once
// Records of "/account/login" and "/account/register". Both answers are value records: an empty
// answer is a decoding failure and ends in the error callback.
#include <string>

#include "http/json_record.h"

namespace Trelvani {

struct LoginResult {
    bool success = false;
    std::string message;
    std::string token;
};
NARVO_JSON_VALUE_RECORD(LoginResult, success, message, token)

struct RegisterResult {
    bool success = false;
    std::string message;
    std::string username;  // not used by the client
    std::string token;
};
NARVO_JSON_VALUE_RECORD(RegisterResult, success, message, username, token)

// The body of both requests: exactly "username" (lower case) then "password" (as typed).
struct AuthRequestBody {
    std::string username;
    std::string password;
};
NARVO_JSON_RECORD(AuthRequestBody, username, password)

}  // namespace Trelvani
