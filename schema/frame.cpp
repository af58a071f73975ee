/*
 * Converts between a raw message and its tag and payload, and checks a payload against the
 * FlatBuffers table that its tag selects. SplitFrame leaves the length check to ReadFrameTag and
 * copies the remaining bytes; BuildFrame writes the tag in the same byte order, so splitting a
 * built frame gives back what went in. Splitting accepts any tag and any content, so VerifyPayload
 * is a separate step to run before a payload is read as a table.
 */
#include "schema/frame.h"

#include <cstring>

#include "schema/message_tag.h"
#include "schema/network_message_generated.h"

namespace NetworkMessage {

std::optional<int32_t> ReadFrameTag(std::span<const uint8_t> message) {
    if (message.size() < kFrameTagSize) return std::nullopt;
    // Assembled from single bytes, so the result does not depend on the host's byte order, and
    // widened to unsigned first, so shifting a high byte by 24 cannot overflow a signed int. Bytes
    // 05 00 00 00 give 5, and four FF bytes give -1.
    uint32_t v = static_cast<uint32_t>(message[0]) | (static_cast<uint32_t>(message[1]) << 8) |
                 (static_cast<uint32_t>(message[2]) << 16) |
                 (static_cast<uint32_t>(message[3]) << 24);
    return static_cast<int32_t>(v);
}

std::optional<Frame> SplitFrame(std::span<const uint8_t> message) {
    auto tag = ReadFrameTag(message);
    if (!tag) return std::nullopt;
    Frame frame;
    frame.tag = *tag;
    // A message of exactly four bytes gives an empty payload, not nullopt. The copy lets the frame
    // outlive the buffer behind `message`.
    frame.payload.assign(message.begin() + kFrameTagSize, message.end());
    return frame;
}

std::vector<uint8_t> BuildFrame(int32_t tag, std::span<const uint8_t> payload) {
    std::vector<uint8_t> out(kFrameTagSize + payload.size());
    uint32_t v = static_cast<uint32_t>(tag);
    // Lowest byte first, the mirror of ReadFrameTag: tag 258 is 0x0102 and goes out as 02 01 00
    // 00.
    for (std::size_t i = 0; i < kFrameTagSize; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
    // An empty span may hold a null pointer, which memcpy must not be given even for a length of
    // zero.
    if (!payload.empty()) std::memcpy(out.data() + kFrameTagSize, payload.data(), payload.size());
    return out;
}

// Views the characters as bytes without an extra copy and leaves the framing to the other
// overload. No terminating zero is added.
std::vector<uint8_t> BuildFrame(int32_t tag, std::string_view payload) {
    return BuildFrame(tag, std::span<const uint8_t>(
                               reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

namespace {
template <typename T>
bool VerifyAs(std::span<const uint8_t> payload) {
    // Turned away here, so the verifier is never built on the null pointer an empty span may hold.
    if (payload.empty()) return false;
    flatbuffers::Verifier verifier(payload.data(), payload.size());
    // The null argument means no file identifier is compared, so the choice of table rests on the
    // tag alone.
    return verifier.VerifyBuffer<T>(nullptr);
}
}  // namespace

bool VerifyPayload(int32_t tag, std::span<const uint8_t> payload) {
    switch (static_cast<MessageTag>(tag)) {
        case MessageTag::SimpleMessage:
            return VerifyAs<SimpleMessage>(payload);
        case MessageTag::SpinResult:
            return VerifyAs<SpinResult>(payload);
        case MessageTag::WebsocketAuthed:
            return VerifyAs<WebsocketAuthed>(payload);
        case MessageTag::PlayerGameData:
            return VerifyAs<PlayerGameData>(payload);
        case MessageTag::PlayerProfileData:
            return VerifyAs<PlayerProfileData>(payload);
        case MessageTag::RechargeEnergyData:
            return VerifyAs<RechargeEnergyData>(payload);
        case MessageTag::GlobalSimpleNotif:
            return VerifyAs<GlobalSimpleNotif>(payload);
        case MessageTag::NotifLogs:
            return VerifyAs<NotifLogs>(payload);
        case MessageTag::GlobalReward:
            return VerifyAs<GlobalReward>(payload);
        case MessageTag::PlayerMissionData:
            return VerifyAs<PlayerMissionData>(payload);
        case MessageTag::MagicCashData:
            return VerifyAs<MagicCashData>(payload);
        case MessageTag::PlayerWinsData:
            return false;
        // The table's name differs from the tag's here, as it does for the player health, player
        // buff and spectator cases. Look the table up in the schema when adding a case; it cannot
        // be derived from the tag.
        case MessageTag::OpenMagicPot:
            return VerifyAs<OpenMagicPotResult>(payload);
        case MessageTag::HadiahkuData:
            return VerifyAs<HadiahkuData>(payload);
        case MessageTag::UserShopData:
            return VerifyAs<UserShopData>(payload);
        case MessageTag::UserOnetimeRewardData:
            return VerifyAs<UserOnetimeRewardData>(payload);
        case MessageTag::UserPublicProfileData:
            return VerifyAs<UserPublicProfileData>(payload);
        case MessageTag::UserRewardsData:
            return VerifyAs<UserRewardsData>(payload);
        case MessageTag::UserVIPMemberData:
            return VerifyAs<UserVIPMemberData>(payload);
        case MessageTag::BattlegroundSpawnPlayer:
            return VerifyAs<BattlegroundSpawnPlayer>(payload);
        case MessageTag::BattlegroundSpawnEnemy:
            return VerifyAs<BattlegroundSpawnEnemy>(payload);
        case MessageTag::BattlegroundKillEnemy:
            return VerifyAs<BattlegroundKillEnemy>(payload);
        case MessageTag::BattlegroundPlayerData:
            return VerifyAs<BattlegroundPlayerData>(payload);
        case MessageTag::BattlegroundAmmoData:
            return VerifyAs<BattlegroundAmmoData>(payload);
        case MessageTag::BattlegroundPlayerHealthData:
            return VerifyAs<BattlegroundPlayerHealth>(payload);
        case MessageTag::BattlegroundResult:
            return VerifyAs<BattlegroundResult>(payload);
        case MessageTag::BattlegroundPlayerBuff:
            return VerifyAs<BattlegroundAddBuff>(payload);
        case MessageTag::SpectatorData:
            return VerifyAs<SpecatatorData>(payload);
    }
    // Reached by tags without a case, so a new tag is rejected until it is given one above.
    return false;
}

}  // namespace NetworkMessage
