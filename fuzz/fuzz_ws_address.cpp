// Fuzz target: WebSocket addresses. The input is an address, then (after a NUL byte each) a
// user name and a token. An accepted address has a host and a target free of spaces and control
// characters (both go into the handshake request as they stand), a port of 1 to 5 digits up to
// 65535, and a target starting with "/". Percent-encoding keeps unreserved characters and
// decodes back to the value, and the connection address built from an accepted address parses
// to the same host and port.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/websocket_url.h"

namespace {

using namespace Trelvani::Networking;

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "ws address: %s\n", what);
    std::abort();
}

bool Clean(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) Finding("cut percent escape");
        const int hi = Hex(s[i + 1]), lo = Hex(s[i + 2]);
        if (hi < 0 || lo < 0) Finding("bad percent escape");
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t a = input.find('\0');
    const std::string url = input.substr(0, a);
    std::string user, token;
    if (a != std::string::npos) {
        const std::size_t b = input.find('\0', a + 1);
        user = input.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        if (b != std::string::npos) token = input.substr(b + 1);
    }
    for (const std::string* v : {&user, &token}) {
        const std::string enc = PercentEncode(*v);
        for (char c : enc)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.' || c == '~' || c == '%'))
                Finding("encoded value keeps a reserved character");
        if (Decode(enc) != *v) Finding("encoded value does not decode back");
    }
    WebsocketUrl parsed;
    if (!ParseWebsocketUrl(url, parsed)) return 0;
    if (parsed.host.empty() || !Clean(parsed.host)) Finding("host empty or not clean");
    if (parsed.target.empty() || parsed.target[0] != '/' || !Clean(parsed.target))
        Finding("target not clean");
    if (parsed.port.empty() || parsed.port.size() > 5 || std::stoul(parsed.port) > 65535)
        Finding("bad port");
    if (parsed.target.find('?') == std::string::npos) {
        WebsocketUrl again;
        if (!ParseWebsocketUrl(BuildConnectionUrl(url, user, token), again))
            Finding("connection address does not parse");
        if (again.host != parsed.host || again.port != parsed.port || again.secure != parsed.secure)
            Finding("connection address names another server");
    }
    return 0;
}
