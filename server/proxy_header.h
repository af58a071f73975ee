#pragma once
// The header a load balancer puts in front of a connection it passes on, naming the client it
// came from (the PROXY protocol of HAProxy and others): version 2, binary, and version 1, one text
// line. Read only from the peers the server is told to trust (--proxy-protocol-from); anyone
// else's bytes are the request itself.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address.hpp>

namespace narvo::server {

// The longest header taken: version 1's line is at most 107 bytes; version 2's addresses and
// extensions are allowed up to this much in all (a balancer's usual extensions fit many times).
inline constexpr size_t kMaxProxyHeaderBytes = 16 + 1024;

struct ProxyHeader {
    enum class State {
        Incomplete,  // a beginning of a header: more bytes are needed
        Done,        // a whole header of `length` bytes
        Invalid,     // not a header, or a broken one: the connection is closed
    };
    State state = State::Incomplete;
    size_t length = 0;
    // The client's address; absent when the header names none (a balancer's own health check,
    // an address family without one): the connection's own peer stands.
    std::optional<boost::asio::ip::address> source;
    std::string error;  // for the log when Invalid: what was wrong (no bytes of the header)
};

// Reads the header at the start of `data` (what has arrived so far).
ProxyHeader ParseProxyHeader(std::string_view data);

// "127.0.0.1,::1" into addresses; nullopt when one of them is not an address.
std::optional<std::vector<boost::asio::ip::address>> ParseAddressList(std::string_view text);

// An IPv4 address mapped into IPv6 as the IPv4 address, so that one client has one name.
boost::asio::ip::address PlainAddress(const boost::asio::ip::address& address);

}  // namespace narvo::server
