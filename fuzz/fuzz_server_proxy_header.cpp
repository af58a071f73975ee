// Fuzz target: the PROXY protocol header at the start of a balancer's connection. A whole header
// is never longer than the input or the limit; every shorter beginning of it is incomplete, and
// bytes after it (the first request) change nothing; a refusal stays a refusal however many
// bytes follow, so a header cannot be made valid by sending more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/server_fuzz.h"
#include "server/proxy_header.h"

using namespace narvo::server;

namespace {
constexpr const char* kName = "fuzz_server_proxy_header";

bool Same(const ProxyHeader& a, const ProxyHeader& b) {
    return a.state == b.state && a.length == b.length && a.source == b.source;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LogOff();
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const ProxyHeader whole = ParseProxyHeader(in);
    const std::string more = std::string(in) + "GET / HTTP/1.1\r\n\r\n";
    switch (whole.state) {
        case ProxyHeader::State::Done: {
            if (whole.length == 0 || whole.length > in.size() ||
                whole.length > kMaxProxyHeaderBytes)
                fuzz::Finding(kName, "a header longer than its bytes or the limit");
            for (size_t n = 0; n < whole.length; ++n)
                if (ParseProxyHeader(in.substr(0, n)).state != ProxyHeader::State::Incomplete)
                    fuzz::Finding(kName, "a beginning of a whole header is not incomplete");
            if (!Same(ParseProxyHeader(in.substr(0, whole.length)), whole) ||
                !Same(ParseProxyHeader(more), whole))
                fuzz::Finding(kName, "the bytes after a header changed it");
            if (whole.source && whole.source->is_v6() && whole.source->to_v6().is_v4_mapped())
                fuzz::Finding(kName, "a mapped IPv4 address kept as IPv6");
            break;
        }
        case ProxyHeader::State::Invalid:
            if (whole.error.empty()) fuzz::Finding(kName, "a refusal without its reason");
            if (ParseProxyHeader(more).state != ProxyHeader::State::Invalid)
                fuzz::Finding(kName, "a refused header made valid by more bytes");
            break;
        case ProxyHeader::State::Incomplete:
            if (in.size() > kMaxProxyHeaderBytes)
                fuzz::Finding(kName, "more than the limit still incomplete");
            break;
    }
    return 0;
}
