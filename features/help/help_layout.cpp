// The help pages and the tutorial's two panels, in canvas units from the parent's top-left
// corner. The pictures are shapes only; their captions are set as text over them.
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/help/help_feature.h"
#include "features/help/help_manager.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::help_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

namespace {

// Lays out the help window and the two tutorial panels and holds the text and picture names of the
// help pages. BuildHelpPanel creates the manager and the view, places the window's parts, sends
// the arrow buttons to the view and copies the page table into both components. AddTutorialPanel
// builds the welcome and closing panels, which differ only in their names, picture and texts. The
// components get their page lists and references here, so this has to run before
// HelpManager::Construct.
constexpr float kWindowW = 640;
constexpr float kWindowH = 1000;
constexpr float kPictureX = 40;
constexpr float kPictureY = 110;
// With kPictureX on both sides this fills the window's width: 40 + 560 + 40 = 640.
constexpr float kPictureS = 560;

// One page's picture and caption stand together here because they are later split into two lists
// that are matched by index.
struct Page {
    const char* sprite;
    const char* caption;
};

// The pages in the order a new player needs them, each about what the reels, the pots, the
// raids and the shop of this game do.
constexpr Page kPages[] = {
    {"game/help/spin",
     "Tekan PUTAR untuk memutar gulungan. Satu putaran memakai 1 energi; energi terisi lagi "
     "tiap beberapa menit sampai penuh."},
    {"game/help/prizes",
     "Tiga koin memberi 5.000 koin, tiga teropong 3.000, tiga kompas 2.000. Dua gambar sama "
     "memberi 200 koin."},
    {"game/help/raids",
     "Tiga tengkorak membajak seperempat koin pemain lain. Tiga perisai memberi perisai "
     "yang menahan satu bajakan."},
    {"game/help/magic",
     "Tiga bendera memberi palu. Palu membuka pot ajaib: koin, energi, perisai, palu atau "
     "magic cash."},
    {"game/help/champs",
     "Di champs kamu bertaruh koin pada satu jagoan. Jika jagoanmu menang, kamu mendapat "
     "bintang."},
    {"game/help/stars",
     "Bintang dari champs menaikkan peringkatmu di event mingguan. Peringkat 1-70 mendapat "
     "hadiah."},
    {"game/help/shop",
     "Di toko ada koin, energi, palu, Energi Maksimal 100, Paket Pemula (sekali beli) dan "
     "VIP."},
};

// A hidden full-canvas panel `name`, dimmed, wholly covered by the button named after `field`, with
// a window holding a picture, a title and a line of text.
engine::Button* AddTutorialPanel(Node* parent, const std::string& name, const std::string& field,
                                 const std::string& picture, const std::string& title,
                                 const std::string& text, Node*& panel) {
    // Handed back through the reference parameter, since the return value is the button.
    panel = Fill(parent, name);
    Node* buttonNode = Fill(panel, ButtonName(field));
    engine::Button* button = AddButton(buttonNode, "game/dim", "");
    // The window is a child of the button's node, which fills the whole panel, so the button lies
    // behind the window as well as around it.
    Node* window = AddWindow(buttonNode, 60, 330, 600, 620);
    AddText(Place(window, "Title", 0, 30, 600, 70), title, 44, TextAnchor::MiddleCenter,
            palette::kGold, true);
    AddImage(Place(window, "Picture", 150, 110, 300, 300), picture);
    AddText(Place(window, "Text", 40, 420, 520, 110), text, 30, TextAnchor::MiddleCenter,
            palette::kCream, true);
    AddText(Place(window, "HintText", 0, 540, 600, 50), "Ketuk untuk lanjut", 26,
            TextAnchor::MiddleCenter, palette::kCream);
    // Starts hidden; HelpManager switches the panel on and off as the tutorial begins and ends.
    panel->SetActive(false);
    return button;
}

}  // namespace

HelpManager* BuildHelpPanel(Node* root) {
    Node* node = AddOverlay(root, Overlay::Panels, "HelpManager");
    // The manager sits on the overlay node, above the panels it shows and hides, so hiding a panel
    // leaves the manager's own node active.
    auto* manager = node->AddComponent<HelpManager>();

    GeneralPanel panel = AddGeneralPanel(node, "HelpView", 40, 140, kWindowW, kWindowH);
    auto* view = panel.panel->AddComponent<HelpView>();
    Node* window = panel.window;
    AddText(Place(window, "Title", 0, 30, kWindowW, 64), "BANTUAN", 42, TextAnchor::MiddleCenter,
            palette::kGold, true);
    Node* picture = Place(window, "Image", kPictureX, kPictureY, kPictureS, kPictureS);
    // The first page stands in until ShowPage sets picture, caption and counter, which OpenPages
    // does before it opens the panel.
    view->_image = AddImage(picture, kPages[0].sprite);
    // The caption starts at 110 + 560 + 20 = 690 and is 150 high, so it ends at 840, 20 above the
    // row of buttons.
    Node* caption =
        Place(window, "CaptionText", kPictureX, kPictureY + kPictureS + 20, kPictureS, 150);
    view->_captionText =
        AddText(caption, kPages[0].caption, 30, TextAnchor::MiddleCenter, palette::kCream, true);
    view->_indexText = AddText(Place(window, "IndexText", 220, 860, 200, 80), "1 / 1", 36,
                               TextAnchor::MiddleCenter, palette::kGold, true);
    // The click goes through the view to HelpManager::ClickPrev, because the manager holds the
    // page index.
    AddClickButton(window, "Prev", 40, 860, 160, 80, "game/button_gold", "<", 40,
                   [view] { view->ClickPrev(); });
    // Mirrors the other arrow: x is 440 and the width 160, which leaves the same 40 units to the
    // window's edge.
    AddClickButton(window, "Next", kWindowW - 200, 860, 160, 80, "game/button_gold", ">", 40,
                   [view] { view->ClickNext(); });
    AddCloseButton(window, panel.animation, kWindowW - 80, 20, 60, 60, "game/button_red", "X", 32);

    // Pictures go to the manager and captions to the view. Both lists must keep the same order and
    // length, because UpdateUI picks the caption with the manager's page index. A new row in
    // kPages extends both, and the page count follows from it.
    for (const Page& page : kPages) {
        manager->_sprites.emplace_back(page.sprite);
        view->_captions.emplace_back(page.caption);
    }
    manager->_helpView = view;

    Node* startPanel = nullptr;
    manager->_tutorialStartButton = AddTutorialPanel(
        node, "TutorialStartPanel", "TutorialStart", "game/help/welcome", "SELAMAT DATANG!",
        "Mari belajar cara bermain dalam beberapa halaman.", startPanel);
    // Set after the call, which fills startPanel while it builds the panel.
    manager->_tutorialStartPanel = startPanel;
    Node* endPanel = nullptr;
    manager->_tutorialEndButton = AddTutorialPanel(
        node, "TutorialEndPanel", "TutorialEnd", "game/help/ready", "SIAP BERMAIN!",
        "Bantuan selalu ada di menu samping. Selamat bermain!", endPanel);
    manager->_tutorialEndPanel = endPanel;
    return manager;
}

}  // namespace Trelvani::help_layout
