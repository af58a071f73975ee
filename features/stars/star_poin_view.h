#pragma once
// The star counter of the top bar: shows the player's "activityPoin" with thousands separators
// and pulses (scale 2 and back, one second each way) when the number changes. The first value
// after the counter starts is shown without the pulse.
#include <cstdint>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/tween.h"
#include "engine/core/weak.h"

namespace engine {
class Text;
}

namespace Trelvani {

class UserItemChangedArgs;

class StarPoinView : public engine::Component {
    NARVO_COMPONENT(StarPoinView)
public:
    engine::Weak<engine::Text> _starText;

    void Construct(std::int32_t star);
    void UpdateUI(bool animate);
    void HandleOnUserItemChanged(const UserItemChangedArgs& args);

    static constexpr int kMinFontSize = 14;

    std::int32_t Star() const { return _star; }
    // How many pulses have started since the counter was built.
    int PulseCount() const { return _pulseCount; }

private:
    std::int32_t _star = 0;
    bool _isFirstFetch = true;
    int _pulseCount = 0;
    int _fontSize = 0;  // the scene's size; long numbers shrink below it to fit the pill
    engine::Sequence _pulse;
    engine::Subscription _itemSubscription;
};

}  // namespace Trelvani
