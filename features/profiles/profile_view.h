#pragma once
// The profile panel: user name, display name and phone fields, the submit button and the avatar
// with the button over it that changes it.
#include <string>

#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
class Text;
class Image;
class InputField;
class Button;
}  // namespace engine

namespace Trelvani {

class GeneralPopupManager;
class UserProfileManager;
class UserCredentialSO;

class ProfileView : public engine::Component {
    NARVO_COMPONENT(ProfileView)
public:
    // Largest side of the picked avatar, in pixels.
    static constexpr int kAvatarMaxSize = 256;
    static constexpr int kJpegQuality = 75;

    // Scene-set.
    engine::Weak<engine::Node> _panel;
    engine::Weak<engine::Text> _usernameText;
    engine::Weak<engine::InputField> _nameField;
    engine::Weak<engine::InputField> _phoneField;
    engine::Weak<engine::Button> _submitBtn;
    engine::Weak<engine::Image> _avatarImage;
    engine::Weak<engine::Button> _avatarBtn;

    void Construct(UserProfileManager* userProfileManager,
                   GeneralPopupManager* generalPopupManager);
    void OpenPanel();
    void UpdateUI(const std::string& username, const std::string& name, const std::string& phone,
                  const std::string& avatarUrl);
    void SubmitProfile();
    void CheckPermissionAndStartPickImage();
    void PickImage(int maxSize);
    // Step after the picker: load, scale, show and upload the picture at `path`.
    void UsePickedImage(const std::string& path, int maxSize);

private:
    engine::Weak<UserProfileManager> _userProfileManager;
    engine::Weak<GeneralPopupManager> _generalPopupManager;
};

// Shows the signed-in user name in the Text of its own node when it starts.
class UsernameText : public engine::Component {
    NARVO_COMPONENT(UsernameText)
public:
    // Scene-set.
    const UserCredentialSO* _userCredentialSO = nullptr;
    void Start() override;
};

}  // namespace Trelvani
