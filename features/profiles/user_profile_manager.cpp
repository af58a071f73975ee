/*
 * Ties the profile panel and the side menu avatar to the server connection and the HTTP avatar
 * upload. Construct has to run first: it stores the emitter that later commands use, subscribes to
 * the side menu and starts the wait for sign-in. A "profile" choice then opens the panel and asks
 * for the profile, and PlayerProfileChanged puts the values it is given into the panel and reloads
 * the avatar. The panel, popup and image are weak handles looked up at the moment of use, and one
 * that is gone is skipped.
 */
#include "features/profiles/user_profile_manager.h"

#include <exception>

#include "engine/log.h"
#include "features/notifications/general_popup_manager.h"
#include "features/notifications/sidemenu_manager.h"
#include "features/profiles/image_loader.h"
#include "features/profiles/profile_view.h"
#include "http/http_manager.h"
#include "net/client_commands.h"
#include "shell/main_config.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

std::string UserProfileManager::avatarBaseUrl;
std::function<std::string()> UserProfileManager::pushToken;

std::string UserProfileManager::PublicAvatarUrl(const std::string& username) {
    // With a base ending in "/", the name "Budi" gives an address ending in "/budi", so spellings
    // that differ in ASCII case share one picture.
    return avatarBaseUrl + ToLowerAscii(username);
}

void UserProfileManager::LoadPublicAvatar(const std::string& usernameTarget, engine::Image* image) {
    if (usernameTarget.empty() || !image) return;
    try {
        // A failure reported to the callback is logged, while an exception from the call itself is
        // swallowed so that callers such as Construct go on with their remaining steps.
        ImageLoader::Load(PublicAvatarUrl(usernameTarget), image, 0.5f,
                          [](const std::string& error) {
                              engine::log::Info("Load image, Got error : " + error);
                          });
    } catch (const std::exception&) {
        // A load that cannot even be set up leaves the image as it was.
    }
}

void UserProfileManager::Construct(const Networking::NetworkEmitter& networkEmitter,
                                   GeneralPopupManager* generalPopupManager) {
    _networkEmitter = networkEmitter;
    _generalPopupManager = generalPopupManager;
    if (auto* view = _profileView.get()) {
        view->Construct(this, generalPopupManager);
        view->UpdateUI("", "", "", "");
    }
    // The callback holds a raw this, so OnDestroy has to reset the subscription.
    _sideMenu = SidemenuManager::OnChooseSideMenu.Subscribe(
        [this](const std::string& menuName) { HandleSideMenuClick(menuName); });
    if (_userCredentialSO)
        LoadPublicAvatar(_userCredentialSO->username, _sideMenuAvatarImage.get());
    StartRoutine(Networking::WaitConnectionAuthedIenum(_networkEmitter, [this] {
        // Only while a push messaging manager exists; whatever token it holds, also an empty one.
        if (pushToken) _networkEmitter.SendClientCommand(Networking::UpdateFcmTokenCC{pushToken()});
    }));
}

void UserProfileManager::OnDestroy() { _sideMenu.Reset(); }

void UserProfileManager::HandleSideMenuClick(const std::string& menuName) {
    if (menuName != "profile") return;
    // The panel opens before the request goes out and so does not wait for the answer.
    if (auto* view = _profileView.get()) view->OpenPanel();
    _networkEmitter.SendClientCommand(Networking::FetchProfileCC{});
}

void UserProfileManager::PlayerProfileChanged(const std::string& username,
                                              const std::string& nickname, const std::string& phone,
                                              const std::string& avatarUrl) {
    if (auto* view = _profileView.get()) view->UpdateUI(username, nickname, phone, avatarUrl);
    LoadPublicAvatar(username, _sideMenuAvatarImage.get());
}

void UserProfileManager::SubmitProfileUpdate(const std::string& nickname,
                                             const std::string& phone) {
    _networkEmitter.SendClientCommand(Networking::SubmitProfileCC{nickname, phone});
}

void UserProfileManager::ChangeAvatar(const std::string& file) {
    // Copied by value, because the answer's callback needs the name after this method has
    // returned.
    const std::string username = _userCredentialSO ? _userCredentialSO->username : std::string();
    try {
        // The address stays the same after an upload, so a cached copy could otherwise be shown in
        // place of the new picture.
        ImageLoader::RemoveCached(PublicAvatarUrl(username));
    } catch (const std::exception&) {
    }
    HttpManager* http = HttpManager::Instance;
    if (!http || !_mainConfig) return;
    auto form = std::make_shared<HttpForm>();
    form->AddBinaryData("file", file, "avatar.jpg", "image/jpg");
    CredentialHeader credentials;
    if (_userCredentialSO) {
        credentials.username = _userCredentialSO->username;
        credentials.token = _userCredentialSO->token;
    }
    // The answer may arrive after these objects are destroyed; the weak handles then yield null,
    // and this is not captured.
    engine::Weak<GeneralPopupManager> popup = _generalPopupManager;
    engine::Weak<engine::Image> sideMenuAvatar = _sideMenuAvatarImage;
    http->SendPostHttp<ChangeAvatarResponse>(
        _mainConfig->BaseUrl() + "/avatar/change-avatar", form,
        [popup, sideMenuAvatar, username](const std::optional<ChangeAvatarResponse>& answer) {
            if (!answer) {
                if (auto* p = popup.get()) p->Show("Connection Error");
                return;
            }
            if (auto* p = popup.get()) p->Show(answer->message);
            // The server's message is shown for either outcome, but the picture is reloaded on
            // success alone.
            if (answer->success) LoadPublicAvatar(username, sideMenuAvatar.get());
        },
        [popup](const std::string& error) {
            if (auto* p = popup.get()) p->Show(error);
        },
        credentials);
}

}  // namespace Trelvani
