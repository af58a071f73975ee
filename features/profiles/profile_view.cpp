/*
 * Fills the profile panel, hands the typed name and phone to the manager, and turns a gallery
 * picture into the player's avatar. The avatar path runs from the permission check through
 * PickImage to UsePickedImage, which scales the file, shows it and passes JPEG bytes to
 * UserProfileManager::ChangeAvatar. Construct must run before a submit or an upload can reach the
 * manager. Callbacks that may run after their method has returned hold the view weakly, so a late
 * answer finds either a live view or none.
 */
#include "features/profiles/profile_view.h"

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/profiles/avatar_picture.h"
#include "features/profiles/gallery_picker.h"
#include "features/profiles/user_profile_manager.h"
#include "scene_services/general_popup_manager.h"
#include "scene_services/image_loader.h"
#include "services/analytics/analytics_manager.h"
#include "shell/user_credential_so.h"

namespace Trelvani {
namespace {

// Used only for a log line. A value outside the enum leaves the switch and is reported as
// ShouldAsk.
const char* PermissionName(GalleryPicker::Permission p) {
    switch (p) {
        case GalleryPicker::Permission::Granted:
            return "Granted";
        case GalleryPicker::Permission::Denied:
            return "Denied";
        case GalleryPicker::Permission::ShouldAsk:
            return "ShouldAsk";
    }
    return "ShouldAsk";
}

constexpr const char* kPermissionDenied = "Read storage permission denied";

}  // namespace

void ProfileView::Construct(UserProfileManager* userProfileManager,
                            GeneralPopupManager* generalPopupManager) {
    _userProfileManager = userProfileManager;
    _generalPopupManager = generalPopupManager;
}

// Only shows the panel. The fresh values are requested by UserProfileManager::HandleSideMenuClick
// and arrive later through UpdateUI, so until then the panel shows what it last held.
void ProfileView::OpenPanel() {
    if (auto* analytics = AnalyticsManager::Instance) analytics->WriteOpenMenuEvent("Menu Profile");
    if (auto* panel = _panel.get()) panel->SetActive(true);
}

void ProfileView::UpdateUI(const std::string& username, const std::string& name,
                           const std::string& phone, const std::string& avatarUrl) {
    if (auto* t = _usernameText.get()) t->text = username;
    if (auto* f = _nameField.get()) f->SetTextWithoutNotify(name);
    if (auto* f = _phoneField.get()) f->SetTextWithoutNotify(phone);
    if (avatarUrl.find("https://") != std::string::npos) {
        ImageLoader::Load(avatarUrl, _avatarImage.get(), 0.5f, [](const std::string& error) {
            engine::log::Info("Load image, Got error : " + error);
        });
    }
}

void ProfileView::SubmitProfile() {
    auto* manager = _userProfileManager.get();
    if (!manager) return;
    // A missing field is sent as an empty string; it does not stop the submit.
    manager->SubmitProfileUpdate(_nameField ? _nameField->GetText() : std::string(),
                                 _phoneField ? _phoneField->GetText() : std::string());
}

void ProfileView::CheckPermissionAndStartPickImage() {
    // Copies the weak popup pointer instead of capturing the view, so the permission callback can
    // keep this lambda and still report a refusal after the view is gone.
    auto denied = [popup = _generalPopupManager](const char* logLine) {
        engine::log::Info(logLine);
        if (auto* p = popup.get()) p->Show(kPermissionDenied);
    };
    // Only Granted reaches the pick below the switch. ShouldAsk returns at once and picks from the
    // callback when the decision comes.
    switch (GalleryPicker::CheckPermission()) {
        case GalleryPicker::Permission::Granted:
            break;
        case GalleryPicker::Permission::Denied:
            denied("Read permission denied");
            return;
        case GalleryPicker::Permission::ShouldAsk: {
            GalleryPicker* picker = GalleryPicker::Instance();
            if (!picker) return;
            engine::Weak<ProfileView> self(this);
            picker->RequestPermission([self, denied](GalleryPicker::Permission decision) {
                if (decision == GalleryPicker::Permission::Denied) {
                    denied(kPermissionDenied);
                } else if (decision == GalleryPicker::Permission::Granted) {
                    if (auto* view = self.get()) {
                        engine::log::Info("Read storage permission granted");
                        view->PickImage(kAvatarMaxSize);
                    }
                }
            });
            return;
        }
    }
    engine::log::Info("Read storage permission granted");
    PickImage(kAvatarMaxSize);
}

void ProfileView::PickImage(int maxSize) {
    GalleryPicker* picker = GalleryPicker::Instance();
    if (!picker) return;
    engine::Weak<ProfileView> self(this);
    const auto permission = picker->GetImageFromGallery(
        [self, maxSize](std::optional<std::string> path) {
            if (!path) return;
            if (auto* view = self.get()) view->UsePickedImage(*path, maxSize);
        },
        "", "image/*");
    engine::log::Info(std::string("Permission result: ") + PermissionName(permission));
}

void ProfileView::UsePickedImage(const std::string& path, int maxSize) {
    engine::log::Info("Image path: " + path);
    auto surface = avatar_picture::LoadScaled(path, maxSize);
    if (!surface) {
        engine::log::Info("Couldn't load texture from " + path);
        return;
    }
    // The preview comes from the scaled surface before encoding, so it does not wait for the
    // upload's answer.
    if (auto* image = _avatarImage.get()) {
        if (auto picture = avatar_picture::ToPicture(surface.get())) image->SetPicture(picture);
    }
    // Encodes the scaled surface, not the original file, so the upload's size follows maxSize.
    auto jpeg = avatar_picture::EncodeJpeg(surface.get(), kJpegQuality);
    if (!jpeg) {
        engine::log::Info("Couldn't encode the picture from " + path);
        return;
    }
    if (auto* manager = _userProfileManager.get()) manager->ChangeAvatar(*jpeg);
}

// UpdateUI writes to this same Text, so whichever ran last decides the name shown.
void UsernameText::Start() {
    if (auto* text = node()->GetComponent<engine::Text>())
        text->text = _userCredentialSO ? _userCredentialSO->username : std::string();
}

}  // namespace Trelvani
