/*
 * A press on an OtherProfileTrigger goes through the static OpenOtherPlayerProfile to the current
 * manager, which has its view fill, place and show a bubble for that player. The bubble's Report
 * hands the name back to the manager, which stores it in the report view and opens that panel; a
 * chosen reason is then posted with the player's credentials and the answer ends in the general
 * popup. The manager's view fields must be set before Construct, which links both views.
 */
#include "scene_services/other_profile.h"

#include <cstdio>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/widgets.h"
#include "http/http_manager.h"
#include "scene_services/general_popup_manager.h"
#include "scene_services/public_avatar.h"
#include "shell/main_config.h"
#include "shell/user_credential_so.h"
#include "ui/layout_kit.h"

namespace Trelvani {

// The report's body: the two keys in this order.
struct ReportPlayerBody {
    // ChooseReportReason fills this by position, and both members are strings, so swapping them
    // would still compile and send the name as the reason.
    std::string targetUsername;
    std::string reason;
};
NARVO_JSON_RECORD(ReportPlayerBody, targetUsername, reason)

struct ReportPlayerResponse {
    // With success false and an empty message the player is still told kReportSent; only a refusal
    // with text is shown as such.
    bool success = false;
    std::string message;
};
NARVO_JSON_RECORD(ReportPlayerResponse, success, message)

int BubbleSide(float x, int screenWidth) { return layout::SideOfTouch(x, screenWidth); }

OtherProfileManager* OtherProfileManager::Instance = nullptr;

void OtherProfileManager::Awake() { Instance = this; }

void OtherProfileManager::Construct(GeneralPopupManager* generalPopupManager) {
    if (auto* view = _otherProfileView.get()) view->Construct(this);
    if (auto* report = _reportPlayerView.get()) report->Construct(generalPopupManager);
}

void OtherProfileManager::OnDestroy() {
    // If another manager has already woken and taken the Instance, the one going away must leave
    // it in place.
    if (Instance == this) Instance = nullptr;
}

void OtherProfileManager::OpenOtherPlayerProfile(const std::string& username, engine::Vec2 position,
                                                 int side) {
    OtherProfileManager* manager = Instance;
    if (!manager) return;
    const std::string self =
        manager->_userCredentialSO ? manager->_userCredentialSO->username : std::string();
    if (username == self) return;
    if (auto* view = manager->_otherProfileView.get()) {
        view->UpdateUI(username, position, side);
        view->OpenPanel();
    }
}

void OtherProfileManager::OpenReportPanel(const std::string& selectedUsername) {
    if (auto* report = _reportPlayerView.get()) {
        report->SetupSelectedPlayer(selectedUsername);
        report->OpenPanel();
    }
}

void OtherProfileView::Construct(OtherProfileManager* otherProfileManager) {
    _otherProfileManager = otherProfileManager;
}

void OtherProfileView::UpdateUI(const std::string& username, engine::Vec2 position, int side) {
    if (auto* container = _container.get()) {
        // The pivot is the bubble's point on the tap: at the 340 width the scene builds, side -1
        // puts 34 units left of the tap and 306 right of it, side 1 the reverse. Pivot y 0 keeps
        // the bubble above the tap.
        container->pivot = side == -1 ? engine::Vec2{0.1f, 0.0f} : engine::Vec2{0.9f, 0.0f};
        // Anchored at the centre of its full-canvas parent, so the parent's local point of the
        // tap is where the pivot goes.
        if (auto* parent = container->Parent()) {
            container->anchoredPosition = parent->CanvasToLocal(position);
        }
    }
    if (auto* bubble = _bubbleImage.get()) {
        // Only the background node is mirrored; the name and avatar are its siblings and stay
        // readable.
        if (auto* n = bubble->node()) n->localScale.x = side == -1 ? 1.0f : -1.0f;
    }
    if (auto* text = _usernameText.get()) text->text = username;
    PublicAvatar::Load(username, _avatarImage.get());
}

void OtherProfileView::OpenPanel() {
    if (auto* panel = _panel.get()) panel->SetActive(true);
}

void OtherProfileView::ClosePanel() {
    if (auto* panel = _panel.get()) panel->SetActive(false);
}

void OtherProfileView::Report() {
    ClosePanel();
    // The text widget is the view's only record of the player, so whatever it displays is the name
    // that gets reported.
    const std::string name = _usernameText ? ToLowerAscii(_usernameText->text) : std::string();
    if (auto* manager = _otherProfileManager.get()) manager->OpenReportPanel(name);
}

void OtherProfileTrigger::OnPointerDown(engine::PointerEvent& event) {
    engine::log::Info("OtherProfileTrigger clicked");
    if (_username.empty()) return;
    const engine::Vec2 point{event.canvasPosition.x, event.canvasPosition.y};
    // The tap is in canvas units, so the width it is compared with must be the canvas's and not
    // the device's.
    const int screenWidth = engine::kCanvasWidth;
    char line[96];
    std::snprintf(line, sizeof line, "posX: %g , screenW: %d", static_cast<double>(point.x),
                  screenWidth);
    engine::log::Info(line);
    OtherProfileManager::OpenOtherPlayerProfile(ToLowerAscii(_username), point,
                                                BubbleSide(point.x, screenWidth));
}

void ReportPlayerView::Construct(GeneralPopupManager* generalPopupManager) {
    _generalPopupManager = generalPopupManager;
}

void ReportPlayerView::OpenPanel() {
    if (auto* panel = _panel.get()) panel->SetActive(true);
}

void ReportPlayerView::ClosePanel() {
    if (auto* panel = _panel.get()) panel->SetActive(false);
}

void ReportPlayerView::SetupSelectedPlayer(const std::string& selectedUsername) {
    _selectedPlayerUsername = selectedUsername;
}

void ReportPlayerView::ChooseReportReason(const std::string& reason) {
    // Closed first, so the panel goes away even when the request cannot be sent.
    ClosePanel();
    HttpManager* http = HttpManager::Instance;
    if (!http || !_mainConfig) return;
    CredentialHeader credentials;
    if (_userCredentialSO) {
        credentials.username = _userCredentialSO->username;
        credentials.token = _userCredentialSO->token;
    }
    // The callback holds the popup weakly and does not capture this view, so it can still run
    // after the view is gone.
    http->SendPostHttp<ReportPlayerResponse>(
        _mainConfig->BaseUrl() + "/report", ReportPlayerBody{_selectedPlayerUsername, reason},
        [popup = _generalPopupManager](const std::optional<ReportPlayerResponse>& answer) {
            // A refusal the back end explains ("pemain tidak ditemukan": nothing was stored) is
            // shown as it says; a report it took, or an answer without a body, is sent.
            auto* p = popup.get();
            if (!p) return;
            if (answer && !answer->success && !answer->message.empty())
                p->Show(answer->message);
            else
                p->Show(kReportSent);
        },
        {}, credentials);
}

}  // namespace Trelvani
