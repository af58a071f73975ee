#pragma once
// Other players: the bubble that opens when the player taps another player's name or picture
// in a list (name, avatar, report button), and the report panel with its fixed reasons.
#include <string>

#include "engine/core/component.h"
#include "engine/core/geometry.h"
#include "engine/core/weak.h"
#include "engine/gfx/input.h"

namespace engine {
class Node;
class Text;
class Image;
class Button;
}  // namespace engine

namespace Trelvani {

class GeneralPopupManager;
class MainConfig;
class UserCredentialSO;
class OtherProfileView;
class ReportPlayerView;

// The bubble's side for a tap at x on a screen `screenWidth` wide: 1 (bubble to the left of the
// tap) past the integer half, else -1 (bubble to the right).
int BubbleSide(float x, int screenWidth);

class OtherProfileManager : public engine::Component {
    NARVO_COMPONENT(OtherProfileManager)
public:
    static OtherProfileManager* Instance;

    // Scene-set.
    UserCredentialSO* _userCredentialSO = nullptr;
    engine::Weak<OtherProfileView> _otherProfileView;
    engine::Weak<ReportPlayerView> _reportPlayerView;

    // The scene's manager becomes the Instance when it wakes, and stops being it when it goes.
    void Awake() override;
    void Construct(GeneralPopupManager* generalPopupManager);
    // `position` in canvas units; side -1 or 1. A tap on one's own name does nothing.
    static void OpenOtherPlayerProfile(const std::string& username, engine::Vec2 position,
                                       int side);
    void OpenReportPanel(const std::string& selectedUsername);

    void OnDestroy() override;
};

class OtherProfileView : public engine::Component {
    NARVO_COMPONENT(OtherProfileView)
public:
    // Scene-set.
    engine::Weak<engine::Node> _panel;
    engine::Weak<engine::Node> _container;  // the bubble, placed at the tap
    engine::Weak<engine::Image> _bubbleImage;
    engine::Weak<engine::Text> _usernameText;
    engine::Weak<engine::Image> _avatarImage;
    engine::Weak<engine::Button> _reportBtn;

    void Construct(OtherProfileManager* otherProfileManager);
    void UpdateUI(const std::string& username, engine::Vec2 position, int side);
    void OpenPanel();
    void ClosePanel();
    // The report button: closes the bubble and opens the report panel for its player.
    void Report();

private:
    engine::Weak<OtherProfileManager> _otherProfileManager;
};

// On a name or picture of another player in a list: a press opens that player's bubble.
class OtherProfileTrigger : public engine::Component, public engine::PointerHandler {
    NARVO_COMPONENT(OtherProfileTrigger)
public:
    void Setup(const std::string& username) { _username = username; }
    const std::string& Username() const { return _username; }
    void OnPointerDown(engine::PointerEvent& event) override;

private:
    std::string _username;
};

class ReportPlayerView : public engine::Component {
    NARVO_COMPONENT(ReportPlayerView)
public:
    static constexpr const char* kReportSent = "The report has been sent.";

    // Scene-set.
    const MainConfig* _mainConfig = nullptr;
    UserCredentialSO* _userCredentialSO = nullptr;
    engine::Weak<engine::Node> _panel;

    void Construct(GeneralPopupManager* generalPopupManager);
    void OpenPanel();
    void ClosePanel();
    void SetupSelectedPlayer(const std::string& selectedUsername);
    const std::string& SelectedPlayer() const { return _selectedPlayerUsername; }
    void ChooseReportReason(const std::string& reason);

private:
    engine::Weak<GeneralPopupManager> _generalPopupManager;
    std::string _selectedPlayerUsername;
};

}  // namespace Trelvani
