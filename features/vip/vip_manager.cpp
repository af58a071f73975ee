/*
 * Keeps the membership widgets in step with the last state received. Construct binds the clicks
 * and starts a routine that requests the status; RefreshVIPMemberData then takes the received
 * state, switches the widgets and records it here and in the player's model.
 */
#include "features/vip/vip_manager.h"

#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/text.h"
#include "net/client_commands.h"
#include "player/user_model.h"
#include "scene_services/purchase_request.h"

namespace Trelvani {

// Meant to run once per manager: listeners add up, so a second run would make one click send two
// purchase requests.
void VIPManager::Construct(const Networking::NetworkEmitter& networkEmitter, UserModel* userModel) {
    _networkEmitter = networkEmitter;
    _userModel = userModel;
    if (auto* button = _vipPopupIcon.get())
        button->AddListener([this] {
            if (auto* popup = _vipPopup.get()) popup->SetActive(true);
        });
    if (auto* button = _vipPurchaseBtn.get())
        button->AddListener([this] { PurchaseRequest::Request(vipShopItemid); });
    if (auto* button = _vipStatusIcon.get())
        button->AddListener([this] {
            if (auto* panel = _vipStatusPanel.get()) panel->SetActive(true);
        });
    // The request waits in a routine until the connection is authenticated, as Construct may run
    // earlier than that.
    StartRoutine(Networking::WaitConnectionAuthedIenum(_networkEmitter,
                                                       [this] { FetchUserMembershipStatus(); }));
}

void VIPManager::FetchUserMembershipStatus() {
    _networkEmitter.SendClientCommand(Networking::FetchUserVIPMembershipCC{});
}

void VIPManager::RefreshVIPMemberData(bool isActive,
                                      const std::optional<std::string>& expiredDate) {
    auto* status = _vipStatusIcon.get();
    auto* popupIcon = _vipPopupIcon.get();
    auto* expired = _vipExpiredText.get();
    // All three are hidden first, so each branch below only has to switch on what its state needs.
    if (status) status->node()->SetActive(false);
    if (popupIcon) popupIcon->node()->SetActive(false);
    if (expired) expired->node()->SetActive(false);
    if (isActive) {
        if (status) status->node()->SetActive(true);
        // A membership bought from the open offer replaces the offer with its status.
        auto* offer = _vipPopup.get();
        // The status panel opens by itself only in place of an open offer; a status message
        // received with the offer closed changes just the deck.
        if (offer && offer->ActiveSelf()) {
            offer->SetActive(false);
            if (auto* panel = _vipStatusPanel.get()) panel->SetActive(true);
        }
        if (expired) {
            expired->node()->SetActive(true);
            // An active membership without a date shows an empty text.
            expired->text = expiredDate.value_or(std::string());
        }
    } else if (popupIcon) {
        popupIcon->node()->SetActive(true);
    }
    _isVIPActive = isActive;
    if (_userModel) _userModel->SetVIPActive(isActive);
}

}  // namespace Trelvani
