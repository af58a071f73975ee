/*
 * Builds the VIP nodes, gives their manager the emitter and the player's model, and passes each
 * membership message on to it. Build has to come before RegisterHandlers, whose handler keeps the
 * weak handle as copied at that moment.
 */
#include "features/vip/vip_feature.h"

#include "engine/base/log.h"
#include "features/vip/vip_manager.h"
#include "net/network_listener.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

void VIPFeature::Build(FeatureScene& scene) {
    _manager = vip_layout::BuildVip(scene.root, scene.deck);
}

void VIPFeature::Construct(const FeatureContext& context) {
    auto* manager = _manager.get();
    if (manager && context.emitter) manager->Construct(*context.emitter, context.userModel);
}

void VIPFeature::RegisterHandlers(Networking::NetworkListener& listener, const FeatureContext&) {
    listener.On<MessageTag::UserVIPMemberData>(
        [m = _manager](const NetworkMessage::UserVIPMemberData& t) {
            // A missing date stays nullopt, distinct from an empty string, and is logged as empty
            // text.
            std::optional<std::string> expiredAt;
            if (t.ExpiredAt()) expiredAt = t.ExpiredAt()->str();
            engine::log::Info("user vip membership message : {} {}", expiredAt.value_or(""),
                              t.IsActive());
            if (auto* manager = m.get()) manager->RefreshVIPMemberData(t.IsActive(), expiredAt);
        });
}

}  // namespace Trelvani
