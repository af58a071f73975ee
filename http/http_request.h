#pragma once
// What a REST request is before it is sent: address, method, body, headers, time-out. The
// transfer layer (curl_pump.h) turns it into a libcurl transfer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Trelvani {

// The identity sent with authenticated requests. Both fields absent: the empty header that
// unauthenticated requests pass.
struct CredentialHeader {
    std::optional<std::string> username;
    std::optional<std::string> token;
};

// A multipart/form-data body (RFC 7578): named text fields and files, in the order added.
class HttpForm {
public:
    struct Part {
        std::string name;
        std::string data;
        std::optional<std::string> fileName;  // present for a file part
        std::string mimeType;                 // empty: text field
    };

    void AddField(std::string name, std::string value) {
        parts_.push_back(Part{std::move(name), std::move(value), std::nullopt, {}});
    }
    void AddBinaryData(std::string name, std::string bytes, std::string fileName = "file.dat",
                       std::string mimeType = "application/octet-stream") {
        parts_.push_back(
            Part{std::move(name), std::move(bytes), std::move(fileName), std::move(mimeType)});
    }
    const std::vector<Part>& Parts() const { return parts_; }

private:
    std::vector<Part> parts_;
};

struct HttpRequest {
    struct Header {
        std::string name;
        std::string value;
    };

    std::string url;
    std::string method = "GET";
    // Bytes of the body; absent: no body at all.
    std::optional<std::string> body;
    // A multipart body; when set it replaces `body` and sets its own Content-Type.
    std::shared_ptr<const HttpForm> form;
    std::vector<Header> headers;
    int timeoutSeconds = 60;
    bool followRedirects = false;

    // Replaces a header of the same name (ignoring case) or appends it.
    void SetHeader(std::string_view name, std::string_view value);
    const std::string* FindHeader(std::string_view name) const;
};

// The header line as libcurl takes it: "name: value", or "name;" for an empty value (libcurl
// drops "name:" with nothing after it). CR, LF and NUL are removed from both parts, so an outside
// value cannot add header lines of its own.
std::string HeaderLine(std::string_view name, std::string_view value);

}  // namespace Trelvani
