#pragma once
// The player's profile. This part holds the public avatar of any player: the picture at the
// avatar base address followed by the lower-cased user name, loaded into an image element.
#include <string>

#include "engine/component.h"

namespace engine {
class Image;
}

namespace Trelvani {

class UserProfileManager : public engine::Component {
    NARVO_COMPONENT(UserProfileManager)
public:
    // The public avatar store's base address (ends in "/"); set from the deployment settings
    // when the game scene is built.
    static std::string avatarBaseUrl;

    // The public avatar address of a player.
    static std::string PublicAvatarUrl(const std::string& username);
    // Loads `usernameTarget`'s public avatar into `image` with a 0.5 s fade-in. An empty name or
    // an absent image does nothing; a failed load writes "Load image, Got error : " and the reason.
    static void LoadPublicAvatar(const std::string& usernameTarget, engine::Image* image);
};

}  // namespace Trelvani
