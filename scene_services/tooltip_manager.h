#pragma once
// The speech-bubble tooltip: an element that explains itself carries a TooltipTrigger with its
// description; a pointer going down on it shows the bubble at the pointer, opening to the right
// on the left half of the screen and to the left on the right half. The tooltip's panel spans
// the screen and hides the bubble at the next touch anywhere but on an element that shows one,
// without taking that touch from what lies under it: a tap on the spin button both spins and
// explains it, and the next tap on any other button both hides the bubble and works.
#include <string>

#include "engine/core/component.h"
#include "engine/core/geometry.h"
#include "engine/core/weak.h"
#include "engine/gfx/input.h"

namespace engine {
class Node;
class Image;
class Text;
}  // namespace engine

namespace Trelvani {

class TooltipManager : public engine::Component {
    NARVO_COMPONENT(TooltipManager)
public:
    // The scene's one tooltip manager, or null.
    static TooltipManager* Instance;

    // Scene-set: the full-canvas panel, the bubble's container (anchored at the panel's top-left
    // corner), the bubble picture and the text.
    engine::Weak<engine::Node> _panel;
    engine::Weak<engine::Node> _container;
    engine::Weak<engine::Node> _bubbleImage;
    engine::Weak<engine::Text> _contentText;

    void Awake() override;
    void OnDestroy() override;
    // Hides the bubble when a pointer went down in this frame and did not show it.
    void Update(float dt) override;

    // Shows `content` in the bubble with its tip at `position` (canvas units); side -1 opens it to
    // the right, any other value to the left (mirrored picture); the bubble stands above the
    // point, or hangs below it where it would leave the top of the screen. Nothing without an
    // Instance.
    static void ShowTooltip(const std::string& content, engine::Vec2 position, int side);
    void HideTooltip();
    bool IsShown() const;

private:
    bool _shownByThisPress = false;
};

class TooltipTrigger : public engine::Component, public engine::PointerHandler {
    NARVO_COMPONENT(TooltipTrigger)
public:
    // Scene-set: the tooltip text.
    std::string _description;

    void Setup(const std::string& description) { _description = description; }

    // -1 (the bubble opens to the right) when the pointer's x is at most half the screen width
    // (the width halved in whole numbers, rounding down), else 1.
    static int SideFor(float pointerX, int screenWidth);
    // The width of the screen in pixels (the canvas width headless).
    static int ScreenWidth();

    void OnPointerDown(engine::PointerEvent& e) override;
};

}  // namespace Trelvani
