#pragma once
// Magic cash: the icon opens the panel and asks for the prize pool's state
// ("fetch-magic-cash"); the hammer button offers the pots while the player holds a hammer; a
// pot sends "open-magic-pot" (the back end takes the hammer and picks the prize); the Hadiahku
// button lists the player's prizes ("fetch-hadiahku"). The frames of the three answers land
// here. A prize's claim code is shown to the player and never written to the log.
#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "net/network_emitter.h"

namespace engine {
class Button;
}

namespace NetworkMessage {
struct Hadiahku;
}

namespace Trelvani {

class GeneralPopupManager;
class MagicCashRewardView;
class MagicCashView;
class UserModel;

class MagicCashManager : public engine::Component {
    NARVO_COMPONENT(MagicCashManager)
public:
    static constexpr const char* kNoHammer = "Diperlukan 1 Palu untuk membuka Magic Pot";

    // Scene-set.
    engine::Weak<MagicCashView> _magicCashView;
    engine::Weak<MagicCashRewardView> _magicCashRewardView;
    engine::Weak<engine::Button> _magicCashIconBtn;
    engine::Weak<engine::Button> _hammerBtn;
    engine::Weak<engine::Button> _hadiahkuBtn;
    std::int32_t _latestWinnerIndex = 0;
    std::int32_t _latestNotifIndex = 0;

    void Construct(const Networking::NetworkEmitter& networkEmitter, UserModel* userModel,
                   GeneralPopupManager* generalPopupManager);

    void FetchMagicCash();
    void FetchHadiahku();
    void OpenMagicPot();

    void SetCurrentMagicCashAmount(std::int32_t amount);
    void ClearNotifs();
    void ClearWinners();
    void SetupLatestWinner(const std::string& winnerUsername, const std::string& detail);
    void AddNewWinner(const std::string& winnerUsername, const std::string& detail);
    void AddNewNotif(const std::string& iconName, const std::string& detail,
                     const std::string& otherUsername);
    void OpenMagicCashResult(const std::string& itemName, std::int32_t amount,
                             const std::string& secretCode, const std::string& detail);
    void ClearHadiahku();
    void AddHadiahku(const NetworkMessage::Hadiahku& hadiahku);

    // The hammer button's click.
    void ClickHammer();

private:
    Networking::NetworkEmitter _networkEmitter;
    UserModel* _userModel = nullptr;
    GeneralPopupManager* _generalPopupManager = nullptr;
};

}  // namespace Trelvani
