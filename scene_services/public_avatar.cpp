/*
 * Builds a player's avatar address from the base and hands it to the image loader, logging a
 * failed load.
 */
#include "scene_services/public_avatar.h"

#include "engine/base/guard.h"
#include "engine/base/log.h"
#include "scene_services/image_loader.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

std::string PublicAvatar::baseUrl;

std::string PublicAvatar::Url(const std::string& username) {
    // Plain joining: no separator is added, so baseUrl must already end in "/".
    return baseUrl + ToLowerAscii(username);
}

void PublicAvatar::Load(const std::string& username, engine::Image* image) {
    if (username.empty() || !image) return;
    engine::Guarded("public avatar load", [&] {
        ImageLoader::Load(Url(username), image, 0.5f, [](const std::string& error) {
            engine::log::Info("Load image, Got error : " + error);
        });
    });
}

}  // namespace Trelvani
