#pragma once
// The game's tables: players with their counters and profile, avatars, notifications, reports
// and settings. Typed operations over prepared statements; callers own the transaction.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/database.h"

namespace narvo::server {

// The seven counters the client shows, and the reference time of the energy refill clock.
struct Counters {
    int64_t coin = 0;
    int64_t energy = 0;
    int64_t maxEnergy = 0;
    int64_t shield = 0;
    int64_t videoCount = 0;
    int64_t hammer = 0;
    int64_t activityPoin = 0;
    int64_t rechargeAt = 0;  // unix seconds from which the next refill is counted
};

struct Player {
    int64_t id = 0;
    std::string username;
    Counters counters;
    int64_t spinCount = 0;
    int64_t bajakCount = 0;
};

struct Credentials {
    int64_t id = 0;
    std::string passwordHash;
    std::string tokenDigest;  // empty before the first login
};

struct Profile {
    std::string username;
    std::string nickname;
    std::string phone;
};

struct Notification {
    int64_t id = 0;
    std::string iconName;
    std::string content;
    std::string otherUsername;
};

class PlayerStore {
public:
    explicit PlayerStore(Database& db) : db_(db) {}

    // The new player's id, or nullopt when the name is taken.
    std::optional<int64_t> Insert(std::string_view username, std::string_view passwordHash,
                                  std::string_view tokenDigest, const Counters& start, int64_t now);
    std::optional<Credentials> FindCredentials(std::string_view username);
    void SetTokenDigest(int64_t id, std::string_view digest);

    std::optional<Player> Find(int64_t id);
    std::optional<Player> FindByName(std::string_view username);
    void SaveCounters(const Player& player);

    // A player other than `excludeId` holding coins: the first at or after `fromId` in id order,
    // wrapping around to the lowest id. Nullopt when there is none.
    std::optional<Player> FindRaidTarget(int64_t excludeId, int64_t fromId);
    int64_t MaxPlayerId();
    int64_t PlayerCount();

    std::optional<Profile> FindProfile(int64_t id);
    void SaveProfile(int64_t id, std::string_view nickname, std::string_view phone);
    // The push token is kept sealed (see claim_codes.h); empty: none.
    void SaveFcmToken(int64_t id, std::string_view token);
    std::string PushToken(int64_t id);

    void AddNotification(int64_t playerId, std::string_view iconName, std::string_view content,
                         std::string_view otherUsername, int64_t now);
    // Newest first.
    std::vector<Notification> LatestNotifications(int64_t playerId, int limit);

    void SaveAvatar(int64_t playerId, std::span<const uint8_t> jpeg, int64_t now);
    std::optional<std::vector<uint8_t>> FindAvatar(int64_t playerId);

    void AddReport(int64_t reporterId, std::string_view targetUsername, std::string_view reason,
                   int64_t now);
    int64_t ReportCount();

    std::optional<std::string> Setting(std::string_view key);
    void SetSetting(std::string_view key, std::string_view value);
    void SetSettingDefault(std::string_view key, std::string_view value);

private:
    Database& db_;
};

}  // namespace narvo::server
