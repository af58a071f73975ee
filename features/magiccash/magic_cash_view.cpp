/*
 * Shows the data the manager pushes in and keeps the pots moving. Each feed has two halves that
 * must stay in step, a vector of records and a row list: adding pushes the record first and then
 * appends one row for it, and clearing empties both. Hammer and star counts come by another path,
 * a subscription to the user's items. The pot animation is a routine tied to enable and disable,
 * and it copes with running before Construct has filled the pots.
 */
#include "features/magiccash/magic_cash_view.h"

#include <random>

#include "engine/core/node.h"
#include "engine/core/tween.h"
#include "engine/gfx/button.h"
#include "engine/gfx/widgets.h"
#include "features/magiccash/magic_cash_manager.h"
#include "features/magiccash/winner_text.h"
#include "player/user_item_keys.h"
#include "player/user_model.h"
#include "scene_services/other_profile.h"
#include "scene_services/public_avatar.h"
#include "services/analytics/analytics_manager.h"
#include "ui/int_extensions.h"
#include "ui/list_kit.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {

namespace {
// Adds the last of `count` records to `list` as row Template#(count-1); the rows already there
// keep what they show.
template <typename Setup>
void AppendRow(layout::RowList* list, std::size_t count, Setup&& setup) {
    // With a count of 0 there is no last record, and count - 1 would wrap around to the largest
    // size_t.
    if (!list || count == 0) return;
    std::vector<std::string> keys;
    keys.reserve(count);
    // Keys are plain positions, so a third record gives "0", "1", "2": the first two match the
    // rows already there and only "2" is new.
    for (std::size_t i = 0; i < count; ++i) keys.push_back(std::to_string(i));
    list->RefreshKeys(keys, [&](engine::Node* row, std::size_t index) {
        // Older rows are passed over here, so they are not filled again and their avatars are not
        // loaded again.
        if (index == count - 1) setup(row);
    });
}
}  // namespace

void MagicPotBtn::Construct(MagicCashManager* magicCashManager) {
    _magicCashManager = magicCashManager;
    if (auto* button = node()->GetComponentInChildren<engine::Button>(true)) {
        // The manager is checked at the click, not when the listener is added, so a pot
        // constructed with null simply ignores clicks.
        button->AddListener([this] {
            if (_magicCashManager) _magicCashManager->OpenMagicPot();
        });
    }
}

void MagicPotBtn::PlayAnimation() {
    // A second sequence on the same node would fight the first over its x scale. The flag is
    // released only when the sequence completes.
    if (_isAnimating) return;
    _isAnimating = true;
    ++_animationCount;
    engine::Node* pot = node();
    // A whole turn takes 0.5 + 0.75 + 0.5 = 1.75 s, longer than the 1.5 s between picks, so a pot
    // picked twice in a row ignores the second pick.
    engine::tween::NewSequence(this)
        .Append(engine::tween::ScaleX(pot, -1, 0.5f))
        .AppendInterval(0.75f)
        .Append(engine::tween::ScaleX(pot, 1, 0.5f))
        .OnComplete([this] { _isAnimating = false; });
}

void MagicCashNotifItem::Setup(const std::string& sprite, const std::string& content,
                               const std::string& otherUsername) {
    (void)sprite;
    if (auto* text = _contentText.get()) text->text = content;
    if (auto* trigger = _otherProfileTrigger.get()) trigger->Setup(otherUsername);
    PublicAvatar::Load(otherUsername, _iconImage.get());
}

void MagicCashWinnerItem::Setup(const std::string& username, const std::string& content) {
    if (auto* text = _usernameText.get()) text->text = username;
    if (auto* text = _contentText.get()) text->text = content;
    if (auto* trigger = _otherProfileTrigger.get()) trigger->Setup(username);
    PublicAvatar::Load(username, _avatarImage.get());
}

void HadiahkuListItem::Setup(const std::string& detail, const std::string& code,
                             const std::string& date, const std::string& status) {
    if (auto* text = _titleText.get()) text->text = detail;
    if (auto* text = _codeText.get()) text->text = code;
    if (auto* text = _dateText.get()) text->text = date;
    if (auto* text = _statusText.get()) text->text = status;
}

// Call it once: it adds to _pots and to the pots' button listeners without clearing what an
// earlier call put there.
void MagicCashView::Construct(MagicCashManager* magicCashManager) {
    _magicCashManager = magicCashManager;
    // The callback holds a raw this, so the subscription must not outlive the view.
    _itemSubscription = UserModel::FollowItems(
        UserItemBit::Hammer | UserItemBit::ActivityPoin,
        [this](const UserItemChangedArgs& args) { HandleOnUserItemChanged(args); });
    auto* container = _magicPotsContainer.get();
    if (!container) return;
    // Only the number of slots matters: the 16 zeros are never read, they just make the list build
    // 16 rows.
    std::vector<int> slots(kPotCount);
    container->RefreshByIndex(slots, [](engine::Node*, int) {});
    for (engine::Node* row : container->Rows()) {
        auto* pot = row->GetComponent<MagicPotBtn>();
        // A row without the component is left out, so _pots may hold fewer than kPotCount entries.
        if (!pot) continue;
        pot->Construct(magicCashManager);
        _pots.emplace_back(pot);
    }
}

void MagicCashView::HandleOnUserItemChanged(const UserItemChangedArgs& args) {
    const UserItem* item = args.UserItem;
    if (!item) return;
    if (item->itemName == UserItemKey::Hammer) {
        if (auto* text = _hammerText.get())
            text->text = IntExtensions::ToIntegerString(item->Quantity(), false, "");
    } else if (item->itemName == UserItemKey::ActivityPoin) {
        if (auto* text = _pointActivityText.get())
            text->text = IntExtensions::ToIntegerString(item->Quantity(), false, "");
    }
}

void MagicCashView::OnEnable() { StartPotAnimation(); }

void MagicCashView::OnDisable() {
    // Stop the routine before dropping the handle: the loop has no end of its own, and without the
    // handle it could no longer be stopped from here.
    if (_potAnimation) StopRoutine(_potAnimation);
    _potAnimation = {};
}

void MagicCashView::StartPotAnimation() {
    // Keeps a single loop per view; a second one would make pots turn twice as often.
    if (_potAnimation && engine::IsRoutineRunning(_potAnimation)) return;
    _potAnimation = StartRoutine(PotAnimationIenum());
}

engine::Routine MagicCashView::PotAnimationIenum() {
    // The generator lives in the routine's frame, so it is seeded once per start and not at each
    // pick.
    std::mt19937 rng{std::random_device{}()};
    for (;;) {
        // The list is empty until Construct has run. The test also keeps size() - 1 from wrapping
        // around below zero.
        if (!_pots.empty()) {
            std::uniform_int_distribution<std::size_t> pick(0, _pots.size() - 1);
            if (auto* pot = _pots[pick(rng)].get()) pot->PlayAnimation();
        }
        // The wait stands outside the test on purpose: with no pots the loop must still suspend,
        // or it would spin forever without giving control back.
        co_await engine::WaitSeconds{kPotAnimationInterval};
    }
}

void MagicCashView::OpenPanel() {
    if (auto* analytics = AnalyticsManager::Instance)
        analytics->WriteOpenMenuEvent("Menu MagicCash");
    if (auto* panel = _panel.get()) panel->SetActive(true);
}

void MagicCashView::OpenHadiahkuPanel() {
    if (auto* analytics = AnalyticsManager::Instance)
        analytics->WriteOpenMenuEvent("Menu Hadiahku");
    if (auto* panel = _hadiahkuPanel.get()) panel->SetActive(true);
}

void MagicCashView::OpenPickPotsPanel() {
    if (auto* panel = _pickPotsPanel.get()) panel->SetActive(true);
}

void MagicCashView::ClosePickPotsPanel() {
    if (auto* panel = _pickPotsPanel.get()) panel->SetActive(false);
}

void MagicCashView::UpdateAmountText(std::int32_t amount) {
    if (auto* text = _magicCashText.get())
        text->text = IntExtensions::ToIntegerString(amount, false, "");
}

void MagicCashView::ClearAllNotifs() {
    // Records and rows go together, because AddNotif takes the new row's index from the number of
    // records.
    _notifs.clear();
    if (auto* list = _notifsContent.get()) list->Clear();
}

void MagicCashView::ClearAllWiners() {
    _winners.clear();
    if (auto* list = _winnersContent.get()) list->Clear();
}

void MagicCashView::ClearAllHadiahku() {
    _hadiahs.clear();
    if (auto* list = _hadiahkuContainer.get()) list->Clear();
}

void MagicCashView::AddNotif(const std::string& iconName, const std::string& content,
                             const std::string& otherUsername) {
    const std::string sprite =
        _spritesGallerySO ? _spritesGallerySO->FindImage(iconName, false) : std::string();
    // The record goes in before the row, so that size() already counts it and back() is the record
    // the new row shows.
    _notifs.push_back({sprite, content, otherUsername});
    AppendRow(_notifsContent.get(), _notifs.size(), [&](engine::Node* row) {
        const Notif& notif = _notifs.back();
        if (auto* item = row->GetComponent<MagicCashNotifItem>())
            item->Setup(notif.sprite, notif.content, notif.otherUsername);
    });
}

void MagicCashView::AddWinner(const std::string& username, const std::string& content) {
    // The text is converted once, here, and the record keeps the converted form that the row
    // shows.
    _winners.push_back({username, winner_text::WinnerContent(content)});
    AppendRow(_winnersContent.get(), _winners.size(), [&](engine::Node* row) {
        const Winner& winner = _winners.back();
        if (auto* item = row->GetComponent<MagicCashWinnerItem>())
            item->Setup(winner.username, winner.content);
    });
}

void MagicCashView::SetupLatestWinner(const std::string& username, const std::string& content) {
    const std::string amount = winner_text::LatestWinnerAmount(content);
    if (auto* trigger = _highlightOtherProfileTrigger.get()) trigger->Setup(username);
    // The color tag needs a label with richText on, which the layout sets for this one.
    if (auto* text = _highlightWinnerDetailText.get())
        text->text = "WOW!\nNarvoers: <color=yellow>" + username + "</color>\nMendapatkan";
    if (auto* text = _highlightWinnerAmountText.get()) text->text = amount;
    PublicAvatar::Load(username, _highlightWinnerAvatarImage.get());
}

void MagicCashView::AddHadiahkuData(const std::string& detail, const std::string& code,
                                    const std::string& date, const std::string& status) {
    _hadiahs.push_back({detail, code, date, status});
    AppendRow(_hadiahkuContainer.get(), _hadiahs.size(), [&](engine::Node* row) {
        const Hadiah& hadiah = _hadiahs.back();
        if (auto* item = row->GetComponent<HadiahkuListItem>())
            item->Setup(hadiah.detail, hadiah.code, hadiah.date, hadiah.status);
    });
}

}  // namespace Trelvani
