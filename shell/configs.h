#pragma once
// Constants of the game that come from the deployment settings.
#include <string>

namespace Trelvani {

class Configs {
public:
    // The game's official social-media account page (the "instagramUrl" setting).
    static const std::string& InstagramUrl() { return Value(); }
    static void SetInstagramUrl(std::string url) { Value() = std::move(url); }

private:
    static std::string& Value() {
        static std::string url;
        return url;
    }
};

}  // namespace Trelvani
