#include "features/profiles/profiles_feature.h"

#include "engine/widgets.h"
#include "features/profiles/user_profile_manager.h"
#include "shell/main_config.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

void ProfilesFeature::Build(FeatureScene& scene) {
    if (scene.mainConfig) UserProfileManager::avatarBaseUrl = scene.mainConfig->AvatarBaseUrl();
    _avatar = profiles_layout::BuildAvatar(scene.topBar);
}

void ProfilesFeature::Construct(const FeatureContext& context) {
    if (context.userCredentialSO)
        UserProfileManager::LoadPublicAvatar(context.userCredentialSO->username, _avatar.get());
}

}  // namespace Trelvani
