#pragma once
// The self-closing reward animation the slot machine shows for a shield reward: a badge with the
// amount and the item's picture, a sound, and the panel hides itself after a delay. Taps do not
// close it.
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"
#include "engine/gfx/audio.h"

namespace engine {
class Node;
class Image;
class Text;
}  // namespace engine

namespace Trelvani {

class SpritesGallerySO;

class GeneralAnimateRewardManager : public engine::Component {
    NARVO_COMPONENT(GeneralAnimateRewardManager)
public:
    // Scene-set.
    const SpritesGallerySO* _spritesGallerySO = nullptr;
    engine::Weak<engine::Node> _panel;
    engine::Weak<engine::Image> _itemImage;
    engine::Weak<engine::Text> _badgeText;

    void ShowReward(const std::string& badgeStr, const std::string& rewardItemName,
                    const engine::AudioClip& audioClip, float closeDelay);
    void ClosePanel();
};

}  // namespace Trelvani
