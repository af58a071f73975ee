#pragma once
// The champs panels: the tournament panel (ChampView) with its hero cards (ChampHero), the result
// panel (HistoryView) with its hero pictures (HeroBox), the event leaderboard of the panel
// (LeaderboardView, rows Champs::LeaderboardItemView); the coin and star counters are the
// player's (player/coin_view.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "engine/gfx/audio.h"
#include "features/champs/champs_records.h"

namespace engine {
class Button;
class Image;
class Node;
class Text;
}  // namespace engine

namespace Trelvani {

class ChampManager;
class ChampHeroGallerySO;
class CoinView;
class StarView;
class UserItemChangedArgs;

// Builds a node from a template under `parent`, named `name`, and returns it.
using NodeTemplate = std::function<engine::Node*(engine::Node* parent, const std::string& name)>;

class HeroBox : public engine::Component {
    NARVO_COMPONENT(HeroBox)
public:
    engine::Weak<engine::Image> _image;

    void UpdateUI(const std::string& sprite);
};

class ChampHero : public engine::Component {
    NARVO_COMPONENT(ChampHero)
public:
    engine::Weak<engine::Text> _heroNameText;
    engine::Weak<engine::Text> _detailText;
    engine::Weak<engine::Button> _chooseBtn;
    engine::Weak<engine::Image> _image;

    void Construct(const Champ& champ, const std::string& sprite, ChampManager* champManager);

private:
    engine::Weak<ChampManager> _champManager;
    std::int32_t _heroId = 0;
    bool _bound = false;
};

namespace Champs {

// One fixed row of the panel's event leaderboard (the event leaderboard feature has a row view
// of the same name: the namespace tells them apart).
class LeaderboardItemView : public engine::Component {
    NARVO_COMPONENT(Champs::LeaderboardItemView)
public:
    engine::Weak<engine::Text> _usernameText;
    engine::Weak<engine::Text> _scoreText;
    engine::Weak<engine::Image> _avatarImage;

    void UpdateUI(const std::string& username, const std::string& score, int number);
    void Clear();
};

}  // namespace Champs

class LeaderboardView : public engine::Component {
    NARVO_COMPONENT(LeaderboardView)
public:
    engine::Weak<engine::Text> _hadiahText;
    std::vector<engine::Weak<Champs::LeaderboardItemView>> _leaderboardItemsView;

    void ClearLeaderboard();
    void UpdateUI(const LeaderboardData& data);
};

class HistoryView : public engine::Component {
    NARVO_COMPONENT(HistoryView)
public:
    engine::Weak<engine::Node> _panel;
    const ChampHeroGallerySO* _heroGallerySO = nullptr;
    engine::AudioClip _drumRollSfx;
    engine::Weak<engine::Text> _titleText;
    engine::Weak<engine::Text> _heroWinnerNameText;
    engine::Weak<engine::Node> _heroesContainer;
    engine::Weak<HeroBox> _heroWinnerBox;
    NodeTemplate _heroBox;  // the template of one bet's picture; its node carries a HeroBox
    engine::Weak<engine::Node> _winPanel;
    engine::Weak<engine::Node> _losePanel;
    engine::Weak<engine::Text> _starRewardText;

    void Construct(ChampManager* champManager);
    void OpenPanel();
    void UpdateUI(const CheckHistoryResponse& history);
    void ClaimAndClose();
    std::int32_t RewardId() const { return _rewardId; }

private:
    void HidePanel();

    engine::Weak<ChampManager> _champManager;
    std::int32_t _rewardId = 0;
};

class ChampView : public engine::Component {
    NARVO_COMPONENT(ChampView)
public:
    static constexpr const char* kEndsIn = "Berakhir dalam : ";

    engine::Weak<engine::Node> _panel;
    engine::Weak<LeaderboardView> _leaderboardView;
    engine::Weak<HistoryView> _historyView;
    engine::Weak<engine::Text> _hadiahUtamaText;
    engine::Weak<engine::Text> _hadiahUtamaPeriodeText;
    engine::Weak<engine::Text> _sessionText;
    engine::Weak<engine::Text> _sessionEndText;
    engine::Weak<CoinView> _coinView;
    engine::Weak<StarView> _starView;
    const ChampHeroGallerySO* _champHeroGallerySO = nullptr;
    engine::Weak<engine::Node> _champHeroesContainer;
    NodeTemplate _champsHeroesListItem;  // one row of cards
    NodeTemplate _champHeroItem;         // one card; its node carries a ChampHero
    float _timerTick = 0;

    void Construct(ChampManager* champManager);
    void OpenPanel();
    void ClosePanel() {}
    void UpdateChampsUI(const ChampsResult& result);
    void UpdateHadiahUI(const LeaderboardData& data);
    void UpdateHistoryView(const CheckHistoryResponse& history);

    void Update(float dt) override;

private:
    void ShowCountdown();

    engine::Weak<ChampManager> _champManager;
};

}  // namespace Trelvani
