#pragma once
// Token buckets keyed by a text (an address, a user name): each key holds up to `capacity`
// tokens and regains `perSecond` of them per second. Thread-safe; the table forgets full buckets
// once it grows large, so a flood of distinct keys cannot grow it without bound.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace narvo::server {

class RateLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    RateLimiter(double capacity, double perSecond, Clock clock = {});

    // Takes one token; false (and nothing taken) when the key has none left.
    bool Take(std::string_view key);
    // Gives one token back (an attempt that turned out to be a good one).
    void Give(std::string_view key);
    // True when the key holds all its tokens (it has taken none lately, or they came back).
    bool Full(std::string_view key);
    size_t Keys() const;

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point updated;
    };
    Bucket& Refill(std::string_view key, std::chrono::steady_clock::time_point now);
    void Prune(std::chrono::steady_clock::time_point now);

    double capacity_;
    double perSecond_;
    Clock clock_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

// Open connections per peer address and in total. `Admit` hands out a ticket that gives its
// place back when the last copy goes away.
class ConnectionLimits {
public:
    ConnectionLimits(size_t perAddress, size_t total) : perAddress_(perAddress), total_(total) {}

    class Ticket {
    public:
        Ticket(ConnectionLimits& limits, std::string address)
            : limits_(limits), address_(std::move(address)) {}
        ~Ticket() { limits_.Release(address_); }
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

    private:
        ConnectionLimits& limits_;
        std::string address_;
    };

    // Nullptr when the address or the server is at its limit.
    std::shared_ptr<Ticket> Admit(const std::string& address);
    size_t Open() const;

private:
    void Release(const std::string& address);

    size_t perAddress_;
    size_t total_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, size_t> open_;
    size_t openTotal_ = 0;
};

}  // namespace narvo::server
