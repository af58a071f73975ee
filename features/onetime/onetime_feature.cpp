/*
 * Connects the one-time reward component to the game: Build creates it under the deck, Construct
 * hands it the emitter, and the registered handler passes it the claimed names. A scene without a
 * deck leaves the handle empty, and the later steps then do nothing. Build has to run before
 * RegisterHandlers, because the handler copies the handle as it stands at that moment.
 */
#include "features/onetime/onetime_feature.h"

#include "engine/base/log.h"
#include "features/onetime/onetime_reward_manager.h"
#include "net/network_listener.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

void OnetimeRewardFeature::Build(FeatureScene& scene) {
    if (scene.deck) _manager = onetime_layout::BuildOnetimeReward(scene.deck, scene.mainConfig);
}

void OnetimeRewardFeature::Construct(const FeatureContext& context) {
    auto* manager = _manager.get();
    if (manager && context.emitter) manager->Construct(*context.emitter);
}

void OnetimeRewardFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                            const FeatureContext&) {
    listener.On<MessageTag::UserOnetimeRewardData>(
        [m = _manager](const NetworkMessage::UserOnetimeRewardData& data) {
            engine::log::Info("user onetime reward data!");
            std::vector<std::string> list;
            // A frame without the list counts as nothing claimed, so the manager still gets an
            // empty list.
            if (const auto* names = data.ClaimedRewardsName()) {
                list.reserve(names->size());
                for (const flatbuffers::String* name : *names)
                    list.push_back(name ? name->str() : std::string());
            }
            if (auto* manager = m.get()) manager->SetupUserOnetimeRewardData(list);
        });
}

}  // namespace Trelvani
