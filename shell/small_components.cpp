#include "shell/small_components.h"

#include "engine/base/platform.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/gfx/widgets.h"

namespace Trelvani {

void LoadSceneButton::Awake() {
    if (auto* button = node()->GetComponent<engine::Button>()) {
        // The name is read at the press, so a value set after Awake still counts.
        button->AddListener([this] { engine::LoadScene(_sceneName); });
    }
}

void QuitGameButton::Awake() {
    if (auto* button = node()->GetComponent<engine::Button>()) {
        button->AddListener([] { engine::platform::Quit(); });
    }
}

void OpenUrlButton::Awake() {
    if (auto* button = node()->GetComponent<engine::Button>()) {
        button->AddListener([this] { OpenUrl(); });
    }
}

void OpenUrlButton::OpenUrl() { engine::platform::OpenURL(_url); }

void ApplicationVersionText::Start() {
    if (auto* text = node()->GetComponent<engine::Text>()) {
        text->text = "v" + engine::platform::VersionName();
    }
}

}  // namespace Trelvani
