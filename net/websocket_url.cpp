#include "net/websocket_url.h"

namespace Trelvani::Networking {

std::string PercentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '~';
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

std::string BuildConnectionUrl(std::string_view wsUrl, std::string_view username, std::string_view token) {
    std::string url(wsUrl);
    url += "?temp=temp&username=";
    url += PercentEncode(username);
    url += "&token=";
    url += PercentEncode(token);
    return url;
}

}  // namespace Trelvani::Networking
