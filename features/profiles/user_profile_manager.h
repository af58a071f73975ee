#pragma once
// The player's own profile: the profile panel filled from the back end's profile frames, the
// submit of display name and phone, the avatar change (pick, scale, JPEG, upload), the avatar
// of the side menu and of the top bar, and the push token sent once signed in (while a push
// messaging manager exists).
#include <string>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "http/json_record.h"
#include "net/network_emitter.h"

namespace engine {
class Image;
}

namespace Trelvani {

class GeneralPopupManager;
class MainConfig;
class ProfileView;
class UserCredentialSO;

// The answer of the avatar upload.
struct ChangeAvatarResponse {
    bool success = false;
    std::string imageUrl;
    std::string message;
};
NARVO_JSON_RECORD(ChangeAvatarResponse, success, imageUrl, message)

class UserProfileManager : public engine::Component {
    NARVO_COMPONENT(UserProfileManager)
public:
    // Scene-set.
    const MainConfig* _mainConfig = nullptr;
    UserCredentialSO* _userCredentialSO = nullptr;
    engine::Weak<ProfileView> _profileView;
    engine::Weak<engine::Image> _sideMenuAvatarImage;

    void Construct(const Networking::NetworkEmitter& networkEmitter,
                   GeneralPopupManager* generalPopupManager);
    void PlayerProfileChanged(const std::string& username, const std::string& nickname,
                              const std::string& phone, const std::string& avatarUrl);
    void SubmitProfileUpdate(const std::string& nickname, const std::string& phone);
    // Uploads JPEG bytes as the player's avatar; the answer's message is shown in the popup.
    void ChangeAvatar(const std::string& file);
    void HandleSideMenuClick(const std::string& menuName);

    void OnDestroy() override;

private:
    Networking::NetworkEmitter _networkEmitter;
    engine::Weak<GeneralPopupManager> _generalPopupManager;
    engine::Subscription _sideMenu;
};

}  // namespace Trelvani
