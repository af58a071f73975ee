#include "app/widget_demo.h"

#include <string>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/audio.h"
#include "engine/gfx/synth.h"
#include "engine/gfx/widgets.h"

namespace narvo {
namespace {

using engine::Color;
using engine::Node;

// Places `n` at (x, y, w, h) in its parent, y down from the parent's top, pivot in the centre.
Node& Place(Node& n, float x, float y, float w, float h) {
    n.anchorMin = {0, 1};
    n.anchorMax = {0, 1};
    n.pivot = {0.5f, 0.5f};
    n.sizeDelta = {w, h};
    // Anchored y counts upwards, hence the minus sign, and half the size moves the point from the
    // corner to the centre pivot: (20, 24, 680, 84) becomes (360, -66).
    n.anchoredPosition = {x + w / 2, -(y + h / 2)};
    return n;
}

Node& Child(Node& parent, const std::string& name, float x, float y, float w, float h) {
    return Place(parent.AddChild(name), x, y, w, h);
}

// The component is returned so that callers can set what the parameters leave out, such as a fill
// amount.
engine::Image* AddImage(Node& n, const std::string& sprite,
                        engine::Image::Type type = engine::Image::Type::Simple,
                        Color color = Color::White()) {
    auto* img = n.AddComponent<engine::Image>();
    img->sprite = sprite;
    img->type = type;
    img->color = color;
    return img;
}

engine::Text* AddText(Node& n, const std::string& text, int size, engine::TextAnchor align,
                      bool bold = false, Color color = Color::White()) {
    auto* t = n.AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->alignment = align;
    t->bold = bold;
    t->color = color;
    return t;
}

Node& FillParent(Node& n) {
    // On a stretched node sizeDelta is a difference from the parent's size, which is why callers
    // set zero or negative values afterwards.
    n.Stretch();
    return n;
}

engine::Button* AddButton(Node& parent, const std::string& name, const std::string& sprite,
                          const std::string& label, float x, float y, float w, float h) {
    Node& n = Child(parent, name, x, y, w, h);
    AddImage(n, sprite, engine::Image::Type::Sliced);
    auto* b = n.AddComponent<engine::Button>();
    Node& l = FillParent(n.AddChild("Label"));
    // The label is 8 units shorter than the button and raised by 3, so a button 100 high has a
    // label 92 high.
    l.sizeDelta = {0, -8};
    l.anchoredPosition = {0, 3};
    AddText(l, label, 34, engine::TextAnchor::MiddleCenter, true);
    return b;
}

engine::InputField* AddField(Node& parent, const std::string& name, const std::string& placeholder,
                             float x, float y, float w, bool password) {
    Node& n = Child(parent, name, x, y, w, 78);
    AddImage(n, "field", engine::Image::Type::Sliced);
    auto* f = n.AddComponent<engine::InputField>();
    Node& ph = FillParent(n.AddChild("Placeholder"));
    // Placeholder and typed text use the same inset so that they line up: a field 580 wide leaves
    // 540 for either.
    ph.sizeDelta = {-40, 0};
    f->placeholder =
        AddText(ph, placeholder, 30, engine::TextAnchor::MiddleLeft, false, Color::Rgb(0x9a90b3));
    Node& t = FillParent(n.AddChild("Text"));
    t.sizeDelta = {-40, 0};
    auto* text = AddText(t, "", 30, engine::TextAnchor::MiddleLeft, false, Color::Rgb(0x2b1a4d));
    // Wrapping is off so that long input stays on one line.
    text->wrap = false;
    f->textComponent = text;
    if (password) f->contentType = engine::InputField::ContentType::Password;
    return f;
}

// The two tables run in parallel, and the loops below index both up to 7, so each needs at least
// eight entries. The sprites repeat after four while the names differ.
const char* const kItems[] = {"coin", "star", "shield", "gem", "coin", "star", "shield", "gem"};
const char* const kItemNames[] = {"Koin",      "Bintang",       "Perisai",      "Permata",
                                  "Koin Emas", "Bintang Besar", "Perisai Kuat", "Permata Ungu"};

}  // namespace

void BuildWidgetDemo(Node& root) {
    AddImage(FillParent(root.AddChild("Background")), "background");

    // Top bar: counters.
    Node& bar = Child(root, "TopBar", 20, 24, 680, 84);
    AddImage(bar, "rounded", engine::Image::Type::Sliced, Color{20, 10, 40, 200});
    AddImage(Child(bar, "CoinIcon", 14, 12, 60, 60), "coin");
    // The gold comes from the markup in the text; the component's own colour stays white.
    AddText(Child(bar, "CoinText", 84, 12, 240, 60), "<color=#ffd23f>1.234.567</color>", 34,
            engine::TextAnchor::MiddleLeft, true);
    AddImage(Child(bar, "StarIcon", 360, 14, 56, 56), "star");
    AddText(Child(bar, "StarText", 424, 12, 100, 60), "87", 34, engine::TextAnchor::MiddleLeft,
            true);
    AddImage(Child(bar, "ShieldIcon", 540, 14, 56, 56), "shield");
    AddText(Child(bar, "ShieldText", 604, 12, 70, 60), "3", 34, engine::TextAnchor::MiddleLeft,
            true);

    AddText(Child(root, "Title", 0, 130, 720, 80), "NARVO", 68, engine::TextAnchor::MiddleCenter,
            true, Color::Rgb(0xffd23f));
    AddText(Child(root, "Subtitle", 0, 206, 720, 44),
            "Demo <color=#7be35a>widget</color> mesin slot", 28, engine::TextAnchor::MiddleCenter);

    // The panel with the form.
    Node& panel = Child(root, "DemoPanel", 30, 266, 660, 780);
    AddImage(panel, "panel", engine::Image::Type::Sliced);
    AddField(panel, "NameField", "Nama pengguna", 40, 40, 580, false);
    AddField(panel, "PasswordField", "Kata sandi", 40, 134, 580, true);

    Node& toggleNode = Child(panel, "SoundToggle", 40, 234, 300, 64);
    auto* toggle = toggleNode.AddComponent<engine::Toggle>();
    Node& box = Child(toggleNode, "Background", 0, 0, 64, 64);
    toggle->targetGraphic = AddImage(box, "toggle_box");
    Node& check = Child(box, "Checkmark", 0, 0, 64, 64);
    AddImage(check, "toggle_check");
    // The check mark is handed over as a node, whereas the target graphic above is an image
    // component.
    toggle->graphic = &check;
    // Set without notifying, and before the listener is attached at the end, so building the
    // screen plays no click.
    toggle->SetIsOnWithoutNotify(true);
    AddText(Child(toggleNode, "Label", 80, 0, 220, 64), "Suara", 32, engine::TextAnchor::MiddleLeft,
            true);

    Node& energy = Child(panel, "EnergyBar", 340, 244, 280, 44);
    AddImage(energy, "bar_bg", engine::Image::Type::Sliced);
    // An inset of 4 on each side turns the 280 by 44 bar into a fill area of 272 by 36.
    Node& fill = Child(energy, "Fill", 4, 4, 272, 36);
    // 0.65 is the label's 13/20; the two are set separately and must be changed together.
    AddImage(fill, "bar_fill", engine::Image::Type::Filled)->fillAmount = 0.65f;
    AddText(FillParent(energy.AddChild("Label")), "Energi 13/20", 24,
            engine::TextAnchor::MiddleCenter, true);

    // A scrolling list of rows.
    Node& list = Child(panel, "ItemList", 40, 320, 580, 250);
    AddImage(list, "rounded", engine::Image::Type::Sliced, Color{12, 6, 30, 160});
    auto* scroll = list.AddComponent<engine::ScrollRect>();
    Node& viewport = FillParent(list.AddChild("Viewport"));
    // Leaves a margin of 8 on each side: the 580 by 250 list gets a viewport of 564 by 234.
    viewport.sizeDelta = {-16, -16};
    viewport.AddComponent<engine::RectMask>();
    Node& content = viewport.AddChild("Content");
    // Anchored along the viewport's top edge with the pivot on that edge, so the content is as
    // wide as the viewport and its height extends downwards from there.
    content.anchorMin = {0, 1};
    content.anchorMax = {1, 1};
    content.pivot = {0.5f, 1};
    content.sizeDelta = {0, 0};
    content.anchoredPosition = {0, 0};
    auto* rows = content.AddComponent<engine::VerticalLayout>();
    // Eight rows of 70 with seven gaps of 8 come to 616, well over the viewport's height of 234,
    // so there is something to scroll.
    rows->spacing = 8;
    for (int i = 0; i < 8; ++i) {
        Node& row = content.AddChild("ItemRow#" + std::to_string(i));
        row.sizeDelta = {0, 70};
        AddImage(row, "rounded", engine::Image::Type::Sliced,
                 i % 2 ? Color{74, 47, 122, 255} : Color{92, 62, 148, 255});
        AddImage(Child(row, "Icon", 12, 8, 54, 54), kItems[i]);
        AddText(Child(row, "Name", 80, 0, 300, 70), kItemNames[i], 28,
                engine::TextAnchor::MiddleLeft, true);
        AddText(Child(row, "Amount", 380, 0, 170, 70),
                "<color=#ffd23f>x" + std::to_string((i + 1) * 5) + "</color>", 28,
                engine::TextAnchor::MiddleRight, true);
    }
    scroll->content = &content;
    scroll->viewport = &viewport;

    // A grid of icons.
    Node& grid = Child(panel, "RewardGrid", 40, 590, 580, 160);
    auto* layout = grid.AddComponent<engine::GridLayout>();
    // Four columns of 130 with three gaps of 20 fill the width of 580 exactly; two rows of 70 with
    // one gap of 16 take 156 of the 160 in height.
    layout->cellSize = {130, 70};
    layout->spacing = {20, 16};
    layout->columns = 4;
    layout->centerRows = true;
    for (int i = 0; i < 8; ++i) {
        Node& cell = grid.AddChild("GridCell#" + std::to_string(i));
        AddImage(cell, "rounded", engine::Image::Type::Sliced, Color{36, 21, 63, 255});
        // Starts three entries into the table and wraps round: cell 0 shows the gem at index 3,
        // and cell 5 is back at index 0, the coin.
        AddImage(Child(cell, "Icon", 10, 8, 54, 54), kItems[(i + 3) % 8]);
        AddText(Child(cell, "Label", 66, 0, 60, 70), std::to_string(10 * (i + 1)), 26,
                engine::TextAnchor::MiddleCenter, true);
    }

    // Buttons.
    auto* play = AddButton(root, "PlayButton", "button", "MAIN", 60, 1080, 600, 100);
    AddButton(root, "ShopButton", "button_orange", "TOKO", 60, 1196, 290, 72);
    auto* close = AddButton(root, "CloseButton", "button_red", "TUTUP", 370, 1196, 290, 72);
    // Of the three buttons only PlayButton gets a listener; this one is switched off as well.
    close->interactable = false;

    auto clickClip = engine::SynthClip(
        "clickClip", {engine::Tone{0, 0.04f, 880, 660, engine::Wave::Square, 0.25f,
                                   engine::Envelope{0.002f, 0.02f, 0.5f, 0.03f}}});
    // The clip is made once and copied into both listeners, which run after this function has
    // returned and its locals are gone.
    play->AddListener([clickClip] {
        engine::audio::PlayOneShot(clickClip, 1.0f);
        engine::log::Info("PlayButton clicked");
    });
    // Both directions play the same clip, at half volume when switching off.
    toggle->AddListener(
        [clickClip](bool on) { engine::audio::PlayOneShot(clickClip, on ? 1.0f : 0.5f); });
}

}  // namespace narvo
