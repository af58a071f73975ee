/*
 * Writes analytics events as lines of JSON, reopening the file for each event, so every line is
 * flushed when LogEvent returns.
 */
#include <fstream>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/base/private_file.h"
#include "services/analytics/analytics_service.h"

namespace Trelvani {

void LocalAnalyticsService::LogEvent(const std::string& name,
                                     const nlohmann::ordered_json& params) {
    nlohmann::ordered_json line;
    line["event"] = name;
    // Parameters that are not an object, null included, are recorded as {}.
    line["params"] = params.is_object() ? params : nlohmann::ordered_json::object();
    // Comes before the stream, which would itself create a missing file with default permissions.
    engine::EnsurePrivateFile(path_);
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    if (!out) {
        engine::log::Warning("Analytics: cannot open {}", path_);
        return;
    }
    // Invalid UTF-8 in a value is replaced rather than thrown.
    out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

std::unique_ptr<AnalyticsService> MakeLocalAnalyticsService() {
    return std::make_unique<LocalAnalyticsService>(engine::platform::DataDir() +
                                                   "/analytics.jsonl");
}

}  // namespace Trelvani
