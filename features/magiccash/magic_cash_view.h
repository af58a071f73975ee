#pragma once
// The magic cash panel: the current magic cash amount, the player's hammers and star points, the
// highlighted latest winner, the winner feed and the notice feed; its sub-panels are the pot
// picking (16 magic pots, one of which turns now and then) and the Hadiahku list of the
// player's prizes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
class Text;
class Image;
}  // namespace engine

namespace Trelvani {

class MagicCashManager;
class OtherProfileTrigger;
class SpritesGallerySO;
class UserItemChangedArgs;

namespace layout {
class RowList;
}

// One pot of the picking: a click opens it; now and then it turns to its back and again.
class MagicPotBtn : public engine::Component {
    NARVO_COMPONENT(MagicPotBtn)
public:
    void Construct(MagicCashManager* magicCashManager);
    // Scale x to -1 in 0.5 s, 0.75 s on its back, back to 1 in 0.5 s; a pot that is turning
    // already goes on with its turn.
    void PlayAnimation();
    bool IsAnimating() const { return _isAnimating; }
    int AnimationCount() const { return _animationCount; }

private:
    MagicCashManager* _magicCashManager = nullptr;
    bool _isAnimating = false;
    int _animationCount = 0;
};

// A row of the notice feed: the text and the other player's avatar.
class MagicCashNotifItem : public engine::Component {
    NARVO_COMPONENT(MagicCashNotifItem)
public:
    engine::Weak<OtherProfileTrigger> _otherProfileTrigger;
    engine::Weak<engine::Image> _iconImage;
    engine::Weak<engine::Text> _contentText;

    // `sprite` (the notice's gallery picture) is not shown: the icon is the player's avatar.
    void Setup(const std::string& sprite, const std::string& content,
               const std::string& otherUsername);
};

// A row of the winner feed: the winner's name, the prize text and the avatar.
class MagicCashWinnerItem : public engine::Component {
    NARVO_COMPONENT(MagicCashWinnerItem)
public:
    engine::Weak<OtherProfileTrigger> _otherProfileTrigger;
    engine::Weak<engine::Text> _usernameText;
    engine::Weak<engine::Text> _contentText;
    engine::Weak<engine::Image> _avatarImage;

    void Setup(const std::string& username, const std::string& content);
};

// A row of the Hadiahku list: the four texts as the back end sent them.
class HadiahkuListItem : public engine::Component {
    NARVO_COMPONENT(HadiahkuListItem)
public:
    engine::Weak<engine::Text> _titleText;
    engine::Weak<engine::Text> _codeText;
    engine::Weak<engine::Text> _dateText;
    engine::Weak<engine::Text> _statusText;

    void Setup(const std::string& detail, const std::string& code, const std::string& date,
               const std::string& status);
};

class MagicCashView : public engine::Component {
    NARVO_COMPONENT(MagicCashView)
public:
    static constexpr int kPotCount = 16;
    static constexpr float kPotAnimationInterval = 1.5f;

    // Scene-set.
    engine::Weak<engine::Node> _panel;
    const SpritesGallerySO* _spritesGallerySO = nullptr;
    // The feeds and lists; their row builders are the row templates.
    engine::Weak<layout::RowList> _notifsContent;
    engine::Weak<layout::RowList> _winnersContent;
    engine::Weak<engine::Node> _pickPotsPanel;
    engine::Weak<layout::RowList> _magicPotsContainer;
    engine::Weak<engine::Node> _hadiahkuPanel;
    engine::Weak<layout::RowList> _hadiahkuContainer;
    engine::Weak<engine::Text> _hammerText;
    engine::Weak<engine::Text> _pointActivityText;
    engine::Weak<engine::Text> _magicCashText;
    engine::Weak<OtherProfileTrigger> _highlightOtherProfileTrigger;
    engine::Weak<engine::Text> _highlightWinnerDetailText;
    engine::Weak<engine::Text> _highlightWinnerAmountText;
    engine::Weak<engine::Image> _highlightWinnerAvatarImage;

    void Construct(MagicCashManager* magicCashManager);
    void OpenPanel();
    void OpenPickPotsPanel();
    void ClosePickPotsPanel();
    void OpenHadiahkuPanel();
    void UpdateAmountText(std::int32_t amount);
    void ClearAllNotifs();
    void ClearAllWiners();
    void ClearAllHadiahku();
    void AddNotif(const std::string& iconName, const std::string& content,
                  const std::string& otherUsername);
    void AddWinner(const std::string& username, const std::string& content);
    void SetupLatestWinner(const std::string& username, const std::string& content);
    void AddHadiahkuData(const std::string& detail, const std::string& code,
                         const std::string& date, const std::string& status);

    const std::vector<engine::Weak<MagicPotBtn>>& Pots() const { return _pots; }
    bool PotAnimationRunning() const { return static_cast<bool>(_potAnimation); }

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Notif {
        std::string sprite, content, otherUsername;
    };
    struct Winner {
        std::string username, content;
    };
    struct Hadiah {
        std::string detail, code, date, status;
    };
    void HandleOnUserItemChanged(const UserItemChangedArgs& args);
    void StartPotAnimation();
    engine::Routine PotAnimationIenum();

    MagicCashManager* _magicCashManager = nullptr;
    std::vector<engine::Weak<MagicPotBtn>> _pots;
    std::vector<Notif> _notifs;
    std::vector<Winner> _winners;
    std::vector<Hadiah> _hadiahs;
    engine::RoutineHandle _potAnimation;
    engine::Subscription _itemSubscription;
};

}  // namespace Trelvani
