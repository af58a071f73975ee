// The splash scene: background, title logo, login and registration panels, the terms and
// forced-update panels and the loading indicator. Coordinates are canvas units (720 x 1280),
// measured from the parent's top-left corner.
#include "accounts/auth_manager.h"
#include "accounts/login_view.h"
#include "accounts/register_view.h"
#include "accounts/splash_manager.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "scenes/game_assets.h"
#include "scenes/scene_trees.h"
#include "shell/loading_manager.h"
#include "shell/small_components.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani {
namespace {

using engine::Color;
using engine::TextAnchor;
using namespace layout;

using palette::kCream;
using palette::kError;
using palette::kGold;

// Adjacent literals join into one string; the blank lines (\n\n) split it into three paragraphs
// inside the single Body text of the terms panel.
const char* kTermsText =
    "Narvo adalah permainan hiburan. Koin, energi, dan hadiah di dalam permainan tidak memiliki "
    "nilai uang dan tidak dapat ditukar dengan uang sungguhan.\n\n"
    "Jaga kerahasiaan akun dan kata sandimu. Kecurangan dapat membuat akunmu diblokir.\n\n"
    "Kami dapat memperbarui permainan dan ketentuan ini sewaktu-waktu.";
const char* kUpdateText = "Versi baru Narvo sudah tersedia. Perbarui aplikasi untuk terus bermain.";

// Builds the login panel, stores the nodes the view works with in its fields, and returns the view
// with its node switched off. The caller passes the pointer on to AuthManager, so whatever shows
// the panel has to activate the node.
LoginView* BuildLoginView(engine::Node* root) {
    engine::Node* node = Place(root, "LoginView", 60, 380, 600, 700);
    AddImage(node, "shell/panel", true);
    auto* view = node->AddComponent<LoginView>();
    AddText(Place(node, "Title", 0, 28, 600, 64), "MASUK", 44, TextAnchor::MiddleCenter, kGold,
            true);
    view->_usernameField =
        AddInputField(Place(node, "UsernameField", 50, 118, 500, 88), "Username", false);
    // The last argument marks this as a password field; the username field above passes false.
    view->_passwordField =
        AddInputField(Place(node, "PasswordField", 50, 226, 500, 88), "Password", true);
    // Starts empty, in the error colour; the view keeps the pointer so that a message can be set
    // later without searching the tree.
    view->_notifText = AddText(Place(node, "NotifText", 40, 322, 520, 60), "", 26,
                               TextAnchor::MiddleCenter, kError);
    // The handler captures the raw view pointer. The button is a child of the node that carries
    // the view, so keep the two together if this tree is rearranged.
    AddClickButton(
        node, "Login", 100, 392, 400, 96, "shell/button_primary", "MASUK", 36,
        [view] { view->ClickLogin(); }, palette::kInk);
    AddText(Place(node, "OpenRegisterHint", 40, 512, 520, 40), "Belum punya akun?", 26,
            TextAnchor::MiddleCenter, kCream);
    AddClickButton(node, "OpenRegister", 150, 562, 300, 84, "shell/button_secondary", "DAFTAR", 32,
                   [view] { view->ClickOpenRegister(); });
    // Switched off only after every field and button is in place. The login and register panels
    // cover the same part of the canvas and would overlap if both were active.
    node->SetActive(false);
    return view;
}

// Follows the same pattern as BuildLoginView, with one more field. The panel is 100 units taller
// and starts 50 higher, so both share the centre line y = 730 (380 + 350 and 330 + 400).
RegisterView* BuildRegisterView(engine::Node* root) {
    engine::Node* node = Place(root, "RegisterView", 60, 330, 600, 800);
    AddImage(node, "shell/panel", true);
    auto* view = node->AddComponent<RegisterView>();
    AddText(Place(node, "Title", 0, 28, 600, 64), "DAFTAR", 44, TextAnchor::MiddleCenter, kGold,
            true);
    view->_usernameField =
        AddInputField(Place(node, "UsernameField", 50, 112, 500, 88), "Username", false);
    view->_passwordField =
        AddInputField(Place(node, "PasswordField", 50, 214, 500, 88), "Password", true);
    // Rows here step by 102 units (112, 214, 316), leaving 14 between fields 88 high; another
    // field would mean moving the message text at 412 and all that follows it.
    view->_repeatPasswordField = AddInputField(Place(node, "RepeatPasswordField", 50, 316, 500, 88),
                                               "Ulangi Password", true);
    view->_notifText = AddText(Place(node, "NotifText", 40, 412, 520, 60), "", 26,
                               TextAnchor::MiddleCenter, kError);
    AddClickButton(
        node, "Register", 100, 482, 400, 96, "shell/button_primary", "DAFTAR", 36,
        [view] { view->ClickRegister(); }, palette::kInk);
    AddText(Place(node, "OpenLoginHint", 40, 604, 520, 40), "Sudah punya akun?", 26,
            TextAnchor::MiddleCenter, kCream);
    AddClickButton(node, "OpenLogin", 150, 654, 300, 84, "shell/button_secondary", "MASUK", 32,
                   [view] { view->ClickOpenLogin(); });
    node->SetActive(false);
    return view;
}

}  // namespace

// Builds the visible nodes first and the two managers after them, because the managers are wired
// with pointers to the views, panels, logo and toggle created above. Assets() must already hold
// the loaded configuration: the store address is copied out of it here, while the managers get
// pointers to it or to the credentials.
void BuildSplashScene(engine::Node* root) {
    GameAssets& assets = Assets();
    AddImage(Fill(root, "Background"), "shell/background");
    engine::Node* logo = Place(root, "TitleLogo", 80, 150, 560, 320);
    // Keeps the picture's own proportions inside the 560 x 320 box instead of stretching it to
    // fill the box.
    AddImage(logo, "shell/logo")->preserveAspect = true;
    engine::Node* version = Place(root, "ApplicationVersionText", 20, 1226, 680, 36);
    // The text is created empty, and before the ApplicationVersionText component that shares its
    // node.
    AddText(version, "", 22, TextAnchor::MiddleRight, kCream);
    version->AddComponent<ApplicationVersionText>();

    LoginView* loginView = BuildLoginView(root);
    RegisterView* registerView = BuildRegisterView(root);

    // A Modal gives two nodes: content is placed in the window, with coordinates measured from the
    // window's corner, while the panel is what SplashManager receives further down.
    Modal tosModal = AddModal(root, "TosPanel", 50, 250, 620, 780, kShellSkin);
    engine::Node* window = tosModal.window;
    AddImage(Place(window, "TermsIcon", 250, 30, 120, 120), "shell/terms_icon");
    AddText(Place(window, "Title", 20, 160, 580, 60), "Syarat dan Ketentuan", 38,
            TextAnchor::MiddleCenter, kGold, true);
    AddText(Place(window, "Body", 50, 236, 520, 360), kTermsText, 25, TextAnchor::UpperLeft,
            kCream);
    // The box and its label are separate nodes lined up by hand: both are centred at y = 678 (640
    // + 38 and 630 + 48), and the label starts 20 units right of the box. Move them together.
    engine::Toggle* toogle = AddToggle(Place(window, "Toogle", 60, 640, 76, 76));
    AddText(Place(window, "ToogleLabel", 156, 630, 420, 96),
            "Saya setuju dengan Syarat dan Ketentuan", 26, TextAnchor::MiddleLeft, kCream);

    Modal updateModal = AddModal(root, "ForceUpdatePanel", 50, 360, 620, 560, kShellSkin);
    // The variable is reused, so everything placed in window from here on lands in the update
    // panel, not in the terms panel.
    window = updateModal.window;
    AddImage(Place(window, "UpdateIcon", 240, 36, 140, 140), "shell/update_icon");
    AddText(Place(window, "Title", 20, 190, 580, 60), "Pembaruan Diperlukan", 38,
            TextAnchor::MiddleCenter, kGold, true);
    AddText(Place(window, "Body", 50, 262, 520, 130), kUpdateText, 27, TextAnchor::MiddleCenter,
            kCream);
    engine::Node* store = Place(window, "OpenUrlButton", 130, 420, 360, 96);
    AddButton(store, "shell/button_primary", "PERBARUI", 36, palette::kInk);
    store->AddComponent<OpenUrlButton>()->_url = assets.mainConfig.StoreUrl();

    // The manager nodes have zero size and no image; they exist only to carry a component in the
    // scene tree.
    engine::Node* authNode = Place(root, "AuthManager", 0, 0, 0, 0);
    auto* authManager = authNode->AddComponent<AuthManager>();
    authManager->_userCredential = &assets.userCredential;
    authManager->_loginView = loginView;
    authManager->_registerView = registerView;

    engine::Node* splashNode = Place(root, "SplashManager", 0, 0, 0, 0);
    auto* splash = splashNode->AddComponent<SplashManager>();
    splash->_mainConfig = &assets.mainConfig;
    splash->_userCredential = &assets.userCredential;
    splash->_authManager = authManager;
    splash->_titleLogo = logo;
    splash->_resetCredential = false;
    splash->_animationWaitDelay = 2.0f;
    // SplashManager gets the outer panels rather than their windows, so switching one off takes
    // its whole modal with it.
    splash->_tosPanel = tosModal.panel;
    splash->_toogle = toogle;
    splash->_forceUpdatePanel = updateModal.panel;

    // The indicator is created after both modals, and only here does AuthManager get its
    // _loadingManager; until this line runs that field is not wired.
    authManager->_loadingManager = AddLoadingIndicator(root);
}

// A static scene that reads no assets and attaches no manager. The label is centred on the 720 x
// 1280 canvas: 40 + 320 = 360 across and 600 + 40 = 640 down.
void BuildPlaceholderGameScene(engine::Node* root) {
    AddImage(Fill(root, "Background"), "shell/background");
    AddText(Place(root, "GameSceneLabel", 40, 600, 640, 80), "Selamat datang di Narvo!", 40,
            TextAnchor::MiddleCenter, kGold, true);
}

}  // namespace Trelvani
