#pragma once
// The tip of the day: when the game scene starts, and only while this run has not shown a tip
// yet, the manager asks the back end for the tip's picture, loads it into the tips panel and
// opens the panel once the picture is there. An empty address means no tip today; a request or
// picture error is logged and shows nothing, so the next entry into the game scene asks again.
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "http/json_record.h"

namespace engine {
class Image;
class Node;
}  // namespace engine

namespace Trelvani {

class MainConfig;
class SessionStore;

struct FetchTipsResponse {
    std::string imageUrl;
};
NARVO_JSON_RECORD(FetchTipsResponse, imageUrl)

class TipsManager : public engine::Component {
    NARVO_COMPONENT(TipsManager)
public:
    static constexpr float kFadeSeconds = 0.5f;

    // Scene-set.
    const MainConfig* _mainConfig = nullptr;
    engine::Weak<engine::Image> _tipsImage;
    engine::Weak<engine::Node> _tipsPanel;
    // The run's flags; the start-up component's when left unset.
    SessionStore* _sessionStore = nullptr;

    void Start() override;

    void FetchTips();
    void OpenTipsPanel();

    // The answer of the tips request (absent: the request failed) and a request error.
    void HandleTipsAnswer(const std::optional<FetchTipsResponse>& answer);
    void HandleTipsError(const std::string& error);
};

}  // namespace Trelvani
