#pragma once
// The client versions this back end accepts ("/public/version", no credentials): the oldest
// that may play and the newest, kept in the settings table until changed.
#include <optional>
#include <string>

namespace narvo::server {

// --minimum-version and --latest-version: written at start when given.
struct ClientVersionSettings {
    std::optional<std::string> minimumVersion;
    std::optional<std::string> latestVersion;
};

}  // namespace narvo::server
