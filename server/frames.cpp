/*
 * Encodes server replies as FlatBuffers tables, each under its own tag. The builder functions
 * follow one path: write strings and other children, create the table around their offsets, Finish
 * it, then let FinishFrame put the tag with it. Children come first because FlatBuffers cannot
 * nest a string, vector or table inside a table under construction. Each call has its own builder,
 * so frames share no state.
 */
#include "server/frames.h"

#include <flatbuffers/flatbuffers.h>

#include "schema/frame.h"
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"

namespace narvo::server {

namespace NM = NetworkMessage;

// The builder must be finished already, which GetBufferSpan asserts. The span points into the
// builder's memory, while the returned Frame owns its bytes and may outlive the builder.
Frame FinishFrame(flatbuffers::FlatBufferBuilder& fbb, NM::MessageTag tag) {
    auto data = fbb.GetBufferSpan();
    return NM::BuildFrame(static_cast<int32_t>(tag),
                          std::span<const uint8_t>(data.data(), data.size()));
}

namespace {
flatbuffers::Offset<flatbuffers::String> Str(flatbuffers::FlatBufferBuilder& fbb,
                                             std::string_view s) {
    return fbb.CreateString(s.data(), s.size());
}
}  // namespace

Frame WebsocketAuthedFrame(std::string_view message) {
    flatbuffers::FlatBufferBuilder fbb(64);
    // Str runs as an argument, so the string is complete before CreateWebsocketAuthed starts its
    // table.
    fbb.Finish(NM::CreateWebsocketAuthed(fbb, Str(fbb, message)));
    return FinishFrame(fbb, NM::MessageTag::WebsocketAuthed);
}

Frame PlayerGameDataFrame(const Counters& c) {
    flatbuffers::FlatBufferBuilder fbb(128);
    fbb.ForceDefaults(true);  // all seven counters on the wire, zeros included
    fbb.Finish(NM::CreatePlayerGameData(
        fbb, WireInt(c.coin), WireInt(c.energy), WireInt(c.maxEnergy), WireInt(c.shield),
        WireInt(c.videoCount), WireInt(c.hammer), WireInt(c.activityPoin)));
    return FinishFrame(fbb, NM::MessageTag::PlayerGameData);
}

Frame SpinResultFrame(const SpinReply& spin, int32_t multiplier) {
    flatbuffers::FlatBufferBuilder fbb(256);
    auto item = Str(fbb, spin.itemName);
    std::array<flatbuffers::Offset<flatbuffers::String>, 3> slots;
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = Str(fbb, spin.slots[i]);
    auto slotVector = fbb.CreateVector(slots.data(), slots.size());
    // A zero offset leaves the field out of the table, so a spin without a raid can be told from a
    // raid that failed.
    flatbuffers::Offset<NM::BajakResult> bajak = 0;
    if (spin.raid) {
        auto target = Str(fbb, spin.raid->targetUsername);
        bajak = NM::CreateBajakResult(fbb, target, WireInt(spin.raid->amount), spin.raid->success);
    }
    fbb.Finish(
        NM::CreateSpinResult(fbb, item, WireInt(spin.amount), slotVector, bajak, multiplier));
    return FinishFrame(fbb, NM::MessageTag::SpinResult);
}

Frame RechargeEnergyDataFrame(int64_t countdown) {
    flatbuffers::FlatBufferBuilder fbb(32);
    fbb.Finish(NM::CreateRechargeEnergyData(fbb, WireInt(countdown)));
    return FinishFrame(fbb, NM::MessageTag::RechargeEnergyData);
}

Frame GlobalSimpleNotifFrame(std::string_view message) {
    flatbuffers::FlatBufferBuilder fbb(128);
    fbb.Finish(NM::CreateGlobalSimpleNotif(fbb, Str(fbb, message)));
    return FinishFrame(fbb, NM::MessageTag::GlobalSimpleNotif);
}

Frame GlobalRewardFrame(std::string_view itemName, int64_t amount, std::string_view detail) {
    flatbuffers::FlatBufferBuilder fbb(128);
    // C++ leaves the order of the two Str calls open, which may change the byte layout but not
    // what the table reads as.
    fbb.Finish(NM::CreateGlobalReward(fbb, Str(fbb, itemName), WireInt(amount), Str(fbb, detail)));
    return FinishFrame(fbb, NM::MessageTag::GlobalReward);
}

Frame PlayerProfileDataFrame(const Profile& p, std::string_view avatarUrl) {
    flatbuffers::FlatBufferBuilder fbb(256);
    auto username = Str(fbb, p.username);
    auto nickname = Str(fbb, p.nickname);
    auto phone = Str(fbb, p.phone);
    auto avatar = Str(fbb, avatarUrl);
    fbb.Finish(NM::CreatePlayerProfileData(fbb, username, nickname, phone, avatar));
    return FinishFrame(fbb, NM::MessageTag::PlayerProfileData);
}

Frame NotifLogsFrame(const std::vector<Notification>& notifications) {
    flatbuffers::FlatBufferBuilder fbb(1024);
    std::vector<flatbuffers::Offset<NM::NotifLog>> logs;
    logs.reserve(notifications.size());
    // Each entry's strings and table are finished in turn, and the vector of their offsets is
    // written after the loop. No notifications give an empty vector, not a missing one.
    for (const auto& n : notifications) {
        auto icon = Str(fbb, n.iconName);
        auto content = Str(fbb, n.content);
        auto user = Str(fbb, n.otherUsername);
        logs.push_back(NM::CreateNotifLog(fbb, WireInt(n.id), icon, content, user));
    }
    fbb.Finish(NM::CreateNotifLogs(fbb, fbb.CreateVector(logs)));
    return FinishFrame(fbb, NM::MessageTag::NotifLogs);
}

}  // namespace narvo::server
