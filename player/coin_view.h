#pragma once
// Coin counters: the top bar's (CoinView) and the champs panel's (CoinTMPView). Both follow the
// player's "coin" item and write it with Indonesian digit grouping.
#include <cstdint>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/weak.h"

namespace engine {
class Text;
}

namespace Trelvani {

class CoinView : public engine::Component {
    NARVO_COMPONENT(CoinView)
public:
    engine::Weak<engine::Text> _coinText;  // scene-set

    void Construct(std::int32_t coin);
    void UpdateUI();
    std::int32_t Coin() const { return _coin; }

private:
    std::int32_t _coin = 0;
    engine::Subscription _itemSubscription;
};

class CoinTMPView : public engine::Component {
    NARVO_COMPONENT(CoinTMPView)
public:
    engine::Weak<engine::Text> _coinText;  // scene-set (rich text)

    void Construct(std::int32_t coin);
    void UpdateUI();
    std::int32_t Coin() const { return _coin; }

private:
    std::int32_t _coin = 0;
    engine::Subscription _itemSubscription;
};

}  // namespace Trelvani
