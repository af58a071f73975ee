#pragma once
// The names of the player's counters, as the back end and the user model know them.
namespace Trelvani::UserItemKey {

inline constexpr const char* Coin = "coin";
inline constexpr const char* Energy = "energy";
inline constexpr const char* MaxEnergy = "maxEnergy";
inline constexpr const char* Shield = "shield";
inline constexpr const char* Video = "video";
inline constexpr const char* Hammer = "hammer";
// The player's stars.
inline constexpr const char* ActivityPoin = "activityPoin";

}  // namespace Trelvani::UserItemKey
