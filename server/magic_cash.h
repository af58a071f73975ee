#pragma once
// Magic cash: the prize pool, the magic pot a hammer opens, and the player's won prizes
// ("Hadiahku"). A pot mostly yields a small in-game prize (coins, energy, a shield, a hammer)
// and rarely magic cash, a share of the pool with a fresh random claim code. Claim codes are
// stored sealed (server/claim_codes.h); they never reach a log line or the disk in the clear.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "server/frames.h"
#include "server/storage_context.h"

namespace narvo::server {

inline constexpr int64_t kMagicCashStartPool = 1'000'000;
inline constexpr int64_t kMagicCashPoolPerPot = 1'000;
inline constexpr int kMagicCashListSize = 10;
inline constexpr std::string_view kNoHammer =
    "Kamu tidak punya palu. Dapatkan palu dari spin atau hadiah misi.";

// Days after the win at which a magic cash prize counts as paid out ("selesai").
inline constexpr int64_t kMagicCashPaidAfterDays = 7;

struct MagicCashRules {
    // The first pot opened after start yields magic cash (tests).
    bool firstPotMagicCash = false;
    uint64_t seed = 0;
};

// Sets the rules and seeds the pot's random source.
// Called once before the storage thread starts; tests call it again between cases.
void ConfigureMagicCash(const MagicCashRules& rules);

// "open-magic-pot": takes a hammer and pays a prize, or refuses with a notice.
std::vector<Frame> OpenMagicPot(StorageContext& ctx, int64_t playerId);
// "fetch-magic-cash": the pool, the latest winners and the latest pot openings of all players.
std::vector<Frame> FetchMagicCash(StorageContext& ctx);
// "fetch-hadiahku": the player's magic cash prizes, newest first.
std::vector<Frame> FetchHadiahku(StorageContext& ctx, int64_t playerId,
                                 const std::string& username);

// Helpers with rules of their own, public for tests.
// 1234567 -> "1.234.567".
std::string GroupedNumber(int64_t value);
// The UTC date of `unixSeconds` in Indonesian: "3 Januari 2027".
std::string IndonesianDate(int64_t unixSeconds);
// "baru" until the list has shown the prize once, "diproses" after, "selesai" once
// kMagicCashPaidAfterDays have passed since the win.
std::string PrizeStatus(int64_t wonAt, bool seen, int64_t now);

}  // namespace narvo::server
