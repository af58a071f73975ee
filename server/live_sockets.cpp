/*
 * Keeps weak references to each player's open sockets under one mutex, so the registry never keeps
 * a socket alive. Frames and close requests first collect strong references under the lock, then
 * call the sockets after it is released. The id that Add returns is what Remove needs to drop the
 * same entry later.
 */
#include "server/live_sockets.h"

#include <algorithm>

namespace narvo::server {

uint64_t LiveSockets::Add(int64_t player, std::weak_ptr<LiveSocket> socket) {
    std::lock_guard lock(mutex_);
    const uint64_t id = nextId_++;
    auto& list = open_[player];
    // Runs with the mutex held, so a watcher that calls back into this registry would deadlock.
    if (list.empty() && watcher_) watcher_(player, true);
    list.push_back({id, std::move(socket)});
    ++count_;
    return id;
}

void LiveSockets::Remove(int64_t player, uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(player);
    if (it == open_.end()) return;
    auto& list = it->second;
    auto gone =
        std::remove_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; });
    count_ -= size_t(list.end() - gone);
    list.erase(gone, list.end());
    // Empty lists are dropped, so a player with a key here has at least one entry. Removing an
    // unknown id changes nothing and tells nobody.
    if (list.empty()) {
        open_.erase(it);
        if (watcher_) watcher_(player, false);
    }
}

std::vector<std::shared_ptr<LiveSocket>> LiveSockets::Sockets(int64_t player) const {
    std::vector<std::shared_ptr<LiveSocket>> out;
    std::lock_guard lock(mutex_);
    if (auto it = open_.find(player); it != open_.end()) {
        for (const auto& e : it->second)
            if (auto s = e.socket.lock()) out.push_back(std::move(s));
    }
    return out;
}

bool LiveSockets::Push(int64_t player, const std::shared_ptr<const Frame>& frame) {
    auto sockets = Sockets(player);
    // Called without the lock: a socket's last reference may go here.
    for (auto& s : sockets) s->Push(frame);
    // True means a live socket was found, not that the frame arrived.
    return !sockets.empty();
}

bool LiveSockets::Connected(int64_t player) const { return !Sockets(player).empty(); }

void LiveSockets::GoAwayAll() {
    std::vector<std::shared_ptr<LiveSocket>> all;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [player, list] : open_)
            for (const auto& e : list)
                if (auto s = e.socket.lock()) all.push_back(std::move(s));
    }
    for (auto& s : all) s->GoAway();
}

size_t LiveSockets::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace narvo::server
