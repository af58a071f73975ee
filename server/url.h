#pragma once
// Pieces of request targets: the path, percent-decoding and query parameters; the public
// addresses of pictures.
#include <optional>
#include <string>
#include <string_view>

namespace narvo::server {

// The target up to "?" (the query never reaches a log line: it carries the session token).
std::string_view TargetPath(std::string_view target);
// "%41" -> "A"; "+" stays "+". Nullopt for a malformed escape.
std::optional<std::string> PercentDecode(std::string_view text);
// The decoded value of the first `key=` parameter of the query, or nullopt.
std::optional<std::string> QueryParam(std::string_view target, std::string_view key);

// "http://host/tips/" for a Host header that looks like one, else for `fallback`.
std::string TipsBase(std::string_view hostHeader, std::string_view fallback);

// "http://host/avatars/" for a Host header that looks like one, else for `fallback`.
std::string AvatarBase(std::string_view hostHeader, std::string_view fallback);

}  // namespace narvo::server
