#pragma once
// VIP membership: 30 days per purchase, counted from the end of a running membership.
// "fetch-vip-membership" -> UserVIPMemberData (inactive by default; while active, the expiry as
// an Indonesian date text).
#include <cstdint>
#include <string>
#include <vector>

#include "server/frames.h"
#include "server/storage_context.h"

namespace narvo::server {

// "Berlaku sampai 2 Februari 2027" for a unix time (UTC).
std::string VipExpiryText(int64_t unixSeconds);
// Extends (or starts) the player's membership by `days`.
void ExtendVip(StorageContext& ctx, int64_t playerId, int64_t days);
// The end of the player's running membership (unix seconds), or 0 when none runs.
int64_t VipExpiresAt(StorageContext& ctx, int64_t playerId);

Frame UserVIPMemberDataFrame(bool isActive, const std::string& expiredAt);
// "fetch-vip-membership".
std::vector<Frame> FetchVipMembership(StorageContext& ctx, int64_t playerId);

}  // namespace narvo::server
