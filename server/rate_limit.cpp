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
        if (buckets_.size() >= kPruneAbove) Prune(now);
        it = buckets_.emplace(std::string(key), Bucket{capacity_, now}).first;
    }
    Bucket& b = it->second;
    const double seconds = std::chrono::duration<double>(now - b.updated).count();
    if (seconds > 0) b.tokens = std::min(capacity_, b.tokens + seconds * perSecond_);
    b.updated = now;
    return b;
}

void RateLimiter::Prune(std::chrono::steady_clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double seconds = std::chrono::duration<double>(now - it->second.updated).count();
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
    if (it == buckets_.end()) return true;
    return Refill(key, clock_()).tokens >= capacity_;
}

size_t RateLimiter::Keys() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

std::shared_ptr<ConnectionLimits::Ticket> ConnectionLimits::Admit(const std::string& address) {
    {
        std::lock_guard lock(mutex_);
        if (openTotal_ >= total_) return nullptr;
        size_t& n = open_[address];
        if (n >= perAddress_) {
            if (n == 0) open_.erase(address);
            return nullptr;
        }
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
    if (--it->second == 0) open_.erase(it);
}

size_t ConnectionLimits::Open() const {
    std::lock_guard lock(mutex_);
    return openTotal_;
}

}  // namespace narvo::server
