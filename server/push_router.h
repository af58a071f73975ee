#pragma once
// Frames for players who did not ask for them (the raided player's counters, ...). A push names
// a player and a kind; the process that holds the player's socket re-reads what the kind names
// from the database and sends it. The player's socket may be here (delivered at once) or on
// another process on the same PostgreSQL database: every process listens on one channel per
// player it holds ("narvo_<schema>_<id>") and a push is a NOTIFY on that channel with the kind as
// its payload, sent after the job that caused it is committed. A lost listening connection is
// opened again; after that, every player held here is sent the kinds that re-read their state,
// so a push sent while it was down is not missed.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/frames.h"
#include "server/live_sockets.h"
#include "server/storage_context.h"

namespace narvo::server {

// The player's counters (a PlayerGameData frame).
inline constexpr std::string_view kPushGameData = "game-data";
// A one-text notice for the player's popup: the kind is this prefix followed by the text.
inline constexpr std::string_view kPushNotice = "notice:";

// The frames a push of `kind` sends to `player`, read now; none for an unknown kind.
std::vector<Frame> PushFrames(StorageContext& ctx, int64_t player, std::string_view kind);

class PushRouter {
public:
    // Reads and sends a push to this process's sockets of `player`.
    using Deliver = std::function<void(int64_t player, const std::string& kind)>;

    // `databaseUrl` empty: this process is alone on its database, pushes stay here.
    PushRouter(LiveSockets& sockets, std::string databaseUrl, Deliver deliver);
    ~PushRouter();
    PushRouter(const PushRouter&) = delete;
    PushRouter& operator=(const PushRouter&) = delete;

    void Start();
    // Sends what is still queued (one try) and ends the listening thread.
    void Stop();
    // From any thread, after the commit of the job that made `pushes`.
    void Send(const std::vector<PlayerPush>& pushes);
    // From the socket registry: `player` has a first socket here, or no more.
    void Watch(int64_t player, bool connected);

private:
    std::string Channel(int64_t player) const;
    void Loop();
    void Wake();

    LiveSockets& sockets_;
    std::string url_;
    std::string prefix_;  // the channels' common start, from the schema; on the loop's thread
    Deliver deliver_;
    std::mutex mutex_;
    std::set<int64_t> wanted_;       // players with a socket here
    std::deque<PlayerPush> outbox_;  // NOTIFYs not yet sent
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace narvo::server
