#pragma once
// Client commands: small values that name an operation (Cid) and carry its arguments (the public
// fields, written by WriteData in declaration order). The envelope encoders turn them into the
// exact texts the back end reads; all texts are ASCII (see json_text.h).
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/json_text.h"

namespace Trelvani::Networking {

template <typename T>
concept CommandShape = requires(const T& c, JsonObjectWriter& w) {
    { c.Cid() } -> std::convertible_to<std::string_view>;
    c.WriteData(w);
};

// A fire-and-forget command.
template <typename T>
concept IClientCommand = CommandShape<T> && !requires {
    T::kRpc;
};
// An RPC request; its answer is a tag-0 frame.
template <typename T>
concept IRpcMessage = CommandShape<T> && requires {
    requires T::kRpc;
};

// The JSON text of a command's fields ("{}" when it has none).
template <CommandShape C>
std::string EncodeData(const C& command) {
    std::string out;
    out.reserve(32);
    JsonObjectWriter w(out);
    command.WriteData(w);
    w.End();
    return out;
}

// {"cid":<Cid>,"data":<fields as JSON text, as a string>}
std::string EncodeCommandEnvelope(std::string_view cid, std::string_view dataJson);
// {"t":"rpc","id":<id>,"cid":<Cid>,"data":<fields as JSON text, as a string>}
std::string EncodeRpcEnvelope(int32_t id, std::string_view cid, std::string_view dataJson);
// {"t":"battleground","roomId":...,"cid":...,"data":<dataJson as a string>}
std::string EncodeBattlegroundEnvelope(std::string_view roomId, std::string_view cid,
                                       std::string_view dataJson);

template <IClientCommand C>
std::string EncodeClientCommand(const C& command) {
    return EncodeCommandEnvelope(command.Cid(), EncodeData(command));
}

template <IRpcMessage R>
std::string EncodeRpcMessage(int32_t id, const R& request) {
    return EncodeRpcEnvelope(id, request.Cid(), EncodeData(request));
}

// ---- Commands ---------------------------------------------------------------------------------

#define NARVO_EMPTY_COMMAND(Name, cid)               \
    struct Name {                                    \
        std::string_view Cid() const { return cid; } \
        void WriteData(JsonObjectWriter&) const {}   \
    };

NARVO_EMPTY_COMMAND(CheckRechargeCC, "check-recharge")
NARVO_EMPTY_COMMAND(FetchGameDataCC, "fetch-game-data")
NARVO_EMPTY_COMMAND(FetchProfileCC, "fetch-profile")
NARVO_EMPTY_COMMAND(FetchNotifLogsCC, "fetch-notif")
NARVO_EMPTY_COMMAND(ClaimVideoCC, "claim-video")
NARVO_EMPTY_COMMAND(FetchMissionCC, "fetch-mission")
NARVO_EMPTY_COMMAND(ClaimMissionCC, "claim-mission")
NARVO_EMPTY_COMMAND(OpenMagicPotCC, "open-magic-pot")
NARVO_EMPTY_COMMAND(FetchHadiahkuCC, "fetch-hadiahku")
NARVO_EMPTY_COMMAND(FetchUserShopData, "fetch-shop-data")
NARVO_EMPTY_COMMAND(FetchUserOnetimeRewardCC, "fetch-onetime-reward")
NARVO_EMPTY_COMMAND(FetchUserRewardsCC, "fetch-rewards")
NARVO_EMPTY_COMMAND(FetchUserVIPMembershipCC, "fetch-vip-membership")

#undef NARVO_EMPTY_COMMAND

struct SubmitProfileCC {
    std::string nickname;
    std::string phone;
    std::string_view Cid() const { return "submit-profile"; }
    void WriteData(JsonObjectWriter& w) const {
        w.String("nickname", nickname).String("phone", phone);
    }
};

struct FetchMagicCashCC {
    int32_t latestWinnerIndex = 0;
    int32_t latestNotifIndex = 0;
    std::string_view Cid() const { return "fetch-magic-cash"; }
    void WriteData(JsonObjectWriter& w) const {
        w.Int("latestWinnerIndex", latestWinnerIndex).Int("latestNotifIndex", latestNotifIndex);
    }
};

struct ClaimOnetimeRewardCC {
    std::string rewardName;
    std::string_view Cid() const { return "claim-onetime-reward"; }
    void WriteData(JsonObjectWriter& w) const { w.String("rewardName", rewardName); }
};

// Carries the push token; the text is sent to the back end only and never logged.
struct UpdateFcmTokenCC {
    std::string token;
    std::string_view Cid() const { return "update-fcm"; }
    void WriteData(JsonObjectWriter& w) const { w.String("token", token); }
};

struct ClaimUserRewardsCC {
    int32_t rewardId = 0;
    std::string_view Cid() const { return "claim-reward"; }
    void WriteData(JsonObjectWriter& w) const { w.Int("rewardId", rewardId); }
};

struct SpinCC {
    int32_t multiplier = 0;
    std::string_view Cid() const { return "spin"; }
    void WriteData(JsonObjectWriter& w) const { w.Int("multiplier", multiplier); }
};

// ---- RPC requests (battleground mode) ---------------------------------------------------------

struct JoinBattlegroundRpc {
    static constexpr bool kRpc = true;
    int32_t someSecretNumber = 0;
    std::string version;
    std::string_view Cid() const { return "join-battleground"; }
    void WriteData(JsonObjectWriter& w) const {
        w.Int("someSecretNumber", someSecretNumber).String("version", version);
    }
};

struct SpecBattlegroundRpc {
    static constexpr bool kRpc = true;
    std::string roomId;
    std::string_view Cid() const { return "spec-battleground"; }
    void WriteData(JsonObjectWriter& w) const { w.String("roomId", roomId); }
};

}  // namespace Trelvani::Networking
