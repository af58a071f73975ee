#include "services/social/unopened_url_notice.h"

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/gfx/widgets.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani {

namespace {

constexpr const char* kNoticeName = "UnopenedUrlNotice";

}  // namespace

void ShowUnopenedUrlNotice(const std::string& url) {
    using namespace layout;
    engine::Node* root = &engine::SceneManager::ActiveSceneRoot();
    for (auto& child : root->Children()) {
        if (child->Name() == kNoticeName) child->Destroy();
    }
    engine::Node* node = AddOverlay(root, Overlay::Popup, kNoticeName);
    Dim(node);
    engine::Node* window = AddWindow(node, 60, 440, 600, 400);
    AddText(Place(window, "TitleText", 30, 24, 540, 56), kUnopenedUrlTitle, 34,
            engine::TextAnchor::MiddleCenter, palette::kGold, true);
    AddText(Place(window, "HintText", 30, 90, 540, 44), kUnopenedUrlHint, 26,
            engine::TextAnchor::MiddleCenter, palette::kCream);
    AddText(Place(window, "UrlText", 30, 140, 540, 110), url, 26, engine::TextAnchor::MiddleCenter,
            palette::kCream, true);
    AddClickButton(window, "CloseNotice", 180, 280, 240, 90, "game/button_gold", "TUTUP", 34,
                   [weak = engine::Weak<engine::Node>(node)] {
                       if (auto* n = weak.get()) n->Destroy();
                   });
}

void InstallUnopenedUrlNotice() {
    engine::platform::SetUnopenedUrlHandler([](const std::string& url) {
        engine::log::Info("Address shown for the player to open: " + url);
        ShowUnopenedUrlNotice(url);
    });
}

}  // namespace Trelvani
