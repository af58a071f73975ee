#pragma once
// The analytics platform as the game sees it: record one named event with its parameters. A
// phone build puts its vendor's SDK behind this interface; the desktop build uses the local
// service below.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace Trelvani {

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // `params` is an object whose keys keep the order they were added in. The result of the
    // recording is the service's own business.
    virtual void LogEvent(const std::string& name, const nlohmann::ordered_json& params) = 0;
};

// Appends one JSON object per line, {"event": NAME, "params": {...}}, to the file at `path`
// (created when missing). A file that cannot be opened drops the event with a warning.
class LocalAnalyticsService : public AnalyticsService {
public:
    explicit LocalAnalyticsService(std::string path) : path_(std::move(path)) {}
    void LogEvent(const std::string& name, const nlohmann::ordered_json& params) override;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// "<data dir>/analytics.jsonl".
std::unique_ptr<AnalyticsService> MakeLocalAnalyticsService();

}  // namespace Trelvani
