#pragma once
// The signed-in WebSockets of this process, by player: where a frame for a player goes when the
// player is connected here, and what a drain closes.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "server/frames.h"

namespace narvo::server {

// One open WebSocket as the registry sees it. Both calls may come from any thread; the socket
// does the work on its own strand.
class LiveSocket {
public:
    virtual ~LiveSocket() = default;
    virtual void Push(std::shared_ptr<const Frame> frame) = 0;
    // Closes with 1001 (going away) once the commands in progress are answered.
    virtual void GoAway() = 0;
};

class LiveSockets {
public:
    // Told (under the registry's lock, so in order) when a player gets a first socket here
    // (true) or loses the last one (false). Null: nobody is told.
    void SetWatcher(std::function<void(int64_t player, bool connected)> watcher) {
        std::lock_guard lock(mutex_);
        watcher_ = std::move(watcher);
    }
    uint64_t Add(int64_t player, std::weak_ptr<LiveSocket> socket);
    void Remove(int64_t player, uint64_t id);
    // Sends `frame` to every socket of `player` here; false when the player has none here.
    bool Push(int64_t player, const std::shared_ptr<const Frame>& frame);
    bool Connected(int64_t player) const;
    void GoAwayAll();
    size_t Count() const;

private:
    struct Entry {
        uint64_t id;
        std::weak_ptr<LiveSocket> socket;
    };
    std::vector<std::shared_ptr<LiveSocket>> Sockets(int64_t player) const;

    std::function<void(int64_t, bool)> watcher_;
    mutable std::mutex mutex_;
    uint64_t nextId_ = 1;
    size_t count_ = 0;
    std::unordered_map<int64_t, std::vector<Entry>> open_;
};

}  // namespace narvo::server
