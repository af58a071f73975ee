/*
 * Requests tournament, history, reward and leaderboard data over HTTP and hands the answers to the
 * view. Each request returns early without an HttpManager or a config, then posts with callbacks
 * that hold the manager weakly. A Handle method takes the answer and treats an empty one as a
 * connection error. The champs, choose and history requests open the loading screen, so each of
 * their outcomes has to close it; the claim and leaderboard requests run without it.
 */
#include "features/champs/champ_manager.h"

#include "engine/base/kv_store.h"
#include "engine/base/log.h"
#include "engine/gfx/button.h"
#include "features/champs/champ_view.h"
#include "http/http_manager.h"
#include "net/client_commands.h"
#include "net/network_emitter.h"
#include "scene_services/general_popup_manager.h"
#include "shell/audio_manager.h"
#include "shell/loading_manager.h"
#include "shell/main_config.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

namespace {
constexpr const char* kConnectionError = "Connection Error";
}

void ChampManager::Construct(const Networking::NetworkEmitter* networkEmitter,
                             LoadingManager* loadingManager,
                             GeneralPopupManager* generalPopupManager) {
    _networkEmitter = networkEmitter;
    _loadingManager = loadingManager;
    _generalPopupManager = generalPopupManager;
    if (auto* view = _champView.get()) view->Construct(this);
    // Construct can be called again: the references above are replaced each time, but the listener
    // is added only once, since a second one would make a single click run OpenChamps twice.
    if (!_constructed) {
        if (auto* icon = _champIconBtn.get()) {
            // The button keeps the lambda, so it holds a weak reference and looks the manager up
            // at click time instead of capturing a raw this.
            engine::Weak<ChampManager> self(this);
            icon->AddListener([self] {
                if (auto* manager = self.get()) manager->OpenChamps();
            });
        }
        _constructed = true;
    }
}

void ChampManager::OpenChamps() {
    if (auto* view = _champView.get()) view->OpenPanel();
    FetchChamps();
    FetchHistory();
    FetchEventHadiah();
}

engine::KeyValueStore& ChampManager::Store() {
    // The stored history id is both read and written through this choice, so the two always use
    // the same store unless _store changes between request and answer.
    return _store != nullptr ? *_store : engine::KeyValueStore::Default();
}

void ChampManager::OpenLoading() {
    if (auto* loading = _loadingManager.get()) loading->OpenLoading();
}

void ChampManager::CloseLoading() {
    if (auto* loading = _loadingManager.get()) loading->CloseLoading();
}

void ChampManager::LogError(const std::string& error) { engine::log::Info(error); }

void ChampManager::SendFetchGameData() {
    // Without an emitter the command is silently dropped, so callers need no check of their own.
    if (_networkEmitter) _networkEmitter->SendClientCommand(Networking::FetchGameDataCC{});
}

namespace {
CredentialHeader Credentials(const UserCredentialSO* credential) {
    CredentialHeader header;
    // Without a credential the request still goes out, with the header's default fields.
    if (credential) {
        header.username = credential->username;
        header.token = credential->token;
    }
    return header;
}
}  // namespace

void ChampManager::FetchChamps() {
    HttpManager* http = HttpManager::Instance;
    // This check comes before OpenLoading, because no callback would follow to close the screen
    // again.
    if (!http || !_mainConfig) return;
    OpenLoading();
    engine::Weak<ChampManager> self(this);
    http->SendPostHttp<ChampsResult>(
        _mainConfig->BaseUrl() + "/champs", FetchChampsBody{},
        [self](const std::optional<ChampsResult>& answer) {
            if (auto* manager = self.get()) manager->HandleChampsAnswer(answer);
        },
        [self](const std::string& error) {
            // The error path closes the loading screen itself; the answer path leaves that to
            // HandleChampsAnswer.
            if (auto* manager = self.get()) {
                manager->LogError(error);
                manager->CloseLoading();
            }
        },
        Credentials(_userCredential));
}

void ChampManager::HandleChampsAnswer(const std::optional<ChampsResult>& answer) {
    if (!answer) {
        LogError(kConnectionError);
        CloseLoading();
        return;
    }
    engine::log::Info("champs turnamen id : " + std::to_string(answer->id));
    if (auto* view = _champView.get()) view->UpdateChampsUI(*answer);
    CloseLoading();
}

void ChampManager::ChooseHero(std::int32_t heroId) {
    HttpManager* http = HttpManager::Instance;
    if (!http || !_mainConfig) return;
    OpenLoading();
    engine::Weak<ChampManager> self(this);
    // The hero id is sent as given, with no check here; HandleChooseAnswer deals with a refusal by
    // the server.
    http->SendPostHttp<ChooseHeroResponse>(
        _mainConfig->BaseUrl() + "/champs/choose", ChooseHeroBody{heroId},
        [self](const std::optional<ChooseHeroResponse>& answer) {
            if (auto* manager = self.get()) manager->HandleChooseAnswer(answer);
        },
        [self](const std::string& error) {
            if (auto* manager = self.get()) {
                manager->LogError(error);
                manager->CloseLoading();
            }
        },
        Credentials(_userCredential));
}

void ChampManager::HandleChooseAnswer(const std::optional<ChooseHeroResponse>& answer) {
    if (!answer) {
        LogError(kConnectionError);
        CloseLoading();
        return;
    }
    // Closed before the result is looked at, because on success FetchChamps opens the loading
    // screen again for its own request, and a later close would take that one away.
    CloseLoading();
    if (answer->success) {
        FetchChamps();
        AudioManager::PlayClip(_successChooseHeroSfx, 1);
        // The bet is placed: said in words too, the sound alone is easy to miss.
        if (auto* popup = _generalPopupManager.get()) popup->Show(kBetPlacedMessage);
    } else if (answer->message.find("tidak cukup") != std::string::npos ||
               answer->message.find("tidak mencukup") != std::string::npos) {
        // The server's refusal is recognised by its Indonesian wording, "not enough", and replaced
        // with a fixed message. The match is case-sensitive and by substring, so the second
        // pattern also covers "tidak mencukupi". Any other refusal is shown in the server's own
        // words.
        if (auto* popup = _generalPopupManager.get()) popup->Show(kCoinShortMessage);
    } else {
        if (auto* popup = _generalPopupManager.get()) popup->Show(answer->message);
    }
    // Sent after a refusal as well as after a success; only an empty answer returns before this
    // point.
    SendFetchGameData();
}

void ChampManager::FetchHistory() {
    HttpManager* http = HttpManager::Instance;
    if (!http || !_mainConfig) return;
    OpenLoading();
    // Read once and captured by the callback, so the answer is compared with the same id that was
    // sent to the server. It is 0 when nothing has been stored yet.
    const std::int32_t previousId = Store().GetInt(kLatestCheckedKey, 0);
    engine::Weak<ChampManager> self(this);
    http->SendPostHttp<CheckHistoryResponse>(
        _mainConfig->BaseUrl() + "/champs/check-history", CheckHistoryBody{previousId},
        [self, previousId](const std::optional<CheckHistoryResponse>& answer) {
            if (auto* manager = self.get()) manager->HandleHistoryAnswer(answer, previousId);
        },
        [self](const std::string& error) {
            if (auto* manager = self.get()) {
                manager->LogError(error);
                manager->CloseLoading();
            }
        },
        Credentials(_userCredential));
}

void ChampManager::HandleHistoryAnswer(const std::optional<CheckHistoryResponse>& answer,
                                       std::int32_t previousId) {
    if (!answer) {
        LogError(kConnectionError);
        CloseLoading();
        return;
    }
    engine::log::Info("checked history turnamen id : " + std::to_string(answer->checkedId));
    // Only a newer tournament gets through: with 7 stored, an answer of 9 is saved and shown,
    // while 7, 5 or 0 just closes the loading screen. On a first run, with 0 stored, any positive
    // id passes.
    if (answer->checkedId > 0 && previousId < answer->checkedId) {
        engine::KeyValueStore& store = Store();
        // Stored before the view is updated, so the next FetchHistory sends this id and the same
        // result is not shown again.
        store.SetInt(kLatestCheckedKey, answer->checkedId);
        store.Save();
        if (auto* view = _champView.get()) view->UpdateHistoryView(*answer);
    }
    CloseLoading();
}

// The action is copied into the callback so that it lives until the answer comes. It does not run
// when the request fails or is never sent.
void ChampManager::ClaimReward(std::int32_t rewardId, std::function<void()> action) {
    HttpManager* http = HttpManager::Instance;
    if (!http || !_mainConfig) return;
    engine::Weak<ChampManager> self(this);
    http->SendPostHttp<ClaimRewardResponse>(
        _mainConfig->BaseUrl() + "/champs/claim-reward", ClaimRewardBody{rewardId},
        [self, action](const std::optional<ClaimRewardResponse>& answer) {
            if (auto* manager = self.get()) manager->HandleClaimAnswer(answer, action);
        },
        [self](const std::string& error) {
            if (auto* manager = self.get()) manager->LogError(error);
        },
        Credentials(_userCredential));
}

void ChampManager::HandleClaimAnswer(const std::optional<ClaimRewardResponse>& answer,
                                     const std::function<void()>& action) {
    if (!answer) {
        LogError(kConnectionError);
        return;
    }
    if (answer->success) SendFetchGameData();
    // Runs after a refusal as well as after a success, so an action must not take the reward as
    // granted. An empty function is allowed and skipped.
    if (action) action();
}

void ChampManager::FetchEventHadiah() {
    HttpManager* http = HttpManager::Instance;
    if (!http || !_mainConfig) return;
    engine::Weak<ChampManager> self(this);
    // Unlike the other requests, this one posts a null body and passes no credentials.
    http->SendPostHttp<LeaderboardData>(
        _mainConfig->BaseUrl() + "/public/leaderboard", nullptr,
        [self](const std::optional<LeaderboardData>& answer) {
            if (auto* manager = self.get()) manager->HandleHadiahAnswer(answer);
        },
        [self](const std::string& error) {
            if (auto* manager = self.get()) manager->LogError(error);
        });
}

// An empty answer leaves the view as it was, and there is no loading screen to close on either
// path.
void ChampManager::HandleHadiahAnswer(const std::optional<LeaderboardData>& answer) {
    if (!answer) {
        LogError(kConnectionError);
        return;
    }
    if (auto* view = _champView.get()) view->UpdateHadiahUI(*answer);
}

}  // namespace Trelvani
