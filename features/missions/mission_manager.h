#pragma once
// The mission panel: three daily missions (rewarded videos "video", raids "bajak", spins
// "spin"), each as its counter over its target with a bar, and one claim button for the common
// prize. The icon asks the back end for the state ("fetch-mission") and opens the panel at once
// with what it showed last; every PlayerMissionData frame updates the missions in place. The
// claim needs the raid and spin missions complete (the video mission is shown only); a claim
// sends "claim-mission" and the back end's answer sets the state.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "features/missions/mission.h"
#include "net/network_emitter.h"

namespace engine {
class Node;
class Text;
class Button;
}  // namespace engine

namespace Trelvani {

class GeneralPopupManager;
class MissionManager;

// One mission row: "{counter}/{max}" and the bar, scaled horizontally by the progress.
class MissionListItem : public engine::Component {
    NARVO_COMPONENT(MissionListItem)
public:
    // Scene-set.
    engine::Weak<engine::Text> _counterText;
    engine::Weak<engine::Node> _bar;

    void UpdateUI(const Mission& mission);
};

class MissionView : public engine::Component {
    NARVO_COMPONENT(MissionView)
public:
    // Scene-set.
    engine::Weak<engine::Node> _panel;
    engine::Weak<engine::Button> _claimBtn;
    engine::Weak<MissionListItem> _videoMission;
    engine::Weak<MissionListItem> _bajakMission;
    engine::Weak<MissionListItem> _spinMission;

    void Construct(MissionManager* missionManager);
    void OpenPanel();
    // Any of the three may be null (that mission has not arrived yet).
    void UpdateUI(bool isClaimed, const Mission* video, const Mission* bajak, const Mission* spin);
    // The claim button's click.
    void ClickClaim();

    bool AllCompleted() const { return _allCompleted; }

private:
    bool _allCompleted = false;
    MissionManager* _missionManager = nullptr;
};

class MissionManager : public engine::Component {
    NARVO_COMPONENT(MissionManager)
public:
    static constexpr const char* kNotCompleted =
        "Selesaikan semua misi diatas terlebih dahulu untuk claim";

    // Scene-set.
    engine::Weak<MissionView> _missionView;
    engine::Weak<engine::Button> _missionIconBtn;

    void Construct(const Networking::NetworkEmitter& networkEmitter,
                   GeneralPopupManager* generalPopupManager);
    void AddMission(const std::string& missionName, std::int32_t counter, std::int32_t maxCounter);
    void SetIsClaimed(bool isClaimed) { _isClaimed = isClaimed; }
    void UpdateChange();
    void ClaimMission();
    void ShowNotif(const std::string& msg);

    const std::vector<Mission>& Missions() const { return _missions; }
    bool IsClaimed() const { return _isClaimed; }

private:
    const Mission* Find(const std::string& missionName) const;

    Networking::NetworkEmitter _networkEmitter;
    GeneralPopupManager* _generalPopupManager = nullptr;
    bool _isClaimed = false;
    std::vector<Mission> _missions;
};

}  // namespace Trelvani
