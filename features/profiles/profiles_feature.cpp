/*
 * Wires the profile feature into a scene. Build creates the nodes and fills the manager's
 * scene-set fields, Construct gives the manager its emitter and popup, and RegisterHandlers routes
 * PlayerProfileData frames to it. Build must come first, because the other two work from the weak
 * pointers it stores.
 */
#include "features/profiles/profiles_feature.h"

#include "engine/gfx/widgets.h"
#include "features/profiles/profile_view.h"
#include "features/profiles/user_profile_manager.h"
#include "net/network_listener.h"
#include "scene_services/public_avatar.h"
#include "scene_services/scene_services.h"
#include "shell/main_config.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

void ProfilesFeature::Build(FeatureScene& scene) {
    _avatar = profiles_layout::BuildAvatar(scene.topBar);
    if (scene.services)
        scene_services_layout::AddSideMenuEntry(scene.services->sideMenu, "profile", "PROFIL", 0);
    UserProfileManager* manager = profiles_layout::BuildProfilePanel(scene.root);
    manager->_mainConfig = scene.mainConfig;
    manager->_userCredentialSO = scene.userCredentialSO;
    // No side menu yet: the avatar it would show is the one in the top bar.
    manager->_sideMenuAvatarImage = _avatar;
    // UsernameText::Start reads the credentials once, so they have to be set before it runs.
    if (auto* view = manager->_profileView.get()) {
        if (auto* name = view->_usernameText.get())
            if (auto* usernameText = name->node()->GetComponent<UsernameText>())
                usernameText->_userCredentialSO = scene.userCredentialSO;
    }
    _manager = manager;
    // The returned picker is not kept; ProfileView reaches it through GalleryPicker::Instance().
    profiles_layout::BuildGalleryPicker(scene.root);
    // The click passes the side menu's own name, "profile", because HandleSideMenuClick ignores
    // other names. Both controls therefore open the panel and fetch the profile.
    if (auto* button = scene.topBar ? scene.topBar->FindDescendant("OpenProfileButton") : nullptr) {
        if (auto* b = button->GetComponent<engine::Button>()) {
            b->AddListener([m = _manager] {
                if (auto* manager = m.get()) manager->HandleSideMenuClick("profile");
            });
        }
    }
}

void ProfilesFeature::Construct(const FeatureContext& context) {
    if (auto* manager = _manager.get()) {
        manager->Construct(context.emitter ? *context.emitter : Networking::NetworkEmitter(),
                           context.generalPopupManager);
    } else if (context.userCredentialSO) {
        // Without a manager the top bar avatar is loaded here; otherwise the manager's Construct
        // loads it into the same image.
        PublicAvatar::Load(context.userCredentialSO->username, _avatar.get());
    }
}

void ProfilesFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                       const FeatureContext&) {
    listener.On<MessageTag::PlayerProfileData>(
        [m = _manager](const NetworkMessage::PlayerProfileData& p) {
            // FlatBuffers gives a null pointer for an absent string, which becomes an empty one
            // here.
            auto str = [](const flatbuffers::String* s) { return s ? s->str() : std::string(); };
            if (auto* manager = m.get())
                manager->PlayerProfileChanged(str(p.Username()), str(p.Nickname()), str(p.Phone()),
                                              str(p.AvatarUrl()));
        });
}

}  // namespace Trelvani
