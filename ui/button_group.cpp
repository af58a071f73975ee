#include "ui/button_group.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"

namespace Trelvani {
namespace {

// Expired buttons arrive here as null and are skipped, as are buttons without an image.
void SetPicture(engine::Button* button, const std::string& sprite) {
    if (!button) return;
    if (auto* image = button->GetComponent<engine::Image>()) image->sprite = sprite;
}

}  // namespace

void ButtonGroup::Start() {
    engine::Weak<ButtonGroup> self(this);
    for (auto& weakButton : _buttons) {
        engine::Button* button = weakButton.get();
        if (!button) continue;
        engine::Weak<engine::Button> target(button);
        button->AddListener([self, target] {
            if (auto* group = self.get()) group->Clicked(target.get());
        });
    }
}

void ButtonGroup::Clicked(engine::Button* selectedBtn) {
    // Must come first: run afterwards, it would wipe the active picture again.
    for (auto& button : _buttons) SetPicture(button.get(), _inactiveSpr);
    SetPicture(selectedBtn, _activeSpr);
}

}  // namespace Trelvani
