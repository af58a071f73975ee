#pragma once
// Token buckets keyed by a text (an address, a user name): each key holds up to `capacity`
// tokens and regains `perSecond` of them per second. Thread-safe; the table forgets full buckets
// once it grows large, so a flood of distinct keys cannot grow it without bound.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
//
// With `shrinking`, an address's share of the table shrinks as the table fills, so a few
// addresses cannot take all of it: an address may open another connection while it holds fewer
// than half the free places (at most `perAddress`, at least kSmallShare). The last `reserved`
// places go only to addresses holding fewer than kSmallShare: a new player (a WebSocket and a
// request or two) still gets in while others hold the rest.
class ConnectionLimits {
public:
    static constexpr size_t kSmallShare = 4;

    ConnectionLimits(size_t perAddress, size_t total, size_t reserved = 0, bool shrinking = false)
        : perAddress_(perAddress),
          total_(total),
          reserved_(std::min(reserved, total)),
          shrinking_(shrinking) {}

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
    // True once the table is into its reserved places.
    bool Crowded() const;

private:
    void Release(const std::string& address);

    // Whether an address holding `held` connections may open one more (under the lock).
    bool MayOpen(size_t held) const;

    size_t perAddress_;
    size_t total_;
    size_t reserved_;
    bool shrinking_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, size_t> open_;
    size_t openTotal_ = 0;
};

// Signed-in WebSocket connections per account. Past the cap, the account's oldest connections
// are closed: a player who reconnects gets in, and one account never holds more than the cap.
class AccountConnections {
public:
    explicit AccountConnections(size_t perAccount) : perAccount_(perAccount) {}

    // Registers a connection of `account` that `close` closes (from any thread). Returns its id
    // and sets `evicted` to the closers of the oldest ones beyond the cap, to be called by the
    // caller without the lock.
    uint64_t Add(int64_t account, std::function<void()> close,
                 std::vector<std::function<void()>>& evicted);
    void Remove(int64_t account, uint64_t id);
    size_t Open(int64_t account) const;

private:
    struct Entry {
        uint64_t id;
        std::function<void()> close;
    };
    size_t perAccount_;
    mutable std::mutex mutex_;
    uint64_t nextId_ = 1;
    std::unordered_map<int64_t, std::vector<Entry>> open_;
};

}  // namespace narvo::server
