/*
 * Builds the mission nodes, gives their manager its emitter and popup, and feeds mission frames
 * into it. RegisterHandlers copies the handle that Build fills, so Build has to run first;
 * otherwise the handler would hold an empty handle and drop its frames.
 */
#include "features/missions/missions_feature.h"

#include "engine/base/log.h"
#include "features/missions/mission_manager.h"
#include "net/network_emitter.h"
#include "net/network_listener.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

void MissionsFeature::Build(FeatureScene& scene) {
    if (scene.root) _manager = missions_layout::BuildMissions(scene.root);
}

void MissionsFeature::Construct(const FeatureContext& context) {
    if (auto* manager = _manager.get())
        manager->Construct(context.emitter ? *context.emitter : Networking::NetworkEmitter(),
                           context.generalPopupManager);
}

void MissionsFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                       const FeatureContext&) {
    listener.On<MessageTag::PlayerMissionData>(
        [m = _manager](const NetworkMessage::PlayerMissionData& data) {
            engine::log::Info("player missions!");
            // Resolved anew for each frame, so a frame that finds no manager is ignored.
            auto* manager = m.get();
            if (!manager) return;
            manager->AddMission("video", data.VideoCount(), data.VideoMax());
            manager->AddMission("bajak", data.BajakCount(), data.BajakMax());
            manager->AddMission("spin", data.SpinCount(), data.SpinMax());
            manager->SetIsClaimed(data.Claimed());
            // Last, because it draws from the missions and claimed flag stored just above; one
            // frame then causes one redraw.
            manager->UpdateChange();
        });
}

}  // namespace Trelvani
