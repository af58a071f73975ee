/*
 * Plays the outcome of a raid as one timed sequence. Show fills in texts and pictures, moves the
 * four animated nodes out of view and builds the sequence, whose last callback permits closing and
 * reports the reveal. ClosePanel has no effect before that point, and OnDestroy cancels whatever
 * is still running.
 */
#include "machine/bajak_view.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "scene_services/public_avatar.h"
#include "scene_services/tooltip_manager.h"
#include "shell/audio_manager.h"
#include "ui/int_extensions.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {

void BajakView::Show(const std::string& attackerUsername, const std::string& defenderUsername,
                     bool isSuccess, std::int32_t amount, std::int32_t multiplier, bool isVIPActive,
                     std::function<void()> onRevealed) {
    // Runs the callback of an interrupted reveal first; the assignment below would otherwise
    // discard it and its caller would never be told.
    RunOnRevealed();
    _onRevealed = std::move(onRevealed);
    PublicAvatar::Load(attackerUsername, _attackerAvatarImage.get());
    PublicAvatar::Load(defenderUsername, _defenderAvatarImage.get());

    _canClose = false;
    // The raid's outcome is the moment's news: no bubble of an earlier touch stays over it.
    if (auto* tooltip = TooltipManager::Instance) tooltip->HideTooltip();
    if (auto* t = _attackerText.get()) t->text = attackerUsername;
    if (auto* t = _defenderText.get()) t->text = defenderUsername;

    std::string result;
    std::string icon;
    std::string strip;
    if (isSuccess) {
        const std::string amountText = IntExtensions::ToIntegerString(amount, false, "");
        // The amount is printed as passed, not multiplied: 5000 with multiplier 3 gives the text
        // for 5000 followed by X3, and multiplier 1 drops the suffix.
        result = multiplier == 1 ? "Berhasil membajak\n" + amountText + " Coin!"
                                 : "Berhasil membajak\n" + amountText + " Coin!   X" +
                                       std::to_string(multiplier);
        icon = "coinbag";
        strip = _successPanelSprite;
    } else {
        result = "Gagal bajak\n" + defenderUsername + " memiliki perisai";
        icon = "shield";
        strip = _failedPanelSprite;
    }
    if (auto* t = _resultText.get()) t->text = result;
    if (auto* image = _bottomIconImage.get(); image && _spritesGallerySO)
        image->sprite = _spritesGallerySO->FindImage(icon, false);
    if (auto* image = _bottomPanelImage.get()) image->sprite = strip;

    engine::Node* attacker = _attackerCard.get();
    engine::Node* defender = _defenderCard.get();
    engine::Node* title = _bajakText.get();
    engine::Node* bottom = _bottomPanel.get();
    // Rest positions are read on the first Show only, because a later one may find the nodes
    // displaced. An attacker card resting at x 100 starts at -500; reading it again there would
    // make -500 its resting place.
    if (!_isOriginalPosCaptured) {
        if (attacker) _attackerOriginalX = attacker->anchoredPosition.x;
        if (defender) _defenderOriginalX = defender->anchoredPosition.x;
        if (title) _bajakTextOriginalY = title->anchoredPosition.y;
        if (bottom) _bottomPanelOriginalY = bottom->anchoredPosition.y;
        _isOriginalPosCaptured = true;
    }

    // A Show while the sequence runs starts it again from the out-of-view positions.
    _sequence.Kill();
    for (engine::Node* n : {attacker, defender, title, bottom})
        if (n) engine::tween::Kill(n);
    if (attacker) attacker->anchoredPosition.x = _attackerOriginalX - 600;
    if (defender) defender->anchoredPosition.x = _defenderOriginalX + 600;
    if (title) title->anchoredPosition.y = _bajakTextOriginalY + 2000;
    if (bottom) bottom->anchoredPosition.y = _bottomPanelOriginalY - 1000;

    auto woosh = [this] { AudioManager::PlayClip(_wooshSfx, 1); };
    // With all nodes set, counted from the start of the sequence: the cards slide from 0.5 s to
    // 1.0 s, the drum roll and the title start at 1.3 s, the strip enters at 2.3 s and the final
    // callback runs at 2.6 s.
    _sequence = engine::tween::NewSequence(this);
    _sequence.AppendInterval(0.5f);
    // A missing node is replaced by an interval of equal length, so the later steps keep their
    // times.
    if (attacker)
        _sequence.Append(engine::tween::AnchorPosX(attacker, _attackerOriginalX, 0.5f)
                             .SetEase(engine::Ease::InExpo)
                             .OnComplete(woosh));
    else
        _sequence.AppendInterval(0.5f);
    if (defender)
        _sequence.Join(engine::tween::AnchorPosX(defender, _defenderOriginalX, 0.5f)
                           .SetEase(engine::Ease::InExpo)
                           .OnComplete(woosh));
    _sequence.AppendInterval(0.3f);
    _sequence.AppendCallback([this] { AudioManager::PlayClip(_drumRoll, 1); });
    if (title)
        _sequence.Append(engine::tween::AnchorPosY(title, _bajakTextOriginalY, 1.0f)
                             .SetEase(engine::Ease::InOutBounce));
    else
        _sequence.AppendInterval(1.0f);
    if (bottom)
        _sequence.Append(engine::tween::AnchorPosY(bottom, _bottomPanelOriginalY, 0.3f));
    else
        _sequence.AppendInterval(0.3f);
    _sequence.AppendCallback([this, isSuccess, isVIPActive] {
        // Closing is enabled before RunOnRevealed below, so the callback may itself call
        // ClosePanel.
        _canClose = true;
        if (isSuccess) {
            AudioManager::PlayClip(_winSfx, 1);
            if (auto* vip = _vipRewardIcon.get()) vip->SetActive(isVIPActive);
        } else {
            AudioManager::PlayClip(_lsoeSfx, 1);
        }
        RunOnRevealed();
    });

    if (auto* panel = _panel.get()) panel->SetActive(true);
    AudioManager::PauseBGM();
}

void BajakView::ClosePanel() {
    if (!_canClose) return;
    if (auto* t = _attackerText.get()) t->text.clear();
    if (auto* t = _defenderText.get()) t->text.clear();
    if (auto* t = _resultText.get()) t->text.clear();
    if (auto* panel = _panel.get()) panel->SetActive(false);
    AudioManager::UnpauseBGM();
}

void BajakView::RunOnRevealed() {
    // The slot is emptied before the call, so a callback that calls Show is not run again by the
    // RunOnRevealed there. The explicit reset is needed because a moved-from std::function has an
    // unspecified value.
    if (auto revealed = std::move(_onRevealed)) {
        _onRevealed = {};
        revealed();
    }
}

void BajakView::OnDestroy() {
    // The callbacks of the sequence capture this, so they must not run after the component is
    // gone. A pending reveal callback is dropped without being run.
    _sequence.Kill();
    _onRevealed = {};
}

}  // namespace Trelvani
