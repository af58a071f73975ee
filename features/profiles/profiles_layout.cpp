// The profile, picture picker, bubble and report trees, in canvas units from the parent's
// top-left corner.
#include <memory>

#include "engine/node.h"
#include "engine/widgets.h"
#include "features/profiles/avatar_picture.h"
#include "features/profiles/gallery_picker.h"
#include "features/profiles/other_profile.h"
#include "features/profiles/profile_view.h"
#include "features/profiles/profiles_feature.h"
#include "features/profiles/user_profile_manager.h"
#include "ui/general_panel_animation.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::profiles_layout {

using engine::Node;
using namespace layout;

namespace {

// The reasons a player can report another player for.
constexpr const char* kReportReasons[] = {"Curang", "Kata-kata kasar", "Nama tidak pantas"};

// Four columns of 140 make 560, which fills the 640 wide picker window between margins of 40.
constexpr int kGridColumns = 4;
// The distance from one cell to the next; the buttons are 10 smaller, which leaves the gap between
// them.
constexpr float kCell = 140;
// Matches the 120 square image inside each button, so thumbnails are not decoded larger than they
// are drawn. With 5 on either side it fills the 130 wide button.
constexpr int kThumbnailSize = 120;

}  // namespace

// The button gets no listener here; ProfilesFeature::Build finds it by its name and attaches one,
// so renaming the node breaks that link.
engine::Image* BuildAvatar(Node* topBar) {
    AddImage(Place(topBar, "AvatarFrame", 12, 10, 92, 92), "game/avatar_frame");
    // Inside the frame's ring: a square picture fits the inner circle.
    engine::Image* picture =
        AddImage(Place(topBar, "AvatarImage", 28, 26, 60, 60), "game/avatar_placeholder");
    // A clear button over the frame: tapping one's own avatar opens one's profile.
    engine::Button* open = AddButton(Place(topBar, "OpenProfileButton", 12, 10, 92, 92), "", "");
    // Zero alpha hides the button's face while leaving the image in place as the area to press.
    if (auto* face = open->node()->GetComponent<engine::Image>()) face->color.a = 0;
    return picture;
}

// Builds the tree and fills the view's handles, but sets neither credentials nor services;
// ProfilesFeature adds those afterwards.
UserProfileManager* BuildProfilePanel(Node* root) {
    Node* node = AddOverlay(root, Overlay::Panels, "UserProfileManager");
    auto* manager = node->AddComponent<UserProfileManager>();
    Node* viewNode = Fill(node, "ProfileView");
    auto* view = viewNode->AddComponent<ProfileView>();
    // The window is centred across a 720 wide canvas: 60 + 600 + 60.
    GeneralPanel panel = AddGeneralPanel(viewNode, "Panel", 60, 200, 600, 860);
    Node* w = panel.window;
    AddText(Place(w, "Title", 0, 24, 600, 60), "PROFIL", 40, engine::TextAnchor::MiddleCenter,
            palette::kCream, true);
    // Closing goes through the panel's animation, unlike the bubble and report panels below, whose
    // close buttons take the panel node directly.
    AddCloseButton(w, panel.animation, 520, 20, 60, 60, "game/button_red", "X", 32);
    AddImage(Place(w, "AvatarFrame", 200, 100, 200, 200), "game/avatar_frame");
    // Shares its centre with the frame: 234 + 66 and 200 + 100 both give 300 across, and 134 + 66
    // and 100 + 100 both give 200 down.
    view->_avatarImage =
        AddImage(Place(w, "AvatarImage", 234, 134, 132, 132), "game/avatar_placeholder");
    // A picked picture need not be square, so it is fitted into the square without stretching.
    view->_avatarImage->preserveAspect = true;
    // The button callbacks keep this weak handle, so a press after the view is destroyed does
    // nothing.
    engine::Weak<ProfileView> weak(view);
    engine::Button* avatarButton =
        AddClickButton(w, "Avatar", 200, 100, 200, 200, "", "", 24, [weak] {
            if (auto* v = weak.get()) v->CheckPermissionAndStartPickImage();
        });
    if (auto* face = avatarButton->node()->GetComponent<engine::Image>()) face->color.a = 0;
    view->_avatarBtn = avatarButton;
    AddText(Place(w, "AvatarHint", 0, 304, 600, 36), "Ketuk foto untuk menggantinya", 24,
            engine::TextAnchor::MiddleCenter, palette::kCream);
    Node* usernameNode = Place(w, "UsernameText", 40, 350, 520, 50);
    view->_usernameText =
        AddText(usernameNode, "", 34, engine::TextAnchor::MiddleCenter, palette::kCream, true);
    // Has to be on the same node as the Text, because it looks for the Text on its own node when
    // it starts.
    usernameNode->AddComponent<UsernameText>();
    AddText(Place(w, "NameLabel", 40, 420, 520, 36), "Nama", 26, engine::TextAnchor::MiddleLeft,
            palette::kCream);
    view->_nameField =
        AddInputField(Place(w, "NameField", 40, 460, 520, 80), "Nama tampilan", false);
    AddText(Place(w, "PhoneLabel", 40, 560, 520, 36), "Nomor HP", 26,
            engine::TextAnchor::MiddleLeft, palette::kCream);
    view->_phoneField =
        AddInputField(Place(w, "PhoneField", 40, 600, 520, 80), "08xxxxxxxxxx", false);
    view->_submitBtn =
        AddClickButton(w, "Submit", 150, 730, 300, 90, "game/button_gold", "SIMPAN", 36, [weak] {
            if (auto* v = weak.get()) v->SubmitProfile();
        });
    // OpenPanel switches this node, not the view's own, so the component itself is not deactivated
    // with the panel.
    view->_panel = panel.panel;
    manager->_profileView = view;
    return manager;
}

// Builds both steps of picking a picture under one overlay: the consent question and the picture
// grid. The grid starts empty and is filled by FillPictureGrid.
GalleryPicker* BuildGalleryPicker(Node* root) {
    Node* node = AddOverlay(root, Overlay::Panels, "GalleryPicker");
    auto* picker = node->AddComponent<GalleryPicker>();
    engine::Weak<GalleryPicker> weak(picker);

    Modal consent = AddModal(node, "ConsentPanel", 70, 440, 580, 420);
    AddText(Place(consent.window, "Text", 40, 40, 500, 220),
            "Izinkan Narvo membaca gambar di folder Gambar kamu untuk memilih foto profil?", 30,
            engine::TextAnchor::MiddleCenter, palette::kCream);
    AddClickButton(consent.window, "DenyPermission", 40, 290, 240, 90, "game/button_red", "TOLAK",
                   34, [weak] {
                       if (auto* p = weak.get()) p->DenyPermission();
                   });
    // The two answers share the 580 wide window evenly: 40 to 280 and 300 to 540, with 20 between
    // them and 40 at the edges.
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
    // At 140 per row, five rows of four pictures fit in the height of 780.
    picker->_grid = Place(pickerPanel.window, "Grid", 40, 110, kGridColumns * kCell, 780);
    picker->_pickerPanel = pickerPanel.panel;
    return picker;
}

void FillPictureGrid(Node* grid, GalleryPicker* picker, const std::vector<std::string>& paths) {
    for (const auto& child : grid->Children()) {
        // Hidden first, so an old thumbnail is out of sight whenever its destruction takes effect.
        child->SetActive(false);
        child->Destroy();
    }
    engine::Weak<GalleryPicker> weak(picker);
    for (size_t i = 0; i < paths.size(); ++i) {
        // The index is the picture's position in `paths` and is all the button hands back, so the
        // picker must keep its list in the same order while this grid is shown.
        const int index = static_cast<int>(i);
        // Cells run left to right, then down: index 6 is column 2 of row 1, at x = 280 and y =
        // 140.
        const float x = static_cast<float>(index % kGridColumns) * kCell;
        const float y = static_cast<float>(index / kGridColumns) * kCell;
        engine::Button* button = AddButton(
            Place(grid, "PictureButton#" + std::to_string(index), x, y, kCell - 10, kCell - 10),
            "game/pill", "");
        button->AddListener([weak, index] {
            if (auto* p = weak.get()) p->ChoosePicture(index);
        });
        engine::Image* thumb = AddImage(Place(button->node(), "Thumbnail", 5, 5, 120, 120), "");
        // The thumbnail covers most of the button, so it must let presses through to the button
        // underneath.
        thumb->raycastTarget = false;
        thumb->preserveAspect = true;
        // Pictures are loaded one after another within this call, so a long list delays its
        // return.
        auto scaled = avatar_picture::LoadScaled(paths[i], kThumbnailSize);
        // A file that yields no picture keeps its button with an empty thumbnail, so the numbering
        // still matches `paths`.
        if (auto picture = avatar_picture::ToPicture(scaled.get())) thumb->SetPicture(picture);
    }
}

// Builds the bubble and the report panel side by side under one overlay, so closing the bubble
// does not hide the report panel that opens after it.
OtherProfileManager* BuildOtherProfile(Node* root) {
    Node* node = AddOverlay(root, Overlay::Panels, "OtherProfileManager");
    auto* manager = node->AddComponent<OtherProfileManager>();

    Node* viewNode = Fill(node, "OtherProfileView");
    auto* view = viewNode->AddComponent<OtherProfileView>();
    Node* panel = Fill(viewNode, "Panel");
    panel->SetActive(false);
    // A tap anywhere else closes the bubble.
    engine::Button* outside = AddCloseButton(panel, panel, 0, 0, 720, 1280, "game/dim");
    if (auto* face = outside->node()->GetComponent<engine::Image>()) face->color.a = 0;
    Node* bubble = Place(panel, "Bubble", 0, 0, 340, 190);
    // Place positions from the top-left corner. The bubble needs centre anchors instead, because
    // UpdateUI writes the tap's local point straight into its anchored position.
    bubble->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // A starting value that matches side -1; UpdateUI sets the pivot again at each opening.
    bubble->pivot = {0.1f, 0.0f};
    bubble->anchoredPosition = {0, 0};
    view->_bubbleImage = AddImage(Fill(bubble, "BubbleImage"), "game/popup", true);
    AddImage(Place(bubble, "AvatarFrame", 16, 16, 100, 100), "game/avatar_frame");
    view->_avatarImage =
        AddImage(Place(bubble, "AvatarImage", 33, 33, 66, 66), "game/avatar_placeholder");
    view->_usernameText = AddText(Place(bubble, "UsernameText", 126, 20, 200, 90), "", 28,
                                  engine::TextAnchor::MiddleLeft, palette::kCream, true);
    engine::Weak<OtherProfileView> weakView(view);
    view->_reportBtn = AddClickButton(bubble, "Report", 70, 122, 200, 56, "game/button_red",
                                      "LAPORKAN", 26, [weakView] {
                                          if (auto* v = weakView.get()) v->Report();
                                      });
    view->_panel = panel;
    view->_container = bubble;

    Node* reportNode = Fill(node, "ReportPlayerView");
    auto* report = reportNode->AddComponent<ReportPlayerView>();
    Modal modal = AddModal(reportNode, "Panel", 70, 360, 580, 600);
    AddText(Place(modal.window, "Title", 40, 30, 500, 70), "Laporkan pemain ini karena:", 30,
            engine::TextAnchor::MiddleCenter, palette::kCream, true);
    engine::Weak<ReportPlayerView> weakReport(report);
    // Reason buttons are 90 high and 110 apart, so the three start at 120, 230 and 340 and end at
    // 430, inside the 600 high window.
    float y = 120;
    int index = 0;
    for (const char* reason : kReportReasons) {
        engine::Button* button =
            AddButton(Place(modal.window, "ChooseReportReasonButton#" + std::to_string(index), 90,
                            y, 400, 90),
                      "game/button_gold", reason, 30);
        // The button's label is also the reason sent to the server, so rewording or translating it
        // changes the report itself. The listener keeps its own copy of the text.
        button->AddListener([weakReport, text = std::string(reason)] {
            if (auto* r = weakReport.get()) r->ChooseReportReason(text);
        });
        y += 110;
        ++index;
    }
    AddCloseButton(modal.window, modal.panel, 500, 20, 60, 60, "game/button_red", "X", 32);
    report->_panel = modal.panel;

    // The manager's Construct reaches both views through these handles, so they must be set before
    // it runs.
    manager->_otherProfileView = view;
    manager->_reportPlayerView = report;
    return manager;
}

}  // namespace Trelvani::profiles_layout
