#pragma once
// The shield icons of the top bar: up to three, following the player's "shield" item. A gain adds
// the missing icons one every half second, each with its sound; a loss updates them at once.
#include <cstdint>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"
#include "engine/gfx/audio.h"

namespace engine {
class Node;
}

namespace Trelvani {

class ShieldView : public engine::Component {
    NARVO_COMPONENT(ShieldView)
public:
    static constexpr std::int32_t kMaxShown = 3;

    // Scene-set: the icons (at least three) and the placement sound.
    std::vector<engine::Weak<engine::Node>> _shields;
    engine::AudioClip _shieldPlacementSfx;
    bool _isFirst = false;

    void Construct(std::int32_t shieldAmount);
    // Starts updating the icons and returns at once.
    void UpdateUI(bool isWithoutAnimation);

    std::int32_t ShieldCount() const { return _shieldCount; }

private:
    engine::Routine UpdateUIIenum(bool isWithoutAnimation);
    bool IconShown(std::size_t i) const;

    std::int32_t _shieldCount = 0;
    engine::Subscription _itemSubscription;
};

// On each shield icon: pops in (scale 1.8 to 1 in 0.3 s, out-expo) whenever it is shown.
class ShieldIcon : public engine::Component {
    NARVO_COMPONENT(ShieldIcon)
public:
    void OnEnable() override;
};

}  // namespace Trelvani
