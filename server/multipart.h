#pragma once
// Reads one named part out of a multipart/form-data body (RFC 7578).
#include <optional>
#include <string>
#include <string_view>

namespace narvo::server {

struct FormPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string_view body;  // a view into the request body
};

// The boundary parameter of a "multipart/form-data" content type, or nullopt.
std::optional<std::string> MultipartBoundary(std::string_view contentType);

// The first part named `field`; nullopt when the body is malformed or has no such part.
std::optional<FormPart> FindFormPart(std::string_view body, std::string_view boundary,
                                     std::string_view field);

}  // namespace narvo::server
