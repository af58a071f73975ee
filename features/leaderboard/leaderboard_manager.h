#pragma once
// The event leaderboard: the leaderboard icon opens the panel, which asks again on every opening
// for the event with its full ranking (tier headings in front of ranks 1, 6, 21 and 71) and for
// the player's winner status; a claim code opens the winner panel, whose button leads to the
// official account.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "http/json_record.h"
#include "scene_services/leaderboard_data.h"

namespace engine {
class Button;
class Image;
class Node;
class Text;
}  // namespace engine

namespace Trelvani {
class MainConfig;
class StarView;
class UserCredentialSO;
}  // namespace Trelvani

namespace Trelvani::Leaderboard {

struct CheckWinnerResponse {
    std::string username;
    std::optional<std::string> code;
    std::string detail;
};
NARVO_JSON_RECORD(CheckWinnerResponse, username, code, detail)

// The heading in front of the row of `rank`: its text and whether its icon shows; nullopt for a
// rank without a heading.
struct TierHeading {
    const char* text;
    bool icon;
};
std::optional<TierHeading> HeadingBefore(int rank);

// The event leaderboard's answer, the record the champs panel reads too.
using Trelvani::LeaderboardData;
using Trelvani::LeaderboardItem;

class LeaderboardItemView : public engine::Component {
    NARVO_COMPONENT(Leaderboard::LeaderboardItemView)
public:
    engine::Weak<engine::Text> _rankText;
    engine::Weak<engine::Text> _usernameText;
    engine::Weak<engine::Text> _scoreText;
    engine::Weak<engine::Image> _avatarImage;

    void UpdateUI(const std::string& username, const std::string& score, int number);
    void Clear();
};

class LeaderboardHeaderItemView : public engine::Component {
    NARVO_COMPONENT(LeaderboardHeaderItemView)
public:
    engine::Weak<engine::Node> _icon;
    engine::Weak<engine::Text> _detailText;

    void UpdateUI(const std::string& detailStr, bool activateIcon);
    void Clear();
};

using NodeTemplate = std::function<engine::Node*(engine::Node* parent, const std::string& name)>;

class LeaderboardManager : public engine::Component {
    NARVO_COMPONENT(LeaderboardManager)
public:
    // Scene-set.
    const MainConfig* _mainConfig = nullptr;
    const UserCredentialSO* _userCredential = nullptr;
    engine::Weak<engine::Text> _eventNameText;
    engine::Weak<engine::Text> _hadiahText;
    engine::Weak<StarView> _starView;
    engine::Weak<engine::Button> _leaderboardIconBtn;
    engine::Weak<engine::Button> _closeBtn;
    engine::Weak<engine::Node> _leaderboardPanel;
    engine::Weak<engine::Node> _leaderboardParent;
    // Shown over the empty list when the ranking has nobody yet (outside the container, which
    // holds rows and headings only), with the event's period.
    engine::Weak<engine::Text> _emptyText;
    NodeTemplate _leaderboardItemView;        // a ranked row; its node carries the row view
    NodeTemplate _leaderboardHeaderItemView;  // a tier heading; its node carries the heading
    engine::Weak<engine::Node> _winnerPanel;
    engine::Weak<engine::Text> _winnerText;

    void Construct();
    void ShowPanel();
    void HidePanel();
    void FetchEventHadiah();
    void CheckWinner();
    void ClearLeaderboard();
    void UpdateUI(const LeaderboardData& data);
    // The empty ranking's line: nobody ranked yet, and the period when the event names one.
    static std::string EmptyRankingText(const std::string& periode);

    // The answers (absent: the request failed).
    void HandleEventAnswer(const std::optional<LeaderboardData>& answer);
    void HandleWinnerAnswer(const std::optional<CheckWinnerResponse>& answer);

private:
    bool _constructed = false;
};

}  // namespace Trelvani::Leaderboard
