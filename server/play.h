#pragma once
// The reels and the energy: "spin", "fetch-game-data" and "check-recharge", and the options of
// a new player's start and of the refill (server/game.h's GameSettings).
#include <cstdint>
#include <string>
#include <string_view>

namespace narvo::server {

inline constexpr std::string_view kNoEnergy =
    "Energi kamu habis. Tunggu isi ulang energi untuk spin lagi.";

// What a connected player is told when another player's raid takes their coins, or when their
// shield stops it.
std::string RaidedNotice(std::string_view raider, int64_t amount);
std::string ShieldedNotice(std::string_view raider);

}  // namespace narvo::server
