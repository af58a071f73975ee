#pragma once
// Any player's public avatar: the picture at the avatar base address followed by the lower-cased
// user name, shown through the image loader.
#include <string>

namespace engine {
class Image;
}

namespace Trelvani {

class PublicAvatar {
public:
    PublicAvatar() = delete;

    // The public avatar store's base address (ends in "/"); set from the deployment settings
    // when the game scene is built.
    static std::string baseUrl;

    // The public avatar address of a player.
    static std::string Url(const std::string& username);
    // Loads `username`'s public avatar into `image` with a 0.5 s fade-in. An empty name or an
    // absent image does nothing; a failed load writes "Load image, Got error : " and the reason.
    static void Load(const std::string& username, engine::Image* image);
};

}  // namespace Trelvani
