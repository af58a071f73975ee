#pragma once
// WebSocket addresses: the connection address the manager builds, and the parsed form the client
// connects to.
#include <string>
#include <string_view>

namespace Trelvani::Networking {

struct WebsocketUrl {
    bool secure = false;
    std::string host;
    std::string port;
    std::string target;  // path and query, at least "/"
};

// Parses "ws://host[:port][/path][?query]" and "wss://..." (an IPv6 host in brackets, no user
// info; the port defaults to 80 or 443). False on anything else, leaving `out` unchanged.
bool ParseWebsocketUrl(const std::string& url, WebsocketUrl& out);

// Percent-encodes every byte except the unreserved characters (letters, digits, '-', '_', '.',
// '~'), so a value cannot change the query it is placed in.
std::string PercentEncode(std::string_view value);

// <wsUrl>?temp=temp&username=<username>&token=<token>, both values percent-encoded.
std::string BuildConnectionUrl(std::string_view wsUrl, std::string_view username,
                               std::string_view token);

}  // namespace Trelvani::Networking
