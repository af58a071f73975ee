#pragma once
// The energy recharge badge: counts the back end's seconds to the next refill down once a
// second, shows "+5 energy dalam mm:ss" while energy is below its maximum, and asks again with
// "check-recharge" when the count runs out. The refill itself arrives with the next
// player-data frame.
#include <cstdint>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace Trelvani {

namespace Networking {
class NetworkEmitter;
}
class UserModel;

class RechargeManager : public engine::Component {
    NARVO_COMPONENT(RechargeManager)
public:
    static constexpr const char* kCountdownPrefix = "+5 energy dalam ";

    // Scene-set.
    engine::Weak<engine::Node> _rechargeIcon;
    engine::Weak<engine::Text> _countdownText;

    // Keeps both and listens to RechargeData::OnRechargeDataChanged until destroyed.
    void Construct(const Networking::NetworkEmitter* networkEmitter, UserModel* userModel);

    // Restarts the count from `countdown`; the badge shows at once when it is above 0.
    void HandleOnRechargeDataChanged(std::int32_t countdown);
    void Show();
    void Hide();
    engine::Routine CountdownIenum();

    std::int32_t Countdown() const { return _countdown; }
    bool RefreshOnProgress() const { return _refreshOnProgress; }

private:
    std::int32_t _countdown = 0;
    bool _refreshOnProgress = true;
    UserModel* _userModel = nullptr;
    const Networking::NetworkEmitter* _networkEmitter = nullptr;
    engine::RoutineHandle _countdownRoutine;
    engine::Subscription _rechargeSubscription;
};

}  // namespace Trelvani
