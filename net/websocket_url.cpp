/*
 * Builds the connection address and splits a ws or wss address into host, port and target. The
 * parser cuts the authority off first, then separates host from port, and checks the parts before
 * anything is written to the result. No state is kept between calls, and a rejected address is
 * reported only by the false return.
 */
#include "net/websocket_url.h"

namespace Trelvani::Networking {

std::string PercentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // The shift and the mask below need a non-negative byte: where char is signed, 0xC3 would
        // shift to a negative index into kHex. Here it becomes "%C3".
        const auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == '~';
        if (keep) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string BuildConnectionUrl(std::string_view wsUrl, std::string_view username,
                               std::string_view token) {
    std::string url(wsUrl);
    url += "?temp=temp&username=";
    url += PercentEncode(username);
    url += "&token=";
    url += PercentEncode(token);
    return url;
}

bool ParseWebsocketUrl(const std::string& url, WebsocketUrl& out) {
    bool secure = false;
    std::string rest;
    if (url.rfind("ws://", 0) == 0) {
        rest = url.substr(5);
    } else if (url.rfind("wss://", 0) == 0) {
        secure = true;
        rest = url.substr(6);
    } else {
        return false;
    }
    std::size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    std::string target = end == std::string::npos ? std::string("/") : rest.substr(end);
    if (auto hash = target.find('#'); hash != std::string::npos) target.resize(hash);
    if (target.empty() || target[0] != '/') target.insert(target.begin(), '/');
    if (authority.find('@') != std::string::npos) return false;  // no user info in the address
    std::string host, port;
    if (!authority.empty() && authority[0] == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return false;
            port = after.substr(1);
        }
    } else {
        std::size_t colon = authority.rfind(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (host.empty()) return false;
    // Host and target go into the handshake request as they stand: a space or a control
    // character there would change the request.
    for (const std::string* part : {&host, &target})
        for (char c : *part)
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    if (port.empty()) port = secure ? "443" : "80";
    for (char c : port)
        if (c < '0' || c > '9') return false;
    // The length test runs first so that std::stoul cannot throw on a long run of digits; the
    // value test then stops five-digit ports such as 70000.
    if (port.size() > 5 || std::stoul(port) > 65535) return false;
    out.secure = secure;
    out.host = host;
    out.port = port;
    out.target = target;
    return true;
}

}  // namespace Trelvani::Networking
