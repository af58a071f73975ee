#pragma once
// The reward panel for rewards the back end announces (a GlobalReward frame): badge, text and the
// item's picture. Any press of the primary pointer closes it.
#include <string>

#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
class Image;
class Text;
}  // namespace engine

namespace Trelvani {

class SpritesGallerySO;

class GeneralRewardManager : public engine::Component {
    NARVO_COMPONENT(GeneralRewardManager)
public:
    // Scene-set.
    const SpritesGallerySO* _spritesGallerySO = nullptr;
    engine::Weak<engine::Node> _panel;
    engine::Weak<engine::Image> _itemImage;
    engine::Weak<engine::Text> _badgeText;
    engine::Weak<engine::Text> _rewardText;

    void ShowReward(const std::string& badgeStr, const std::string& rewardDetail,
                    const std::string& rewardItemName);
    void ClosePanel();

    void Update(float dt) override;

private:
    long long _shownInFrame = -1;
};

}  // namespace Trelvani
