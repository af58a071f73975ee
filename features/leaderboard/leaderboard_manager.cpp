/*
 * Opens the ranking panel and fills it from the network. Each opening sends two independent
 * requests, one for the event's ranking and one for the player's winner status, and their answers
 * may arrive in either order. A ranking answer throws away the old list and rebuilds it through
 * the two node templates, while a winner answer opens the second panel only when it carries a
 * code. The callbacks hold weak handles, so an answer that comes after the manager is gone is
 * dropped.
 */
#include "features/leaderboard/leaderboard_manager.h"

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/layouts.h"
#include "engine/gfx/widgets.h"
#include "http/http_manager.h"
#include "player/coin_view.h"
#include "scene_services/public_avatar.h"
#include "shell/main_config.h"
#include "shell/user_credential_so.h"
#include "ui/int_extensions.h"

namespace Trelvani::Leaderboard {

namespace {
// Skips a text that was not wired or no longer exists, so callers need no check of their own.
void SetText(const engine::Weak<engine::Text>& text, const std::string& value) {
    if (auto* t = text.get()) t->text = value;
}
}  // namespace

// Gives the first rank of each tier, so the tiers run 1 to 5, 6 to 20, 21 to 70 and 71 onward.
// Rank 71 has a heading with empty text, which still adds a blank strip to the list, unlike
// nullopt, which adds nothing.
std::optional<TierHeading> HeadingBefore(int rank) {
    switch (rank) {
        case 1:
            return TierHeading{"Calon juara hadiah utama", true};
        case 6:
            return TierHeading{"Calon juara hadiah runner up", false};
        case 21:
            return TierHeading{"Calon juara hadiah hiburan", false};
        case 71:
            return TierHeading{"", false};
        default:
            return std::nullopt;
    }
}

// The number is the caller's running count. The score arrives as text and is formatted by
// ToScoreString before it is shown.
void LeaderboardItemView::UpdateUI(const std::string& username, const std::string& score,
                                   int number) {
    SetText(_rankText, std::to_string(number));
    SetText(_usernameText, username);
    SetText(_scoreText, IntExtensions::ToScoreString(score));
    PublicAvatar::Load(username, _avatarImage.get());
}

void LeaderboardItemView::Clear() {
    SetText(_usernameText, "-");
    SetText(_scoreText, "-");
    if (auto* image = _avatarImage.get()) image->SetPicture(nullptr);
}

void LeaderboardHeaderItemView::UpdateUI(const std::string& detailStr, bool activateIcon) {
    if (auto* icon = _icon.get()) icon->SetActive(activateIcon);
    SetText(_detailText, detailStr);
}

void LeaderboardHeaderItemView::Clear() {
    if (auto* icon = _icon.get()) icon->SetActive(false);
    SetText(_detailText, "");
}

// Can be called again: the flag keeps the listeners from being added twice, which would make one
// tap send every request twice. The star view is set back to 0 on each call.
void LeaderboardManager::Construct() {
    if (!_constructed) {
        engine::Weak<LeaderboardManager> self(this);
        if (auto* icon = _leaderboardIconBtn.get())
            icon->AddListener([self] {
                if (auto* manager = self.get()) manager->ShowPanel();
            });
        if (auto* close = _closeBtn.get())
            close->AddListener([self] {
                if (auto* manager = self.get()) manager->HidePanel();
            });
        _constructed = true;
    }
    if (auto* star = _starView.get()) star->Construct(0);
}

// The panel shows before the answers arrive, so until then it holds the ranking from the previous
// opening.
void LeaderboardManager::ShowPanel() {
    if (auto* panel = _leaderboardPanel.get()) panel->SetActive(true);
    FetchEventHadiah();
    CheckWinner();
}

void LeaderboardManager::HidePanel() {
    if (auto* panel = _leaderboardPanel.get()) panel->SetActive(false);
}

// Without the HTTP manager or the config no request goes out and the list stays as it was.
void LeaderboardManager::FetchEventHadiah() {
    HttpManager* http = HttpManager::Instance;
    if (!http || !_mainConfig) return;
    engine::Weak<LeaderboardManager> self(this);
    http->SendPostHttp<LeaderboardData>(
        _mainConfig->BaseUrl() + "/public/leaderboards", nullptr,
        [self](const std::optional<LeaderboardData>& answer) {
            if (auto* manager = self.get()) manager->HandleEventAnswer(answer);
        },
        [](const std::string& error) { engine::log::Info(error); });
}

// A missing answer is only logged; the last good ranking stays on screen.
void LeaderboardManager::HandleEventAnswer(const std::optional<LeaderboardData>& answer) {
    if (!answer) {
        engine::log::Info("Connection Error");
        return;
    }
    UpdateUI(*answer);
}

// Copies the name and token as they are at the moment of the call. Without a credential object the
// request goes out with a default header.
void LeaderboardManager::CheckWinner() {
    HttpManager* http = HttpManager::Instance;
    if (!http || !_mainConfig) return;
    CredentialHeader credentials;
    if (_userCredential) {
        credentials.username = _userCredential->username;
        credentials.token = _userCredential->token;
    }
    engine::Weak<LeaderboardManager> self(this);
    http->SendPostHttp<CheckWinnerResponse>(
        _mainConfig->BaseUrl() + "/winner", nullptr,
        [self](const std::optional<CheckWinnerResponse>& answer) {
            if (auto* manager = self.get()) manager->HandleWinnerAnswer(answer);
        },
        [](const std::string& error) { engine::log::Info(error); }, credentials);
}

void LeaderboardManager::HandleWinnerAnswer(const std::optional<CheckWinnerResponse>& answer) {
    if (!answer) {
        engine::log::Info("Connection Error");
        return;
    }
    // An absent code and an empty one both mean there is no prize to claim, and the winner panel
    // is left as it is.
    if (!answer->code || answer->code->empty()) return;
    if (auto* panel = _winnerPanel.get()) panel->SetActive(true);
    SetText(_winnerText, "SELAMAT\n\n" + answer->username +
                             "\n\nkamu menjadi salah satu juara dan mendapatkan\n\n" +
                             answer->detail + "\n\nscreenshot code berikut\n\n" + *answer->code +
                             "\n\ndan claim hadiah kamu lewat DM instagram Narvo. klik tombol "
                             "dibawah.");
}

void LeaderboardManager::ClearLeaderboard() {
    engine::Node* parent = _leaderboardParent.get();
    if (!parent) return;
    // The index moves on after each Destroy, which relies on a destroyed child staying in the list
    // for now; the pending check passes over those left from an earlier refresh.
    for (std::size_t i = 0; i < parent->ChildCount(); ++i) {
        engine::Node* child = parent->Child(i);
        if (child->IsDestroyPending()) continue;
        // Hidden at once, so old rows do not show beside the new ones while their destruction is
        // pending.
        child->SetActive(false);
        child->Destroy();
    }
}

// Ranks come from the order of the entries, starting at 1, so the answer must already be sorted.
// Six entries give eight nodes: a heading before rank 1, five rows, a heading before rank 6, and
// the sixth row.
void LeaderboardManager::UpdateUI(const LeaderboardData& data) {
    ClearLeaderboard();
    engine::Node* parent = _leaderboardParent.get();
    if (parent && _leaderboardItemView && _leaderboardHeaderItemView) {
        int rank = 1;
        for (const LeaderboardItem& entry : data.leaderboards) {
            if (auto heading = HeadingBefore(rank)) {
                engine::Node* node = _leaderboardHeaderItemView(
                    parent, "LeaderboardHeaderItemView#" + std::to_string(rank));
                if (auto* view = node ? node->GetComponent<LeaderboardHeaderItemView>() : nullptr)
                    view->UpdateUI(heading->text, heading->icon);
            }
            engine::Node* node =
                _leaderboardItemView(parent, "LeaderboardItemView#" + std::to_string(rank));
            if (auto* row = node ? node->GetComponent<LeaderboardItemView>() : nullptr)
                row->UpdateUI(entry.username, entry.score, rank);
            ++rank;
        }
        // Laid out once after the last row is added, rather than after each one.
        if (auto* layout = parent->GetComponent<engine::VerticalLayout>()) layout->Apply();
    }
    SetText(_eventNameText, data.eventName);
    SetText(_hadiahText, data.detail);
    if (auto* empty = _emptyText.get()) {
        empty->text = EmptyRankingText(data.periode);
        // Set on every answer, so the line disappears again once somebody is ranked.
        empty->node()->SetActive(data.leaderboards.empty());
    }
}

// With the period "Mei" the result has a second line, "Periode: Mei"; with an empty one it is the
// first line alone.
std::string LeaderboardManager::EmptyRankingText(const std::string& periode) {
    std::string text = "Belum ada pemain di peringkat.";
    if (!periode.empty()) text += "\nPeriode: " + periode;
    return text;
}

}  // namespace Trelvani::Leaderboard
