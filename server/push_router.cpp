/*
 * Carries pushes to players whose sockets may be in this process or in another one on the same
 * database. Send delivers to local sockets on the caller's thread and queues a copy in outbox_;
 * Watch keeps the players held here in wanted_. The thread running Loop owns the database link: it
 * brings its LISTENs in line with wanted_, sends the queue as NOTIFYs and passes what it receives
 * to deliver_. mutex_ guards the two containers, and wakeFd_ signals the thread. With an empty URL
 * no thread runs and only local delivery remains.
 */
#include "server/push_router.h"

#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <chrono>

#include "server/database.h"
#include "server/storage_postgres.h"

namespace narvo::server {

namespace {
constexpr size_t kMaxOutbox = 100'000;

// "narvo_<schema>_": within PostgreSQL's 63 bytes of a channel name with room for an id.
std::string ChannelPrefix(const std::string& schema) {
    // 6 + 36 + 1 characters make 43, which leaves 20 for the id: the longest int64_t with its
    // sign.
    std::string out = "narvo_";
    for (char c : schema.substr(0, 36))
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
    return out + "_";
}
}  // namespace

std::vector<Frame> PushFrames(StorageContext& ctx, int64_t player, std::string_view kind) {
    if (kind == kPushGameData) return {PlayerGameDataFrame(ctx.GameRules().GameData(player))};
    if (kind.starts_with(kPushNotice))
        return {GlobalSimpleNotifFrame(kind.substr(kPushNotice.size()))};
    return {};
}

PushRouter::PushRouter(LiveSockets& sockets, std::string databaseUrl, Deliver deliver)
    : sockets_(sockets), url_(std::move(databaseUrl)), deliver_(std::move(deliver)) {}

PushRouter::~PushRouter() { Stop(); }

std::string PushRouter::Channel(int64_t player) const { return prefix_ + std::to_string(player); }

void PushRouter::Start() {
    if (url_.empty() || thread_.joinable()) return;
    // Non-blocking, because Loop reads it after Wait even when a notification and not Wake ended
    // the wait.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::runtime_error("eventfd failed");
    thread_ = std::thread([this] { Loop(); });
}

void PushRouter::Stop() {
    if (!thread_.joinable()) return;
    // Set before Wake, so the loop finds the flag when it wakes. The descriptor is closed only
    // after the join, as the loop uses it until then.
    stopping_ = true;
    Wake();
    thread_.join();
    ::close(wakeFd_);
    wakeFd_ = -1;
}

void PushRouter::Wake() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void PushRouter::Send(const std::vector<PlayerPush>& pushes) {
    bool queued = false;
    for (const auto& push : pushes) {
        if (sockets_.Connected(push.player)) deliver_(push.player, push.kind);
        // The player may hold sockets on other processes too.
        if (url_.empty()) continue;
        // Taken for each push, so that deliver_ runs without mutex_ held.
        std::lock_guard lock(mutex_);
        // The cap bounds the memory used while the database is away. Only the NOTIFY is dropped;
        // local sockets had their delivery above.
        if (outbox_.size() >= kMaxOutbox) {
            spdlog::warn("push to player {} dropped: {} pushes wait for the database", push.player,
                         outbox_.size());
            continue;
        }
        outbox_.push_back(push);
        queued = true;
    }
    if (queued) Wake();
}

// Only records the change; the loop compares wanted_ with its LISTENs on a later pass, so a quick
// leave and return may need no database call.
void PushRouter::Watch(int64_t player, bool connected) {
    if (url_.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (connected)
            wanted_.insert(player);
        else
            wanted_.erase(player);
    }
    Wake();
}

void PushRouter::Loop() {
    std::unique_ptr<NotificationLink> link;
    std::set<int64_t> listening;
    std::deque<PlayerPush> sending;
    auto backoff = std::chrono::milliseconds(100);
    bool everConnected = false;
    bool warned = false;
    for (;;) {
        // Read before the queue is emptied: the pass that sees true still tries to send what was
        // queued before Stop, then leaves.
        const bool stopping = stopping_.load();
        if (!link) {
            try {
                link = OpenNotificationLink(url_);
                prefix_ = ChannelPrefix(link->Schema());
            } catch (const DatabaseError& e) {
                // If reading the schema threw, the link is already set; dropping it makes the next
                // pass start over.
                link.reset();
                if (stopping) break;
                if (!warned) spdlog::warn("push link: {}; trying again", e.what());
                warned = true;
                pollfd wake{wakeFd_, POLLIN, 0};
                ::poll(&wake, 1, int(backoff.count()));
                backoff = std::min(backoff * 2, std::chrono::milliseconds(2000));
                continue;
            }
            // A new link has no LISTENs yet; the empty set makes the comparison below issue them
            // all again.
            listening.clear();
            backoff = std::chrono::milliseconds(100);
            warned = false;
            if (everConnected) {
                spdlog::info("push link open again");
                // What was pushed to our players while the link was down: read again.
                std::set<int64_t> held;
                {
                    std::lock_guard lock(mutex_);
                    // Copied so that deliver_ runs without the lock, which Send and Watch need.
                    held = wanted_;
                }
                for (int64_t player : held) deliver_(player, std::string(kPushGameData));
            }
            everConnected = true;
        }
        try {
            std::set<int64_t> wanted;
            {
                std::lock_guard lock(mutex_);
                wanted = wanted_;
                // Moved out under the lock, so the database calls below do not hold up Send.
                while (!outbox_.empty()) {
                    sending.push_back(std::move(outbox_.front()));
                    outbox_.pop_front();
                }
            }
            for (int64_t player : wanted)
                if (!listening.count(player)) {
                    link->Listen(Channel(player));
                    listening.insert(player);
                }
            for (auto it = listening.begin(); it != listening.end();) {
                if (wanted.count(*it)) {
                    ++it;
                    continue;
                }
                link->Unlisten(Channel(*it));
                it = listening.erase(it);
            }
            while (!sending.empty()) {
                // Removed only after Notify returns, so a push whose NOTIFY threw stays at the
                // front for the next link.
                link->Notify(Channel(sending.front().player), sending.front().kind);
                sending.pop_front();
            }
            if (stopping) break;
            for (auto& n : link->Wait(wakeFd_, 1000)) {
                std::string_view channel = n.channel;
                if (channel.substr(0, prefix_.size()) != prefix_) continue;
                channel.remove_prefix(prefix_.size());
                // The rest must be a whole number: with the prefix "narvo_main_", "narvo_main_42"
                // gives player 42 and "narvo_main_42x" is skipped.
                int64_t player = 0;
                auto [end, ec] =
                    std::from_chars(channel.data(), channel.data() + channel.size(), player);
                if (ec != std::errc() || end != channel.data() + channel.size()) continue;
                // The player's last socket may have closed before the UNLISTEN went out.
                if (sockets_.Connected(player)) deliver_(player, n.payload);
            }
            uint64_t count = 0;
            // Resets the counter, which would otherwise keep the descriptor readable.
            [[maybe_unused]] auto r = ::read(wakeFd_, &count, sizeof count);
        } catch (const DatabaseError& e) {
            spdlog::warn("push link lost: {}", e.what());
            link.reset();
            if (stopping) break;
            // The NOTIFYs not yet sent go first after the reconnect.
            std::lock_guard lock(mutex_);
            // Taken from the back and pushed to the front, which keeps the order: A, B in
            // `sending` and C in the queue become A, B, C.
            while (!sending.empty()) {
                outbox_.push_front(std::move(sending.back()));
                sending.pop_back();
            }
        }
    }
    if (!sending.empty() || !outbox_.empty())
        spdlog::warn("stopping with {} pushes not sent", sending.size() + outbox_.size());
}

}  // namespace narvo::server
