#pragma once
// Answer of "/public/version" (a class record: an empty answer decodes as absent).
#include <string>

#include "http/json_record.h"

namespace Trelvani {

struct VersionData {
    std::string minimumVersion;  // oldest client version that may still play
    std::string latestVersion;   // newest client version; only written to the log
};
NARVO_JSON_RECORD(VersionData, minimumVersion, latestVersion)

}  // namespace Trelvani
