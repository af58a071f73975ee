/*
 * Decides from the bytes received so far whether a connection begins with a proxy header, and
 * which client address it names. ParseProxyHeader tells the two forms apart by their opening bytes
 * and hands over to ParseV2 or ParseV1; both end in Invalid, in Done, or in a default ProxyHeader,
 * which means Incomplete. Nothing is kept between calls, so the caller passes the data from its
 * first byte again once more has arrived. PlainAddress puts header sources and ParseAddressList
 * entries into the same form.
 */
#include "server/proxy_header.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace narvo::server {

namespace {

namespace ip = boost::asio::ip;

// The explicit length keeps the NUL at the fifth byte; without it the view would end after four
// bytes.
constexpr std::string_view kSignatureV2{"\r\n\r\n\0\r\nQUIT\n", 12};
constexpr std::string_view kPrefixV1 = "PROXY ";
constexpr size_t kMaxLineV1 = 107;  // "PROXY TCP6" with the longest addresses and ports, CR LF

ProxyHeader Invalid(std::string error) {
    ProxyHeader h;
    h.state = ProxyHeader::State::Invalid;
    h.error = std::move(error);
    return h;
}

ProxyHeader Done(size_t length, std::optional<ip::address> source) {
    ProxyHeader h;
    h.state = ProxyHeader::State::Done;
    h.length = length;
    // An IPv4 address written in mapped IPv6 form is unwrapped here, for both versions.
    if (source) h.source = PlainAddress(*source);
    return h;
}

// True while `data` may still become `whole` (it is a beginning of it, or `whole` begins it).
bool Begins(std::string_view data, std::string_view whole) {
    // Comparing only the shared length makes a short read count as a match: "PRO" against "PROXY "
    // compares three bytes.
    const size_t n = std::min(data.size(), whole.size());
    return data.substr(0, n) == whole.substr(0, n);
}

ProxyHeader ParseV2(std::string_view data) {
    constexpr size_t kFixed = 16;
    if (data.size() < kFixed) return {};
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(data[i]); };
    const uint8_t version = byte(12) >> 4;
    const uint8_t command = byte(12) & 0x0F;
    const uint8_t family = byte(13) >> 4;
    const uint8_t transport = byte(13) & 0x0F;
    // Big-endian, and without the fixed part: bytes 0x00 0x0C give 12, so the whole header is 28
    // bytes.
    const size_t length = (size_t{byte(14)} << 8) | byte(15);
    if (version != 2) return Invalid("version 2 header of another version");
    if (command > 1) return Invalid("version 2 header with an unknown command");
    // Checked before waiting for the rest, so an oversized length is refused at once; with the
    // limit at 1040, the largest length taken is 1024.
    if (kFixed + length > kMaxProxyHeaderBytes) return Invalid("header too long");
    if (data.size() < kFixed + length) return {};
    // LOCAL: the balancer speaking for itself (its health checks); its addresses are not used.
    if (command == 0) return Done(kFixed + length, std::nullopt);
    if (transport > 2) return Invalid("version 2 header with an unknown transport");
    if (family == 0x1) {  // IPv4
        // Two 4-byte addresses and two 2-byte ports make 12; anything beyond them is skipped,
        // since Done is given the full length.
        if (length < 12) return Invalid("version 2 IPv4 header too short for its addresses");
        ip::address_v4::bytes_type b;
        std::copy_n(data.data() + kFixed, b.size(), reinterpret_cast<char*>(b.data()));
        return Done(kFixed + length, ip::address(ip::address_v4(b)));
    }
    if (family == 0x2) {  // IPv6
        if (length < 36) return Invalid("version 2 IPv6 header too short for its addresses");
        ip::address_v6::bytes_type b;
        std::copy_n(data.data() + kFixed, b.size(), reinterpret_cast<char*>(b.data()));
        return Done(kFixed + length, ip::address(ip::address_v6(b)));
    }
    if (family == 0x0 || family == 0x3) {
        // No address (UNSPEC) or a local socket's path: the connection's own peer stands.
        return Done(kFixed + length, std::nullopt);
    }
    return Invalid("version 2 header with an unknown address family");
}

bool Port(std::string_view text) {
    // Leading zeros are refused but "0" itself passes; five characters at most keep the value
    // within `unsigned`, and 65536 to 99999 fall to the last check.
    if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0')) return false;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value <= 65535;
}

ProxyHeader ParseV1(std::string_view data) {
    const size_t end = data.find("\r\n");
    if (end == std::string_view::npos) {
        // With 107 bytes here and no CR LF among them, the finished line would be at least 108
        // long.
        if (data.size() >= kMaxLineV1) return Invalid("header too long");
        // A line feed or a NUL before the end: no header line.
        if (data.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos)
            return Invalid("version 1 header not ended by CR LF");
        return {};
    }
    // Needed besides the check above, because one read may bring an overlong line complete with
    // its end.
    if (end + 2 > kMaxLineV1) return Invalid("header too long");
    if (data.substr(0, end).find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos)
        return Invalid("version 1 header not ended by CR LF");
    // The prefix holds no CR, so `end` is at least 6 and the subtraction cannot wrap.
    std::string_view line = data.substr(kPrefixV1.size(), end - kPrefixV1.size());
    // UNKNOWN: the balancer could not name the client; whatever follows on the line is ignored.
    if (line == "UNKNOWN" || line.substr(0, 8) == "UNKNOWN ") return Done(end + 2, std::nullopt);
    std::array<std::string_view, 5> fields{};
    size_t count = 0;
    while (!line.empty()) {
        const size_t space = line.find(' ');
        if (space == 0) return Invalid("version 1 header with an empty field");
        if (count == fields.size()) return Invalid("version 1 header with too many fields");
        fields[count++] = line.substr(0, space);
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        // A trailing space leaves the rest empty, which would otherwise end the loop as if the
        // line were well formed.
        if (space != std::string_view::npos && line.empty())
            return Invalid("version 1 header with an empty field");
    }
    if (count != 5 || (fields[0] != "TCP4" && fields[0] != "TCP6"))
        return Invalid("version 1 header of an unknown form");
    boost::system::error_code ec;
    const ip::address source = ip::make_address(std::string(fields[1]), ec);
    if (ec) return Invalid("version 1 header with a bad source address");
    const ip::address destination = ip::make_address(std::string(fields[2]), ec);
    if (ec) return Invalid("version 1 header with a bad destination address");
    const bool v4 = fields[0] == "TCP4";
    // Compared before Done unwraps mapped addresses, so a mapped source still counts as IPv6 under
    // TCP6.
    if (source.is_v4() != v4 || destination.is_v4() != v4)
        return Invalid("version 1 header with addresses of another family");
    if (!Port(fields[3]) || !Port(fields[4])) return Invalid("version 1 header with a bad port");
    return Done(end + 2, source);
}

}  // namespace

ProxyHeader ParseProxyHeader(std::string_view data) {
    if (data.empty()) return {};
    // The two forms differ in their first byte (CR against P), so a single byte already picks the
    // branch; a match that is still too short returns Incomplete.
    if (Begins(data, kSignatureV2)) {
        if (data.size() < kSignatureV2.size()) return {};
        return ParseV2(data);
    }
    if (Begins(data, kPrefixV1)) {
        if (data.size() < kPrefixV1.size()) return {};
        return ParseV1(data);
    }
    return Invalid("no header from a peer that must send one");
}

std::optional<std::vector<ip::address>> ParseAddressList(std::string_view text) {
    std::vector<ip::address> out;
    while (true) {
        const size_t comma = text.find(',');
        // An empty item is not an address, so an empty text, a doubled comma or a trailing comma
        // makes the whole list nullopt.
        std::string item(text.substr(0, comma));
        boost::system::error_code ec;
        const ip::address address = ip::make_address(item, ec);
        if (ec) return std::nullopt;
        out.push_back(PlainAddress(address));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

ip::address PlainAddress(const ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return address;
}

}  // namespace narvo::server
