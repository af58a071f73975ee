#pragma once
// The energy bar: energy and maximum as "25/50", and a bar whose horizontal scale shows the used
// share of the energy. It redraws after every change of "energy" or "maxEnergy", and plays the
// refill sound when the energy went up from above zero.
#include <cstdint>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/tween.h"
#include "engine/core/weak.h"
#include "engine/gfx/audio.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace Trelvani {

class UserItemChangedArgs;

class EnergyBarView : public engine::Component {
    NARVO_COMPONENT(EnergyBarView)
public:
    static constexpr float kBarDuration = 1.0f;
    static constexpr float kRefillVolume = 10.0f;

    // Scene-set.
    engine::Weak<engine::Node> _spinBar;
    engine::Weak<engine::Text> _spinText;
    engine::AudioClip _refillSfx;

    // Keeps the current values, shows them, and follows "energy" and "maxEnergy"
    // (UserModel::FollowItems) until destroyed.
    void Construct(std::int32_t energy, std::int32_t maxEnergy);
    // Text and bar, then the refill sound when energy rose from at least 1. Nothing while the
    // maximum is below 1.
    void UpdateCounter();

    std::int32_t Energy() const { return _energy; }
    std::int32_t MaxEnergy() const { return _maxEnergy; }

private:
    void HandleOnUserItemChanged(const UserItemChangedArgs& args);
    // Text and bar only.
    bool Redraw();

    std::int32_t _energy = 0;
    std::int32_t _maxEnergy = 0;
    std::int32_t _prevEnergy = 0;
    engine::Tween _barTween;
    engine::Subscription _itemSubscription;
};

}  // namespace Trelvani
