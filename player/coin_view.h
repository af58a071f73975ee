#pragma once
// The player's counter displays that follow one user item and write it with Indonesian digit
// grouping: the coins (CoinView: the top bar's and the champs panel's) and the activity stars
// (StarView: the champs panel's and the event leaderboard's).
#include <cstdint>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"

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

class StarView : public engine::Component {
    NARVO_COMPONENT(StarView)
public:
    engine::Weak<engine::Text> _starText;  // scene-set

    void Construct(std::int32_t star);
    void UpdateUI();
    std::int32_t Star() const { return _star; }

private:
    std::int32_t _star = 0;
    engine::Subscription _itemSubscription;
};

}  // namespace Trelvani
