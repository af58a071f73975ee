#pragma once
// Profiles: the player's own profile panel (opened from the side menu's "profile" and from the
// avatar in the top bar), the picture picker that changes the avatar, and the avatar in the top
// bar.
#include <string>
#include <vector>

#include "engine/core/weak.h"
#include "features/feature.h"

namespace engine {
class Image;
}

namespace Trelvani {

class GalleryPicker;
class UserProfileManager;

namespace profiles_layout {
// The avatar frame and picture at the top bar's left end, with the button over it that opens
// the profile; returns the picture.
engine::Image* BuildAvatar(engine::Node* topBar);
// The overlay "UserProfileManager" with its profile panel ("ProfileView/Panel").
UserProfileManager* BuildProfilePanel(engine::Node* root);
// The overlay "GalleryPicker" with its consent panel and picture panel.
GalleryPicker* BuildGalleryPicker(engine::Node* root);
// Replaces the thumbnails in `grid` by one button per picture ("PictureButton#<index>").
void FillPictureGrid(engine::Node* grid, GalleryPicker* picker,
                     const std::vector<std::string>& paths);
}  // namespace profiles_layout

class ProfilesFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "profiles"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<engine::Image> _avatar;
    engine::Weak<UserProfileManager> _manager;
};

}  // namespace Trelvani
