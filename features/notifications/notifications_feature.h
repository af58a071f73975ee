#pragma once
// Notifications: the one-text popup every feature shows messages in, and the back end's notices
// (tag 7) shown in it.
#include <memory>

#include "engine/weak.h"
#include "features/feature.h"

namespace Trelvani {

class GeneralPopupManager;

namespace notifications_layout {
// The popup: the overlay "GeneralPopupManager" of the scene root, its panel hidden.
GeneralPopupManager* BuildGeneralPopup(engine::Node* root);
}  // namespace notifications_layout

class NotificationsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "notifications"; }
    void Build(FeatureScene& scene) override;
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<GeneralPopupManager> _popup;
};

}  // namespace Trelvani
