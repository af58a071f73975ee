// The profile, picture picker, bubble and report trees, in canvas units from the parent's
// top-left corner.
#include <memory>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/profiles/avatar_picture.h"
#include "features/profiles/gallery_picker.h"
#include "features/profiles/profile_view.h"
#include "features/profiles/profiles_feature.h"
#include "features/profiles/user_profile_manager.h"
#include "scene_services/other_profile.h"
#include "ui/general_panel_animation.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::profiles_layout {

using engine::Node;
using namespace layout;

namespace {

// FillPictureGrid wraps to a new row after this many pictures.
constexpr int kGridColumns = 4;
// Distance from one cell to the next, not the button's size: buttons are 10 smaller, 130, which
// leaves a gap of 10 between neighbours.
constexpr float kCell = 140;
// Size limit for loading a thumbnail. It matches the 120 by 120 image that sits 5 units inside
// each 130 button (5 + 120 + 5).
constexpr int kThumbnailSize = 120;

}  // namespace

// The picture is inset by 16 on each side of the frame: 12 + 16 = 28, 10 + 16 = 26 and 92 - 32 =
// 60. ProfilesFeature::Build finds the button by the name "OpenProfileButton" and adds the click
// there, so the two names must stay the same.
engine::Image* BuildAvatar(Node* topBar) {
    AddImage(Place(topBar, "AvatarFrame", 12, 10, 92, 92), "game/avatar_frame");
    // Inside the frame's ring: a square picture fits the inner circle.
    engine::Image* picture =
        AddImage(Place(topBar, "AvatarImage", 28, 26, 60, 60), "game/avatar_placeholder");
    // A clear button over the frame: tapping one's own avatar opens one's profile.
    engine::Button* open = AddButton(Place(topBar, "OpenProfileButton", 12, 10, 92, 92), "", "");
    // Zero alpha hides the button's face while its Image component stays on the node.
    if (auto* face = open->node()->GetComponent<engine::Image>()) face->color.a = 0;
    return picture;
}

// Builds the manager, its view and the widgets, and links them. The manager's config, credentials
// and avatar image are still unset on return; ProfilesFeature::Build fills them in.
UserProfileManager* BuildProfilePanel(Node* root) {
    Node* node = AddOverlay(root, Overlay::Panels, "UserProfileManager");
    auto* manager = node->AddComponent<UserProfileManager>();
    Node* viewNode = Fill(node, "ProfileView");
    auto* view = viewNode->AddComponent<ProfileView>();
    GeneralPanel panel = AddGeneralPanel(viewNode, "Panel", 60, 200, 600, 860);
    Node* w = panel.window;
    AddText(Place(w, "Title", 0, 24, 600, 60), "PROFIL", 40, engine::TextAnchor::MiddleCenter,
            palette::kCream, true);
    AddCloseButton(w, panel.animation, 520, 20, 60, 60, "game/button_red", "X", 32);
    AddImage(Place(w, "AvatarFrame", 200, 100, 200, 200), "game/avatar_frame");
    // Centred in the 200 wide frame with a margin of 34: 200 + 34 = 234, 100 + 34 = 134 and 200 -
    // 68 = 132.
    view->_avatarImage =
        AddImage(Place(w, "AvatarImage", 234, 134, 132, 132), "game/avatar_placeholder");
    // A picked photo need not be square, so it keeps its proportions inside the box.
    view->_avatarImage->preserveAspect = true;
    // Both click handlers below share this weak pointer, so a click after the view is destroyed
    // does nothing.
    engine::Weak<ProfileView> weak(view);
    engine::Button* avatarButton =
        AddClickButton(w, "Avatar", 200, 100, 200, 200, "", "", 24, [weak] {
            if (auto* v = weak.get()) v->CheckPermissionAndStartPickImage();
        });
    // The button covers the whole frame, so an opaque face would hide the avatar.
    if (auto* face = avatarButton->node()->GetComponent<engine::Image>()) face->color.a = 0;
    view->_avatarBtn = avatarButton;
    AddText(Place(w, "AvatarHint", 0, 304, 600, 36), "Ketuk foto untuk menggantinya", 24,
            engine::TextAnchor::MiddleCenter, palette::kCream);
    // This node carries both the Text and the UsernameText component. UsernameText::Start looks
    // for the Text on its own node, and ProfilesFeature::Build finds UsernameText through the
    // Text's node, so they must not be split.
    Node* usernameNode = Place(w, "UsernameText", 40, 350, 520, 50);
    view->_usernameText =
        AddText(usernameNode, "", 34, engine::TextAnchor::MiddleCenter, palette::kCream, true);
    usernameNode->AddComponent<UsernameText>();
    AddText(Place(w, "NameLabel", 40, 420, 520, 36), "Nama", 26, engine::TextAnchor::MiddleLeft,
            palette::kCream);
    view->_nameField =
        AddInputField(Place(w, "NameField", 40, 460, 520, 80), "Nama tampilan", false);
    AddText(Place(w, "PhoneLabel", 40, 560, 520, 36), "Nomor HP", 26,
            engine::TextAnchor::MiddleLeft, palette::kCream);
    view->_phoneField =
        AddInputField(Place(w, "PhoneField", 40, 600, 520, 80), "08xxxxxxxxxx", false);
    // The handler passes no values; SubmitProfile reads both fields at the moment of the click.
    view->_submitBtn =
        AddClickButton(w, "Submit", 150, 730, 300, 90, "game/button_gold", "SIMPAN", 36, [weak] {
            if (auto* v = weak.get()) v->SubmitProfile();
        });
    // The node that ProfileView::OpenPanel switches on.
    view->_panel = panel.panel;
    // Links the manager to the view; the link back is made later, when
    // UserProfileManager::Construct calls the view's Construct.
    manager->_profileView = view;
    return manager;
}

GalleryPicker* BuildGalleryPicker(Node* root) {
    Node* node = AddOverlay(root, Overlay::Panels, "GalleryPicker");
    auto* picker = node->AddComponent<GalleryPicker>();
    engine::Weak<GalleryPicker> weak(picker);

    Modal consent = AddModal(node, "ConsentPanel", 70, 440, 580, 420);
    AddText(Place(consent.window, "Text", 40, 40, 500, 220),
            "Izinkan Narvo membaca gambar di folder Gambar kamu untuk memilih foto profil?", 30,
            engine::TextAnchor::MiddleCenter, palette::kCream);
    // The two answers share the 580 wide window evenly: 40 + 240 = 280, a gap of 20, then 300 +
    // 240 = 540, which leaves 40 on the right.
    AddClickButton(consent.window, "DenyPermission", 40, 290, 240, 90, "game/button_red", "TOLAK",
                   34, [weak] {
                       if (auto* p = weak.get()) p->DenyPermission();
                   });
    AddClickButton(consent.window, "AllowPermission", 300, 290, 240, 90, "game/button_gold",
                   "IZINKAN", 34, [weak] {
                       if (auto* p = weak.get()) p->AllowPermission();
                   });
    picker->_consentPanel = consent.panel;

    Modal pickerPanel = AddModal(node, "PickerPanel", 40, 180, 640, 920);
    AddText(Place(pickerPanel.window, "Title", 0, 24, 640, 60), "Pilih Gambar", 36,
            engine::TextAnchor::MiddleCenter, palette::kCream, true);
    AddClickButton(pickerPanel.window, "ClosePicker", 560, 20, 60, 60, "game/button_red", "X", 32,
                   [weak] {
                       if (auto* p = weak.get()) p->ClosePicker();
                   });
    // Four columns of 140 make 560, which fills the 640 wide window between margins of 40.
    // FillPictureGrid places its buttons relative to this node.
    picker->_grid = Place(pickerPanel.window, "Grid", 40, 110, kGridColumns * kCell, 780);
    picker->_pickerPanel = pickerPanel.panel;
    return picker;
}

void FillPictureGrid(Node* grid, GalleryPicker* picker, const std::vector<std::string>& paths) {
    // Old buttons are switched off as well as destroyed, so they are out of use whenever their
    // removal takes place.
    for (const auto& child : grid->Children()) {
        child->SetActive(false);
        child->Destroy();
    }
    engine::Weak<GalleryPicker> weak(picker);
    for (size_t i = 0; i < paths.size(); ++i) {
        const int index = static_cast<int>(i);
        // The remainder gives the column and the quotient the row: index 6 lands in column 2 of
        // row 1, at x = 280 and y = 140.
        const float x = static_cast<float>(index % kGridColumns) * kCell;
        const float y = static_cast<float>(index / kGridColumns) * kCell;
        engine::Button* button = AddButton(
            Place(grid, "PictureButton#" + std::to_string(index), x, y, kCell - 10, kCell - 10),
            "game/pill", "");
        // Hands over the position in `paths`, not the path itself, so the picker has to look it up
        // in a list of the same order.
        button->AddListener([weak, index] {
            if (auto* p = weak.get()) p->ChoosePicture(index);
        });
        engine::Image* thumb = AddImage(Place(button->node(), "Thumbnail", 5, 5, 120, 120), "");
        // The thumbnail covers most of the button, so it is taken out of hit testing to let taps
        // reach the button.
        thumb->raycastTarget = false;
        thumb->preserveAspect = true;
        // Each file is loaded and scaled inside this loop, so the time taken grows with the number
        // of paths. A thumbnail without a picture keeps its button, and the indices of the others
        // do not shift.
        auto scaled = avatar_picture::LoadScaled(paths[i], kThumbnailSize);
        if (auto picture = avatar_picture::ToPicture(scaled.get())) thumb->SetPicture(picture);
    }
}

}  // namespace Trelvani::profiles_layout
