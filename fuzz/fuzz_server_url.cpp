// Fuzz target: request targets and the Host header. The input's first line is a target, the
// second a Host header. The path is the target's prefix up to the query; percent-decoding never
// grows a text and undoes percent-encoding exactly; a query parameter's value is a decoded part
// of the query; a public address names only host characters, or the fallback.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/server_fuzz.h"
#include "server/rest_api.h"
#include "server/url.h"

using namespace narvo::server;

namespace {
std::string Encode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']';
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LogOff();
    auto [target, host] = fuzz::SplitLine({reinterpret_cast<const char*>(data), size});
    host = fuzz::SplitLine(host).first;

    std::string_view path = TargetPath(target);
    if (target.substr(0, path.size()) != path || path.find('?') != std::string_view::npos)
        fuzz::Finding("url", "the path is not the target up to its query");

    if (auto decoded = PercentDecode(target)) {
        if (decoded->size() > target.size()) fuzz::Finding("url", "decoding grew the text");
        if (PercentDecode(Encode(*decoded)) != *decoded)
            fuzz::Finding("url", "decoding does not undo encoding");
    }
    if (PercentDecode(Encode(target)) != std::string(target))
        fuzz::Finding("url", "an encoded target does not decode back");

    for (std::string_view key : {"username", "token", "temp"}) {
        if (auto value = QueryParam(target, key)) {
            if (target.find('?') == std::string_view::npos)
                fuzz::Finding("url", "a parameter without a query");
            if (value->size() > target.size())
                fuzz::Finding("url", "a value longer than the target");
        }
    }

    const std::string fallback = "127.0.0.1:8088";
    for (const std::string& base : {AvatarBase(host, fallback), TipsBase(host, fallback)}) {
        if (base.rfind("http://", 0) != 0) fuzz::Finding("url", "a public address without scheme");
        std::string_view rest = std::string_view(base).substr(7);
        std::string_view named = rest.substr(0, rest.find('/'));
        for (char c : named)
            if (!IsHostChar(c)) fuzz::Finding("url", "a public address with a foreign character");
        if (named != host && named != fallback)
            fuzz::Finding("url", "a public address that is neither the Host nor the fallback");
    }
    return 0;
}
