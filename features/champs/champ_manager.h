#pragma once
// The champs tournament's operations: the tournament and its result over REST, choosing a hero,
// claiming a reward, and the event prize with its leaderboard. The champs icon opens the panel
// and asks for all three.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "engine/gfx/audio.h"
#include "features/champs/champs_records.h"

namespace engine {
class Button;
class KeyValueStore;
}  // namespace engine

namespace Trelvani {

namespace Networking {
class NetworkEmitter;
}
class ChampView;
class GeneralPopupManager;
class LoadingManager;
class MainConfig;
class UserCredentialSO;

class ChampManager : public engine::Component {
    NARVO_COMPONENT(ChampManager)
public:
    static constexpr const char* kLatestCheckedKey = "latestCheckedTurnamenId";
    static constexpr const char* kCoinShortMessage =
        "coin kamu tidak cukup. Yuk spin dlu untuk kumpulin coin.";
    // A bet the back end took.
    static constexpr const char* kBetPlacedMessage = "Taruhan berhasil! Semoga jagoanmu menang.";

    // Scene-set.
    const MainConfig* _mainConfig = nullptr;
    const UserCredentialSO* _userCredential = nullptr;
    engine::AudioClip _successChooseHeroSfx;
    engine::Weak<ChampView> _champView;
    engine::Weak<engine::Button> _champIconBtn;
    // The key-value store; the process-wide one when left unset.
    engine::KeyValueStore* _store = nullptr;

    void Construct(const Networking::NetworkEmitter* networkEmitter, LoadingManager* loadingManager,
                   GeneralPopupManager* generalPopupManager);

    // The champs icon: the panel and its three requests.
    void OpenChamps();

    void FetchChamps();
    void ChooseHero(std::int32_t heroId);
    void FetchHistory();
    void ClaimReward(std::int32_t rewardId, std::function<void()> action);
    void FetchEventHadiah();

    // The answers (absent: the request failed) and the request errors.
    void HandleChampsAnswer(const std::optional<ChampsResult>& answer);
    void HandleChooseAnswer(const std::optional<ChooseHeroResponse>& answer);
    void HandleHistoryAnswer(const std::optional<CheckHistoryResponse>& answer,
                             std::int32_t previousId);
    void HandleClaimAnswer(const std::optional<ClaimRewardResponse>& answer,
                           const std::function<void()>& action);
    void HandleHadiahAnswer(const std::optional<LeaderboardData>& answer);

private:
    engine::KeyValueStore& Store();
    void OpenLoading();
    void CloseLoading();
    void LogError(const std::string& error);
    void SendFetchGameData();

    const Networking::NetworkEmitter* _networkEmitter = nullptr;
    engine::Weak<LoadingManager> _loadingManager;
    engine::Weak<GeneralPopupManager> _generalPopupManager;
    bool _constructed = false;
};

}  // namespace Trelvani
