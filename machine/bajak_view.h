#pragma once
// The raid panel: the raider's and the target's cards slide in, the raid title drops in, and the
// result strip tells whether the raid took coins or met a shield. Closing is refused until the
// sequence has played; the music is paused while the panel is open.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/tween.h"
#include "engine/core/weak.h"
#include "engine/gfx/audio.h"

namespace engine {
class Node;
class Image;
class Text;
}  // namespace engine

namespace Trelvani {

class SpritesGallerySO;

class BajakView : public engine::Component {
    NARVO_COMPONENT(BajakView)
public:
    // Scene-set.
    engine::Weak<engine::Node> _panel;
    const SpritesGallerySO* _spritesGallerySO = nullptr;
    engine::Weak<engine::Node> _attackerCard;
    engine::Weak<engine::Node> _defenderCard;
    engine::Weak<engine::Node> _bajakText;
    engine::Weak<engine::Node> _bottomPanel;
    engine::Weak<engine::Image> _attackerAvatarImage;
    engine::Weak<engine::Image> _defenderAvatarImage;
    engine::Weak<engine::Text> _attackerText;
    engine::Weak<engine::Text> _defenderText;
    std::string _successPanelSprite;
    std::string _failedPanelSprite;
    engine::Weak<engine::Image> _bottomPanelImage;
    engine::Weak<engine::Image> _bottomIconImage;
    engine::Weak<engine::Text> _resultText;
    engine::Weak<engine::Node> _vipRewardIcon;
    engine::AudioClip _wooshSfx;
    engine::AudioClip _drumRoll;
    engine::AudioClip _winSfx;
    engine::AudioClip _lsoeSfx;

    // `onRevealed` runs once the result strip has come in and shows the amount (the end of the
    // sequence); a Show that restarts the sequence runs the earlier one first.
    void Show(const std::string& attackerUsername, const std::string& defenderUsername,
              bool isSuccess, std::int32_t amount, std::int32_t multiplier, bool isVIPActive,
              std::function<void()> onRevealed = {});
    void ClosePanel();

    bool CanClose() const { return _canClose; }

    void OnDestroy() override;

private:
    bool _isOriginalPosCaptured = false;
    float _attackerOriginalX = 0;
    float _defenderOriginalX = 0;
    float _bajakTextOriginalY = 0;
    float _bottomPanelOriginalY = 0;
    bool _canClose = false;
    engine::Sequence _sequence;
    std::function<void()> _onRevealed;
    void RunOnRevealed();
};

}  // namespace Trelvani
