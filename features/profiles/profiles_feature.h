#pragma once
// Profiles: the player's own avatar in the top bar, from the public avatar store.
#include "engine/weak.h"
#include "features/feature.h"

namespace engine {
class Image;
}

namespace Trelvani {

namespace profiles_layout {
// The avatar frame and picture at the top bar's left end; returns the picture.
engine::Image* BuildAvatar(engine::Node* topBar);
}  // namespace profiles_layout

class ProfilesFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "profiles"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;

private:
    engine::Weak<engine::Image> _avatar;
};

}  // namespace Trelvani
