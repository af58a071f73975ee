/*
 * Turns the champs answers into what the panels show and sends the player's clicks back to
 * ChampManager. Cards and bet pictures are rebuilt from templates for each answer, while
 * leaderboard rows are fixed and refilled. ChampView passes the manager to the hero cards and the
 * result panel, so its Construct has to run before the first answer is drawn. Components are held
 * through weak handles and tested before use, so a widget that is gone is skipped. The countdown
 * starts from the tournament's end date and then runs on frame time.
 */
#include "features/champs/champ_view.h"

#include <chrono>

#include "engine/base/log.h"
#include "engine/base/wall_clock.h"
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/layouts.h"
#include "engine/gfx/widgets.h"
#include "features/champs/champ_manager.h"
#include "features/champs/champs_text.h"
#include "player/coin_view.h"
#include "player/user_item_keys.h"
#include "player/user_model.h"
#include "scene_services/public_avatar.h"
#include "shell/audio_manager.h"
#include "ui/int_extensions.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {

namespace {
std::string N(std::int32_t value) { return IntExtensions::ToIntegerString(value, false, ""); }

void SetText(const engine::Weak<engine::Text>& text, const std::string& value) {
    if (auto* t = text.get()) t->text = value;
}

// Takes every child out of the layout at once (they are destroyed at the end of the frame).
void DestroyChildren(engine::Node* parent) {
    if (!parent) return;
    for (std::size_t i = 0; i < parent->ChildCount(); ++i) {
        engine::Node* child = parent->Child(i);
        // Destruction is deferred, so a second rebuild in the same frame still finds the old
        // children here; they are passed over rather than destroyed twice. The deferral also keeps
        // the indexes steady during the loop.
        if (child->IsDestroyPending()) continue;
        child->SetActive(false);
        child->Destroy();
    }
}

// Null is accepted because UpdateChampsUI calls this before its first row exists.
void ApplyLayouts(engine::Node* node) {
    if (!node) return;
    if (auto* vertical = node->GetComponent<engine::VerticalLayout>()) vertical->Apply();
    if (auto* grid = node->GetComponent<engine::GridLayout>()) grid->Apply();
}

// Without a gallery the result is an empty sprite name. A missing hero name is passed on as an
// absent value, leaving the gallery to pick the picture.
std::string Picture(const ChampHeroGallerySO* gallery, const std::optional<std::string>& name) {
    if (!gallery) return {};
    return gallery->FindImage(name ? std::optional<std::string_view>(*name) : std::nullopt, false);
}
}  // namespace

// Star counter.

// Hero pictures and cards.

void HeroBox::UpdateUI(const std::string& sprite) {
    if (auto* image = _image.get()) image->sprite = sprite;
}

// Can be called again on the same card: texts and hero id are replaced, but the click listener is
// added once. The listener reads _heroId at click time, so a card changed from hero 3 to hero 5
// bets on 5.
void ChampHero::Construct(const Champ& champ, const std::string& sprite,
                          ChampManager* champManager) {
    _champManager = champManager;
    _heroId = champ.id;
    SetText(_heroNameText, champ.name.value_or(""));
    SetText(_detailText, "Total dipilih: " + N(champ.totalBetCounter) +
                             "x\nKamu memilih: " + N(champ.playerBetCounter) + "x\nReward: " +
                             N(champs_text::Truncate(champ.winReward)) + " Bintang");
    if (auto* button = _chooseBtn.get()) {
        if (auto* label = button->node()->GetComponentInChildren<engine::Text>(true))
            label->text = N(champs_text::Truncate(champ.betPrice));
        if (!_bound) {
            // The button keeps this listener, so it holds the card weakly; a click that arrives
            // after the card is gone does nothing.
            engine::Weak<ChampHero> self(this);
            button->AddListener([self] {
                auto* hero = self.get();
                if (!hero) return;
                if (auto* manager = hero->_champManager.get()) manager->ChooseHero(hero->_heroId);
            });
            _bound = true;
        }
    }
    if (auto* image = _image.get()) image->sprite = sprite;
}

// The panel's leaderboard.

void Champs::LeaderboardItemView::UpdateUI(const std::string& username, const std::string& score,
                                           int number) {
    SetText(_usernameText, std::to_string(number) + ". " + username);
    SetText(_scoreText, IntExtensions::ToScoreString(score));
    PublicAvatar::Load(username, _avatarImage.get());
}

void Champs::LeaderboardItemView::Clear() {
    SetText(_usernameText, "-");
    SetText(_scoreText, "-");
    if (auto* image = _avatarImage.get()) image->SetPicture(nullptr);
}

void LeaderboardView::ClearLeaderboard() {
    for (const auto& row : _leaderboardItemsView)
        if (auto* item = row.get()) item->Clear();
}

void LeaderboardView::UpdateUI(const LeaderboardData& data) {
    // Clearing first leaves a dash in the rows the answer doesn't reach: with three entries on
    // five rows, rows 1 to 3 are filled and rows 4 and 5 show "-". Ranks are the index plus one.
    ClearLeaderboard();
    if (data.leaderboards.size() <= _leaderboardItemsView.size()) {
        for (std::size_t k = 0; k < data.leaderboards.size(); ++k) {
            if (auto* item = _leaderboardItemsView[k].get())
                item->UpdateUI(data.leaderboards[k].username, data.leaderboards[k].score,
                               static_cast<int>(k + 1));
        }
    }
    SetText(_hadiahText, data.detail);
}

// The result panel.

void HistoryView::Construct(ChampManager* champManager) { _champManager = champManager; }

void HistoryView::OpenPanel() {
    if (auto* panel = _panel.get()) panel->SetActive(true);
}

void HistoryView::HidePanel() {
    if (auto* panel = _panel.get()) panel->SetActive(false);
}

void HistoryView::UpdateUI(const CheckHistoryResponse& history) {
    // Reset before anything else, so a result without a reward can't leave the previous reward's
    // id for ClaimAndClose to send.
    _rewardId = 0;
    SetText(_titleText, "Pirate King terkuat\nSesi-" + std::to_string(history.checkedId));
    SetText(_heroWinnerNameText, history.heroWinner.value_or(""));
    if (auto* box = _heroWinnerBox.get())
        box->UpdateUI(Picture(_heroGallerySO, history.heroWinner));
    engine::Node* container = _heroesContainer.get();
    DestroyChildren(container);
    if (container && _heroBox) {
        int index = 0;
        for (const Bet& bet : history.bets) {
            engine::Node* node = _heroBox(container, "HeroBox#" + std::to_string(index++));
            if (auto* box = node ? node->GetComponent<HeroBox>() : nullptr)
                box->UpdateUI(Picture(_heroGallerySO, bet.heroName));
        }
        // Runs after the loop so that the grid places all the new boxes in one pass.
        ApplyLayouts(container);
    }
    // The panel is reused between results, so both outcomes are hidden before one is chosen. A
    // present reward means a win; its absence shows the losing panel.
    if (auto* win = _winPanel.get()) win->SetActive(false);
    if (auto* lose = _losePanel.get()) lose->SetActive(false);
    SetText(_starRewardText, "");
    if (history.reward) {
        _rewardId = history.reward->rewardId;
        if (auto* win = _winPanel.get()) win->SetActive(true);
        SetText(_starRewardText, N(history.reward->quantity));
    } else if (auto* lose = _losePanel.get()) {
        lose->SetActive(true);
    }
    AudioManager::PlayClip(_drumRollSfx, 1);
}

// With no reward to claim, or no manager, the panel closes at once. Otherwise it stays open until
// the manager runs the action passed to ClaimReward, so closing depends on that call.
void HistoryView::ClaimAndClose() {
    auto* manager = _champManager.get();
    if (_rewardId <= 0 || !manager) {
        HidePanel();
        return;
    }
    engine::Weak<HistoryView> self(this);
    manager->ClaimReward(_rewardId, [self] {
        if (auto* view = self.get()) view->HidePanel();
    });
}

// The tournament panel.

void ChampView::Construct(ChampManager* champManager) {
    _champManager = champManager;
    if (auto* coin = _coinView.get()) coin->Construct(0);
    if (auto* star = _starView.get()) star->Construct(0);
    if (auto* board = _leaderboardView.get()) board->ClearLeaderboard();
    if (auto* history = _historyView.get()) history->Construct(champManager);
}

void ChampView::OpenPanel() {
    if (auto* panel = _panel.get()) panel->SetActive(true);
}

void ChampView::ShowCountdown() {
    SetText(_sessionEndText, std::string(kEndsIn) + IntExtensions::ToMinuteSecondString(
                                                        champs_text::Truncate(_timerTick)));
}

void ChampView::UpdateChampsUI(const ChampsResult& result) {
    SetText(_sessionText, "session #" + std::to_string(result.id));
    // An end date that can't be parsed leaves the running countdown as it was. With 90 seconds
    // left, _timerTick becomes 90 and the text is written here without waiting for the next
    // Update.
    if (auto end = champs_text::ParseDateTime(result.endDate)) {
        const std::int32_t seconds = champs_text::SecondsBetween(engine::WallClock::Now(), *end);
        _timerTick = static_cast<float>(seconds);
        engine::log::Info("detiks " + std::to_string(seconds));
        SetText(_sessionEndText,
                std::string(kEndsIn) + IntExtensions::ToMinuteSecondString(seconds));
    }
    engine::Node* container = _champHeroesContainer.get();
    DestroyChildren(container);
    if (!container || !_champsHeroesListItem || !_champHeroItem) return;
    engine::Node* row = nullptr;
    for (std::size_t i = 0; i < result.champs.size(); ++i) {
        const Champ& champ = result.champs[i];
        // Cards go two to a row: indexes 0 and 1 share row 0, and index 2 opens row 1. Five champs
        // give three rows, the last with a single card. Each finished row is laid out when the
        // next one starts.
        if (i % 2 == 0) {
            ApplyLayouts(row);
            row = _champsHeroesListItem(container, "ChampsHeroesListItem#" + std::to_string(i / 2));
        }
        if (!row) continue;
        engine::Node* card = _champHeroItem(row, "ChampHeroItem#" + std::to_string(champ.id));
        if (auto* hero = card ? card->GetComponent<ChampHero>() : nullptr)
            hero->Construct(champ, Picture(_champHeroGallerySO, champ.name), _champManager.get());
    }
    // The last row has no successor to trigger its layout, so it is done here, before the
    // container that stacks the rows.
    ApplyLayouts(row);
    ApplyLayouts(container);
}

void ChampView::UpdateHadiahUI(const LeaderboardData& data) {
    SetText(_hadiahUtamaText, data.eventName);
    SetText(_hadiahUtamaPeriodeText, data.periode);
    if (auto* board = _leaderboardView.get()) board->UpdateUI(data);
}

void ChampView::UpdateHistoryView(const CheckHistoryResponse& history) {
    // Filled before it is opened, so the panel doesn't appear with the previous result.
    if (auto* view = _historyView.get()) {
        view->UpdateUI(history);
        view->OpenPanel();
    }
}

void ChampView::Update(float dt) {
    _timerTick -= dt;
    ShowCountdown();
}

}  // namespace Trelvani
