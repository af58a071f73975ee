#pragma once
// The reels and the energy: "spin", "fetch-game-data" and "check-recharge", and the options of
// a new player's start and of the refill (server/game.h's GameSettings).
#include <string_view>

namespace narvo::server {

inline constexpr std::string_view kNoEnergy =
    "Energi kamu habis. Tunggu isi ulang energi untuk spin lagi.";

}  // namespace narvo::server
