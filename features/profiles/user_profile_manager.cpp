#include "features/profiles/user_profile_manager.h"

#include <exception>

#include "engine/log.h"
#include "features/profiles/image_loader.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

std::string UserProfileManager::avatarBaseUrl;

std::string UserProfileManager::PublicAvatarUrl(const std::string& username) {
    return avatarBaseUrl + ToLowerAscii(username);
}

void UserProfileManager::LoadPublicAvatar(const std::string& usernameTarget, engine::Image* image) {
    if (usernameTarget.empty() || !image) return;
    try {
        ImageLoader::Load(PublicAvatarUrl(usernameTarget), image, 0.5f,
                          [](const std::string& error) {
                              engine::log::Info("Load image, Got error : " + error);
                          });
    } catch (const std::exception&) {
        // A load that cannot even be set up leaves the image as it was.
    }
}

}  // namespace Trelvani
