/*
 * Handles "/report": Report checks the JSON body, then looks up the named player and stores the
 * report within one storage call. A body that is not a JSON object is answered with 400; the other
 * refusals come with status 200 and a text.
 */
#include "server/reports.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "server/feature.h"

namespace narvo::server {

namespace {
using nlohmann::json;

RestResponse Report(const RestCall& call) {
    const int64_t playerId = call.playerId;
    const std::string& username = call.username;
    // Parses without exceptions: broken JSON comes back as a discarded value.
    json body = json::parse(call.request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return RefusalResponse(400, kBadRequest);
    auto target = body.find("targetUsername");
    auto reason = body.find("reason");
    if (target == body.end() || !target->is_string() || reason == body.end() ||
        !reason->is_string()) {
        return RefusalResponse(200, kReportInvalid);
    }
    std::string targetName = NormalizeUsername(target->get<std::string>());
    std::string reasonText = reason->get<std::string>();
    // Both names are in normalized form, since RestApi::Handle normalizes call.username, so a
    // reporter's own name is recognized in another spelling too. The sizes count bytes, not
    // characters.
    if (targetName.empty() || targetName.size() > 64 || reasonText.empty() ||
        reasonText.size() > kMaxReportReasonBytes || targetName == username) {
        return RefusalResponse(200, kReportInvalid);
    }
    bool stored = call.storage.Call(call.playerId, [&](StorageContext& ctx) {
        // False stores nothing and becomes the missing-player refusal below.
        if (!ctx.Store().FindCredentials(targetName)) return false;
        ctx.Store().AddReport(playerId, targetName, reasonText, ctx.GameRules().Now());
        return true;
    });
    if (!stored) return RefusalResponse(200, kReportTargetMissing);
    spdlog::info("player report stored: {} reported {}", username, targetName);
    return JsonResponse(200, {{"success", true}});
}

// Access::Credentials makes RestApi::Handle fill in playerId and username before Report runs.
constexpr EndpointDecl kEndpoints[] = {
    {"/report", Access::Credentials, Report},
};
}  // namespace

NARVO_DEFINE_FEATURE(reports) = {.name = "reports", .endpoints = kEndpoints};

}  // namespace narvo::server
