#include "services/social/link_buttons.h"

#include "engine/base/platform.h"
#include "engine/core/node.h"
#include "engine/core/weak.h"
#include "engine/gfx/button.h"
#include "shell/main_config.h"

namespace Trelvani {

namespace {

// `address` is read at click time, so a field the scene sets after creation is used.
template <class T, class F>
void ListenOnOwnButton(T* self, F address) {
    auto* button = self->node()->template GetComponent<engine::Button>();
    if (button == nullptr) return;
    // The listener holds the component weakly, so a click that comes after the component is gone
    // opens nothing.
    engine::Weak<T> weak(self);
    button->AddListener([weak, address] {
        if (T* btn = weak.get()) engine::platform::OpenURL(address(*btn));
    });
}

}  // namespace

void InstagramBtn::Awake() {
    ListenOnOwnButton(this, [](const InstagramBtn& b) {
        // Without a configuration the address is an empty text.
        return b._mainConfig ? b._mainConfig->InstagramUrl() : std::string();
    });
}

void WABtn::Awake() {
    ListenOnOwnButton(this, [](const WABtn& b) {
        return b._mainConfig ? b._mainConfig->WhatsAppUrl() : std::string();
    });
}

void OpenUrlBtn::Awake() {
    ListenOnOwnButton(this, [](const OpenUrlBtn& b) { return b._url; });
}

}  // namespace Trelvani
