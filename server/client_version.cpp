/*
 * Answers the public version endpoint from two strings held in memory. Start fills them from the
 * settings table, after writing the defaults and any versions given as options. Requests read only
 * the memory copy, so a change to the table shows after the next start.
 */
#include "server/client_version.h"

#include "server/feature.h"

namespace narvo::server {

namespace {
struct Versions {
    std::string minimumVersion = "1.0.0";
    std::string latestVersion = "1.0.0";
};
// Read from the settings table at start, before serving.
Versions versions;

RestResponse Version(const RestCall&) {
    return JsonResponse(200, {{"minimumVersion", versions.minimumVersion},
                              {"latestVersion", versions.latestVersion}});
}

void Start(const FeatureStart& start) {
    const auto given = start.options.features.Read<ClientVersionSettings>();
    versions = start.storage->Call([&](StorageContext& ctx) {
        auto& store = ctx.Store();
        // Defaults go in before the given options, so that an option has the last word.
        store.SetSettingDefault("minimumVersion", "1.0.0");
        store.SetSettingDefault("latestVersion", "1.0.0");
        if (given.minimumVersion) store.SetSetting("minimumVersion", *given.minimumVersion);
        if (given.latestVersion) store.SetSetting("latestVersion", *given.latestVersion);
        // Read back from the table because an option left out must yield the stored value. With
        // only --latest-version 1.2.0 given, latest is 1.2.0 and minimum is whatever the table
        // holds.
        return Versions{store.Setting("minimumVersion").value_or("1.0.0"),
                        store.Setting("latestVersion").value_or("1.0.0")};
    });
}

constexpr EndpointDecl kEndpoints[] = {
    {"/public/version", Access::Public, Version},
};

constexpr OptionDecl kOptions[] = {
    {"minimum-version", "V", "oldest client version that may play (stored; default 1.0.0)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         // A returned text is the error message and nullopt means accepted. Refusing an empty
         // value keeps it from replacing the stored version.
         if (v.empty()) return "--minimum-version needs a version";
         o.features.Get<ClientVersionSettings>().minimumVersion = v;
         return std::nullopt;
     }},
    {"latest-version", "V", "newest client version (stored; default 1.0.0)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         if (v.empty()) return "--latest-version needs a version";
         o.features.Get<ClientVersionSettings>().latestVersion = v;
         return std::nullopt;
     }},
};
}  // namespace

NARVO_DEFINE_FEATURE(client_version) = {
    .name = "client_version", .endpoints = kEndpoints, .options = kOptions, .start = Start};

}  // namespace narvo::server
