#pragma once
// The prize event: consecutive events of a fixed length (a week by default, from Monday 00:00
// UTC), each ranking the players by the stars they won in the champs periods that ended inside
// it. Ranks 1-5 are the main prize, 6-20 the runner-up prize, 21-70 the consolation prize. A
// player placed in an ended event gets a claim code ("/winner"), drawn once and kept, to
// send to the official account, stored sealed (server/claim_codes.h). Runs on the storage
// thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace narvo::server {

class Champs;
class StorageContext;

inline constexpr int64_t kEventWeekSeconds = 7 * 86400;
// Monday 1970-01-05 00:00 UTC: events are counted from here.
inline constexpr int64_t kEventAnchor = 4 * 86400;
inline constexpr int64_t kEventLastPrizeRank = 70;
inline constexpr size_t kEventCodeLength = 10;

struct EventSettings {
    int64_t eventSeconds = kEventWeekSeconds;
};

// The prize text of a rank, empty past the last prize rank.
std::string_view EventPrize(int64_t rank);
// "4 Januari 2027 - 10 Januari 2027" (whole days) or with the time of day (other lengths).
std::string EventPeriodText(int64_t startUnix, int64_t endUnix);

class EventLeaderboard {
public:
    explicit EventLeaderboard(EventSettings settings) : settings_(settings) {}

    // The running event with its ranking, at most `limit` rows (0: all).
    nlohmann::json Board(StorageContext& ctx, Champs& champs, size_t limit,
                         const std::string& imageUrl);
    // The player's prize of the newest ended event in which they won stars: {username, code,
    // detail}; an empty code when they placed in no prize rank there.
    nlohmann::json Winner(StorageContext& ctx, Champs& champs, int64_t playerId,
                          const std::string& username);

    // The index of the event running at `unixSeconds`.
    int64_t EventIndex(int64_t unixSeconds) const;
    int64_t EventStart(int64_t index) const {
        return kEventAnchor + index * settings_.eventSeconds;
    }

private:
    // The player's rank in event `index`, or nullopt when the player won no stars in it.
    std::optional<int64_t> Rank(StorageContext& ctx, int64_t index, int64_t playerId);

    EventSettings settings_;
};

}  // namespace narvo::server
