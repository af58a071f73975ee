/*
 * Wraps a command's already encoded fields in the outer JSON object. The fields go in as a string,
 * not a nested object, so their quotes are escaped again: {"multiplier":2} is written as
 * "{\"multiplier\":2}".
 */
#include "net/client_commands.h"

namespace Trelvani::Networking {

std::string EncodeCommandEnvelope(std::string_view cid, std::string_view dataJson) {
    std::string out;
    // The fixed text takes 20 characters; the data counts double because escaping can turn one
    // character into two.
    out.reserve(24 + cid.size() + dataJson.size() * 2);
    JsonObjectWriter w(out);
    w.String("cid", cid).String("data", dataJson);
    w.End();
    return out;
}

std::string EncodeRpcEnvelope(int32_t id, std::string_view cid, std::string_view dataJson) {
    std::string out;
    out.reserve(40 + cid.size() + dataJson.size() * 2);
    JsonObjectWriter w(out);
    w.String("t", "rpc").Int("id", id).String("cid", cid).String("data", dataJson);
    w.End();
    return out;
}

std::string EncodeBattlegroundEnvelope(std::string_view roomId, std::string_view cid,
                                       std::string_view dataJson) {
    std::string out;
    JsonObjectWriter w(out);
    w.String("t", "battleground")
        .String("roomId", roomId)
        .String("cid", cid)
        .String("data", dataJson);
    w.End();
    return out;
}

}  // namespace Trelvani::Networking
