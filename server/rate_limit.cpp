/*
 * Holds three in-memory limits, each guarded by its own mutex. RateLimiter has no timer: Refill
 * works out a key's tokens when the key is used. ConnectionLimits counts up in Admit and down when
 * the returned Ticket is destroyed, so the limits object must outlive its tickets.
 * AccountConnections refuses no one; it hands back the closers of the oldest connections for the
 * caller to run.
 */
#include "server/rate_limit.h"

#include <algorithm>

namespace narvo::server {

namespace {
constexpr size_t kPruneAbove = 10000;
}

RateLimiter::RateLimiter(double capacity, double perSecond, Clock clock)
    : capacity_(capacity), perSecond_(perSecond), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

RateLimiter::Bucket& RateLimiter::Refill(std::string_view key,
                                         std::chrono::steady_clock::time_point now) {
    auto it = buckets_.find(std::string(key));
    if (it == buckets_.end()) {
        // Pruning comes before the insert, so it cannot remove the entry about to be returned.
        if (buckets_.size() >= kPruneAbove) Prune(now);
        it = buckets_.emplace(std::string(key), Bucket{capacity_, now}).first;
    }
    Bucket& b = it->second;
    const double seconds = std::chrono::duration<double>(now - b.updated).count();
    // With a capacity of 5 and 0.5 per second, 2 tokens left become 4 after 4 seconds, and after
    // 10 seconds 5, not 7.
    if (seconds > 0) b.tokens = std::min(capacity_, b.tokens + seconds * perSecond_);
    b.updated = now;
    return b;
}

void RateLimiter::Prune(std::chrono::steady_clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double seconds = std::chrono::duration<double>(now - it->second.updated).count();
        // A full bucket behaves just like an absent key, so erasing it changes no answer.
        if (it->second.tokens + seconds * perSecond_ >= capacity_) {
            it = buckets_.erase(it);
        } else {
            ++it;
        }
    }
}

bool RateLimiter::Take(std::string_view key) {
    std::lock_guard lock(mutex_);
    Bucket& b = Refill(key, clock_());
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

void RateLimiter::Give(std::string_view key) {
    std::lock_guard lock(mutex_);
    Bucket& b = Refill(key, clock_());
    b.tokens = std::min(capacity_, b.tokens + 1.0);
}

bool RateLimiter::Full(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(std::string(key));
    // Answered without Refill, which would add an entry for a key merely asked about.
    if (it == buckets_.end()) return true;
    return Refill(key, clock_()).tokens >= capacity_;
}

size_t RateLimiter::Keys() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

bool ConnectionLimits::MayOpen(size_t held) const {
    if (openTotal_ >= total_ || held >= perAddress_) return false;
    if (!shrinking_) return true;
    const size_t regular = total_ - reserved_;
    if (openTotal_ >= regular) return held < kSmallShare;
    // With total 100 and reserved 20, regular is 80: at 0 open the share is 40, at 70 it is 5, and
    // at 76 the half would be 2, which kSmallShare lifts to 4. The check above keeps the
    // subtraction from wrapping.
    const size_t share = std::max(kSmallShare, (regular - openTotal_ + 1) / 2);
    return held < share;
}

std::shared_ptr<ConnectionLimits::Ticket> ConnectionLimits::Admit(const std::string& address) {
    {
        std::lock_guard lock(mutex_);
        auto it = open_.find(address);
        const size_t held = it == open_.end() ? 0 : it->second;
        if (!MayOpen(held)) return nullptr;
        // The entry is made only once a place is granted, so refused addresses leave nothing in
        // the map.
        size_t& n = it == open_.end() ? open_[address] : it->second;
        ++n;
        ++openTotal_;
    }
    return std::make_shared<Ticket>(*this, address);
}

void ConnectionLimits::Release(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(address);
    if (it == open_.end()) return;
    --openTotal_;
    // Erasing at zero keeps the map to addresses that have open connections.
    if (--it->second == 0) open_.erase(it);
}

bool ConnectionLimits::Crowded() const {
    std::lock_guard lock(mutex_);
    return openTotal_ >= total_ - reserved_;
}

size_t ConnectionLimits::Open() const {
    std::lock_guard lock(mutex_);
    return openTotal_;
}

uint64_t AccountConnections::Add(int64_t account, std::function<void()> close,
                                 std::vector<std::function<void()>>& evicted) {
    std::lock_guard lock(mutex_);
    auto& list = open_[account];
    const uint64_t id = nextId_++;
    list.push_back({id, std::move(close)});
    // New entries go to the back, so the front is the oldest: with a cap of 3 and ids 4, 5, 6,
    // adding 7 evicts 4.
    while (list.size() > perAccount_) {
        evicted.push_back(std::move(list.front().close));
        list.erase(list.begin());
    }
    return id;
}

void AccountConnections::Remove(int64_t account, uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(account);
    if (it == open_.end()) return;
    // An evicted connection's entry is already gone, so a later Remove for it matches nothing and
    // leaves the other ids alone.
    std::erase_if(it->second, [id](const Entry& e) { return e.id == id; });
    if (it->second.empty()) open_.erase(it);
}

size_t AccountConnections::Open(int64_t account) const {
    std::lock_guard lock(mutex_);
    auto it = open_.find(account);
    return it == open_.end() ? 0 : it->second.size();
}

}  // namespace narvo::server
