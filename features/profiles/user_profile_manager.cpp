/*
 * Connects the profile panel with the back end. Requests and submits go out as client commands,
 * profile frames come back through PlayerProfileChanged into the view, and avatars are uploaded
 * over HTTP. Construct must run before the other methods, since it stores the emitter and the
 * popup and subscribes to the side menu. The side menu avatar is loaded by user name at
 * construction, on each profile frame and after a successful upload.
 */
#include "features/profiles/user_profile_manager.h"

#include "engine/base/guard.h"
#include "engine/base/log.h"
#include "features/profiles/profile_view.h"
#include "http/http_manager.h"
#include "net/client_commands.h"
#include "scene_services/general_popup_manager.h"
#include "scene_services/image_loader.h"
#include "scene_services/public_avatar.h"
#include "scene_services/sidemenu_manager.h"
#include "services/push/push_messaging_manager.h"
#include "shell/main_config.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

void UserProfileManager::Construct(const Networking::NetworkEmitter& networkEmitter,
                                   GeneralPopupManager* generalPopupManager) {
    // Kept as a copy, because ProfilesFeature::Construct may pass a temporary.
    _networkEmitter = networkEmitter;
    _generalPopupManager = generalPopupManager;
    if (auto* view = _profileView.get()) {
        // Gives the view its way back to this manager, without which SubmitProfile returns early.
        view->Construct(this, generalPopupManager);
        view->UpdateUI("", "", "", "");
    }
    // The handler captures a bare `this`, so the subscription is kept in a member and must not
    // outlive the component.
    _sideMenu = SidemenuManager::OnChooseSideMenu.Subscribe(
        [this](const std::string& menuName) { HandleSideMenuClick(menuName); });
    if (_userCredentialSO)
        PublicAvatar::Load(_userCredentialSO->username, _sideMenuAvatarImage.get());
    StartRoutine(Networking::WaitConnectionAuthedIenum(_networkEmitter, [this] {
        // Only while a push messaging manager exists; whatever token it holds, also an empty one.
        if (auto* push = PushMessagingManager::Instance)
            _networkEmitter.SendClientCommand(Networking::UpdateFcmTokenCC{push->NotifToken()});
    }));
}

// Ends the subscription so that a later menu choice cannot call into a destroyed manager.
void UserProfileManager::OnDestroy() { _sideMenu.Reset(); }

// The event carries other entries' names too, such as "setting", so those are skipped. The panel
// opens before the fetch is sent and does not wait for the answer.
void UserProfileManager::HandleSideMenuClick(const std::string& menuName) {
    if (menuName != "profile") return;
    if (auto* view = _profileView.get()) view->OpenPanel();
    _networkEmitter.SendClientCommand(Networking::FetchProfileCC{});
}

void UserProfileManager::PlayerProfileChanged(const std::string& username,
                                              const std::string& nickname, const std::string& phone,
                                              const std::string& avatarUrl) {
    if (auto* view = _profileView.get()) view->UpdateUI(username, nickname, phone, avatarUrl);
    PublicAvatar::Load(username, _sideMenuAvatarImage.get());
}

void UserProfileManager::SubmitProfileUpdate(const std::string& nickname,
                                             const std::string& phone) {
    _networkEmitter.SendClientCommand(Networking::SubmitProfileCC{nickname, phone});
}

void UserProfileManager::ChangeAvatar(const std::string& file) {
    const std::string username = _userCredentialSO ? _userCredentialSO->username : std::string();
    // The avatar's URL is built from the user name alone and stays the same after an upload.
    // Without this removal, the reload on success could show the old picture from the cache.
    engine::Guarded("avatar cache removal",
                    [&] { ImageLoader::RemoveCached(PublicAvatar::Url(username)); });
    HttpManager* http = HttpManager::Instance;
    if (!http || !_mainConfig) return;
    auto form = std::make_shared<HttpForm>();
    form->AddBinaryData("file", file, "avatar.jpg", "image/jpg");
    CredentialHeader credentials;
    if (_userCredentialSO) {
        credentials.username = _userCredentialSO->username;
        credentials.token = _userCredentialSO->token;
    }
    // The callbacks capture weak copies and the user name instead of `this`, so the answer can
    // still be handled after the manager is destroyed.
    engine::Weak<GeneralPopupManager> popup = _generalPopupManager;
    engine::Weak<engine::Image> sideMenuAvatar = _sideMenuAvatarImage;
    http->SendPostHttp<ChangeAvatarResponse>(
        _mainConfig->BaseUrl() + "/avatar/change-avatar", form,
        [popup, sideMenuAvatar, username](const std::optional<ChangeAvatarResponse>& answer) {
            // An empty answer counts as a connection error. Otherwise the back end's message is
            // shown for success and refusal alike, but only success reloads the avatar.
            if (!answer) {
                if (auto* p = popup.get()) p->Show("Connection Error");
                return;
            }
            if (auto* p = popup.get()) p->Show(answer->message);
            if (answer->success) PublicAvatar::Load(username, sideMenuAvatar.get());
        },
        [popup](const std::string& error) {
            if (auto* p = popup.get()) p->Show(error);
        },
        credentials);
}

}  // namespace Trelvani
