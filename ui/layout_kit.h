#pragma once
// Building blocks for node trees in canvas units (720 x 1280, origin top-left, y down): a child
// placed at a top-left corner with a size, a child filling its parent, the image and text
// components on a node, and buttons, input fields and toggles in the game's look.
//
// Buttons and the naming rule. A button bound to a view operation ClickX is named XButton, one
// bound to another operation Op is named OpButton. AddClickButton takes the operation's name and
// builds the name itself, so a layout writes one line per button and cannot get it wrong:
//
//     AddClickButton(node, "Login", 100, 392, 400, 96, "shell/button_primary", "MASUK", 36,
//                    [view] { view->ClickLogin(); }, palette::kInk);       // LoginButton
//     AddClickButton(window, "ClaimAndClose", 80, 300, 400, 90, "game/button_gold", "KLAIM", 34,
//                    [view] { view->ClaimAndClose(); });                   // ClaimAndCloseButton
//
// A button built elsewhere (by a row builder, say) is bound afterwards with BindClick, which
// finds it by the same rule. Colours come from ui/palette.h.
#include <functional>
#include <string>

#include "engine/gfx/color.h"
#include "engine/gfx/text_render.h"

namespace engine {
class Node;
class Image;
class Text;
class Button;
class InputField;
class Toggle;
}  // namespace engine

namespace Trelvani::layout {

// The side a bubble or tooltip opens to from a touch at x across a screen `width` wide: -1 (to
// the right of the touch) when x is at most half the width (the half rounded down), else 1.
inline int SideOfTouch(float x, int width) { return x > static_cast<float>(width / 2) ? 1 : -1; }

// A child at (x, y) with size (w, h), measured from the parent's top-left corner. Place and Fill
// add the child last, but below the overlays when the parent holds some (see ui/panel_kit.h).
engine::Node* Place(engine::Node* parent, const std::string& name, float x, float y, float w,
                    float h);
// A child that fills its parent.
engine::Node* Fill(engine::Node* parent, const std::string& name);

engine::Image* AddImage(engine::Node* node, const std::string& sprite, bool sliced = false);
// A picture that lets clicks through to what lies under it (a decoration, not a target).
engine::Image* AddDecoration(engine::Node* node, const std::string& sprite);
engine::Text* AddText(engine::Node* node, const std::string& text, int fontSize,
                      engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter,
                      engine::Color color = engine::Color::White(), bool bold = false);

// Whether a button plays the common click sound (ButtonClick) or no sound of the kit's (its own
// handler plays the sound it has, as the spin button does).
enum class ButtonSound { Click, None };
// Makes `node` a button on `sprite` (sliced) with a caption in `labelColor` in a child Text
// named "Label" (no Label for an empty caption).
engine::Button* AddButton(engine::Node* node, const std::string& sprite, const std::string& label,
                          int fontSize = 32, engine::Color labelColor = engine::Color::White(),
                          ButtonSound sound = ButtonSound::Click);
// An input field on the field sprite, with a child "Text" and a child "Placeholder".
engine::InputField* AddInputField(engine::Node* node, const std::string& placeholder,
                                  bool password);
// A check box: the box sprite on the node, a child "Checkmark" shown while on.
engine::Toggle* AddToggle(engine::Node* node);

// The name of the button bound to operation `op`: "Login" -> "LoginButton".
std::string ButtonName(const std::string& op);
// A button named ButtonName(op) at (x, y, w, h) in `parent` (see AddButton); a click calls
// `onClick`.
engine::Button* AddClickButton(engine::Node* parent, const std::string& op, float x, float y,
                               float w, float h, const std::string& sprite,
                               const std::string& label, int fontSize,
                               std::function<void()> onClick,
                               engine::Color labelColor = engine::Color::White());
// Adds `onClick` to the button on the node named ButtonName(op) in the subtree of `parent`
// (depth-first, `parent` itself excluded). Null, with a warning, when there is no such button.
engine::Button* BindClick(engine::Node* parent, const std::string& op,
                          std::function<void()> onClick);

}  // namespace Trelvani::layout
