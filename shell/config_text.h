#pragma once
// A deployment setting that a feature declares in its own folder instead of in MainConfig: an
// optional text key of the configuration file and the value used when the file has none. A key
// of another type is reported in the log and the fallback is used.
//
//     inline constexpr ConfigText kSigningKey{"localStoreSigningKey"};
//     const std::string key = kSigningKey.Read(scene.mainConfig);
#include <string>
#include <string_view>

namespace Trelvani {

class MainConfig;

struct ConfigText {
    std::string_view key;
    std::string_view fallback = {};

    // The key's text in `config`, else the fallback (also without a configuration).
    std::string Read(const MainConfig* config) const;
};

}  // namespace Trelvani
