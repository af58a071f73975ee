#pragma once
// The announcement of an opened magic pot: the prize's picture, its text and claim code, a
// "poof", confetti, and for magic cash the money rain, the winner's extra info and a two-part
// fanfare. Closing the panel hides the confetti and the money rain.
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"
#include "engine/gfx/audio.h"

namespace engine {
class Node;
class Text;
class Image;
}  // namespace engine

namespace Trelvani {

class SpritesGallerySO;

class MagicCashRewardView : public engine::Component {
    NARVO_COMPONENT(MagicCashRewardView)
public:
    static constexpr const char* kMagicCash = "MagicCash";
    static constexpr float kFanfareDelay = 0.3f;

    // Scene-set.
    engine::Weak<engine::Node> _panel;
    const SpritesGallerySO* _spritesGallerySO = nullptr;
    engine::Weak<engine::Node> _confetti;
    engine::Weak<engine::Node> _moneyRain;
    engine::Weak<engine::Text> _rewardText;
    engine::Weak<engine::Text> _secretCodeText;
    // The plate under the claim code; shown only for a prize that has a code.
    engine::Weak<engine::Node> _codePlate;
    engine::Weak<engine::Image> _iconImage;
    engine::Weak<engine::Node> _winnerDetailInfo;
    engine::AudioClip _rewardMagicCashSfx;
    engine::AudioClip _hooraySfx;
    engine::AudioClip _rewardOtherSfx;
    engine::AudioClip _poofSfx;

    // `amount` is not shown: `detail` tells the prize.
    void ShowReward(const std::string& itemName, std::int32_t amount, const std::string& secretCode,
                    const std::string& detail);
    // The panel went away: the effects go with it.
    void HandlePanelDisabled();

private:
    engine::Routine FanfareIenum(bool magicCash);
};

// On the announcement panel: tells the view when the panel is closed.
class MagicCashRewardPanel : public engine::Component {
    NARVO_COMPONENT(MagicCashRewardPanel)
public:
    engine::Weak<MagicCashRewardView> _view;
    void OnDisable() override {
        if (auto* view = _view.get()) view->HandlePanelDisabled();
    }
};

}  // namespace Trelvani
