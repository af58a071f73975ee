// Profiles in the shipped game scene: the other-player bubble's side and the taps that open no
// bubble, the avatar change's consent (denied, asked, refused and asked again) and a cancelled
// pick.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/base/kv_store.h"
#include "engine/base/platform.h"
#include "engine/core/launch_options.h"
#include "engine/core/node.h"
#include "engine/gfx/picture.h"
#include "engine/gfx/widgets.h"
#include "features/profiles/gallery_picker.h"
#include "http/http_manager.h"
#include "scene_services/other_profile.h"
#include "scene_services/sidemenu_manager.h"
#include "scenes/game_assets.h"
#include "tests/http/test_http_server.h"
#include "tests/support/game_world.h"
#include "tests/support/temp_dir.h"

namespace {

using Trelvani::GalleryPicker;

// Paths of node names joined by slashes. Tests append children such as "/AvatarButton", so the
// constants carry no trailing slash.
constexpr const char* kWindow = "UserProfileManager/ProfileView/Panel/PanelContainer/Window";
constexpr const char* kPopupPanel = "GeneralPopupManager/Panel";
constexpr const char* kPopupText = "GeneralPopupManager/Panel/Window/Text";
constexpr const char* kBubblePanel = "OtherProfileManager/OtherProfileView/Panel";

// The half is an integer division: for width 1001 it is 500, so x 500 gives -1 and 500.5 gives 1.
// With a true half of 500.5 that last case would fall on the left. For width 720, x 360 is still
// left and 360.5 is right.
TEST(BubbleSide, PastTheIntegerHalfOfTheScreenOnly) {
    struct Case {
        float x;
        int width;
        int side;
    } cases[] = {{0, 720, -1},  {359.5f, 720, -1}, {360, 720, -1},   {360.5f, 720, 1},
                 {719, 720, 1}, {500, 1001, -1},   {500.5f, 1001, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Trelvani::BubbleSide(c.x, c.width), c.side) << c.x << " of " << c.width;
}

// The folder: the flag, else the desktop's pictures folder, else ~/Pictures (xdg-user-dir names
// the home folder when no pictures folder is set); PNG and JPEG files only, by name.
TEST(GalleryPickerFolder, FlagThenDesktopFolderThenHomePictures) {
    // The process id keeps test processes that run side by side out of one another's folder.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("narvo-gallery-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The names are created out of order and with mixed-case extensions, so both the sorting and
    // the case-blind extension check show in the result; the .txt and .gif files must be left out.
    for (const char* name : {"b.JPG", "a.png", "c.jpeg", "notes.txt", "d.gif"})
        std::fclose(std::fopen((dir / name).string().c_str(), "wb"));
    // A directory whose name ends in .png: the listing has to look at the file type too, not just
    // at the extension.
    std::filesystem::create_directories(dir / "e.png");
    const char* oldHome = std::getenv("HOME");
    // Copied into a string before setenv runs, since the pointer from getenv may stop being valid
    // once the environment changes.
    const std::string savedHome = oldHome ? oldHome : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // The optional keeps "not set" apart from "set to empty", so the variable is put back only if
    // it was there.
    const std::optional<std::string> savedConfig =
        oldConfig ? std::optional<std::string>(oldConfig) : std::nullopt;
    ::setenv("HOME", dir.string().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");  // no user-dirs file under the new home
    // No Pictures folder was made under `dir`, yet its path is expected: the fallback gives a path
    // without requiring that the folder exists.
    EXPECT_EQ(GalleryPicker::PicturesDir(), dir.string() + "/Pictures");
    engine::LaunchOptions options;
    // HOME still points at `dir` here, so getting `dir` itself, without "/Pictures", shows that
    // the flag wins over the fallback.
    options.picturesDir = dir.string();
    engine::SetCurrentLaunchOptions(options);
    EXPECT_EQ(GalleryPicker::PicturesDir(), dir.string());
    // The launch options are global to the process, so they go back to their defaults before later
    // tests run.
    engine::SetCurrentLaunchOptions(engine::LaunchOptions{});
    ::setenv("HOME", savedHome.c_str(), 1);
    if (savedConfig) ::setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);

    // Full paths, not bare names, sorted by file name: a.png, b.JPG, c.jpeg.
    const std::vector<std::string> expected{(dir / "a.png").string(), (dir / "b.JPG").string(),
                                            (dir / "c.jpeg").string()};
    EXPECT_EQ(GalleryPicker::ListPictures(dir.string()), expected);
    // A folder that does not exist gives an empty list; the call must not throw.
    EXPECT_TRUE(GalleryPicker::ListPictures((dir / "missing").string()).empty());
    // With an error_code, remove_all reports a failed cleanup without throwing, so it cannot fail
    // the test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Fixture for tests that touch state shared by the whole process: the key-value store and the
// launch options. The stored permission is deleted both before and after a test, so each one
// starts as on a new install and writes its own decision if it needs one. Build the GameWorld
// inside the test body, after SetUp has pointed the store at its directory.
class ProfilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A store of this process's own: ctest runs these tests side by side, and the stored
        // decision is what they set. The directory goes when the process ends.
        static const narvo::test::TempDir processData("narvo-profiles-data-");
        // `processData` is a static local, made by the first test and shared by later ones in the
        // process. That is why the permission key still has to be deleted for each test.
        dataDir = processData.Path();
        engine::platform::SetDataDir(dataDir.string());
        engine::KeyValueStore::Default().DeleteKey("gallery.readPermission");
    }
    void TearDown() override {
        engine::KeyValueStore::Default().DeleteKey("gallery.readPermission");
        engine::SetCurrentLaunchOptions(engine::LaunchOptions{});
        std::error_code ec;
        // The path is empty unless WritePicture ran, so tests without pictures have nothing to
        // remove.
        if (!pictures.empty()) std::filesystem::remove_all(pictures, ec);
    }

    // A trigger for `username` (none: Setup never called) centred at canvas x `centreX`.
    engine::Node* AddTrigger(narvo::test::GameWorld& w, const std::string& name, float centreX,
                             const std::string* username) {
        engine::Node& node = w.Root().AddChild(name);
        // Both anchors sit on one corner and the pivot is the centre, so anchoredPosition places
        // the node's centre and `centreX` is its distance from the left edge.
        node.SetAnchors({0, 1}, {0, 1});
        node.pivot = {0.5f, 0.5f};
        node.sizeDelta = {100, 60};
        node.anchoredPosition = {centreX, -600};
        node.AddComponent<engine::Image>()->sprite = "game/pill";
        auto* trigger = node.AddComponent<Trelvani::OtherProfileTrigger>();
        // A null pointer leaves Setup uncalled, which is a different case from a trigger set up
        // with some name.
        if (username) trigger->Setup(*username);
        return &node;
    }

    // ASSERT macros return from the function they stand in, so this helper has to return void. It
    // needs a built world and leaves the profile panel open for taps on its buttons.
    void OpenProfile(narvo::test::GameWorld& w) {
        ASSERT_NE(w.Tap("TopBar/OpenProfileButton"), nullptr);
        ASSERT_TRUE(w.Find("UserProfileManager/ProfileView/Panel")->ActiveInHierarchy());
        w.Wait(0.6);  // the slide-in
    }

    // Fills a folder with one real PNG and one broken one and makes it the picker's folder through
    // the launch options. Call it before the picker opens. Sorted by name, laut.png becomes
    // PictureButton#0 and rusak.png PictureButton#1, which the cancelled-pick test relies on.
    // TearDown removes the folder and resets the options.
    void WritePicture() {
        pictures = std::filesystem::temp_directory_path() /
                   ("narvo-pictures-" + std::to_string(::getpid()));
        std::filesystem::create_directories(pictures);
        // At 300 by 200 the picture is larger than the 256 px limit, so picking it has to scale it
        // down.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 300, 200, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 20, 120, 200, 255));
        IMG_SavePNG(s, (pictures / "laut.png").string().c_str());
        SDL_FreeSurface(s);
        // The .png name gets this file past the listing's extension check, so the failure comes
        // only when the picture is loaded.
        std::FILE* broken = std::fopen((pictures / "rusak.png").string().c_str(), "wb");
        std::fputs("not a picture", broken);
        std::fclose(broken);
        engine::LaunchOptions options;
        options.picturesDir = pictures.string();
        engine::SetCurrentLaunchOptions(options);
    }

    // Set by WritePicture alone; a non-empty value tells TearDown that there is a folder to
    // delete.
    std::filesystem::path pictures;
    std::filesystem::path dataDir;
};

TEST_F(ProfilesTest, BubbleSideFollowsTheTapAndOwnOrUnsetNamesOpenNothing) {
    narvo::test::GameWorld w;
    // Both names have a capital on purpose. The bubble must show "siti", and "Kapten" must count
    // as the player's own name although the player is "kapten", so names are compared without
    // regard to case.
    const std::string siti = "Siti", own = "Kapten";
    AddTrigger(w, "RightTrigger", 660, &siti);
    AddTrigger(w, "HalfTrigger", 360, &siti);
    AddTrigger(w, "OwnTrigger", 200, &own);
    AddTrigger(w, "UnsetTrigger", 100, nullptr);
    engine::Node* panel = w.Find(kBubblePanel);
    engine::Node* bubble = w.Find(std::string(kBubblePanel) + "/Container");
    engine::Node* background = w.Find(std::string(kBubblePanel) + "/Container/BubbleImage");
    ASSERT_TRUE(panel && bubble && background);

    w.Tap("RightTrigger");
    ASSERT_TRUE(panel->ActiveInHierarchy());
    // With pivot x at 0.9, nine tenths of the bubble lie to the left of the tapped point, which
    // keeps it on the screen for a tap near the right edge. The background is mirrored to match,
    // and the pivot itself sits at the trigger's x, 660.
    EXPECT_EQ(bubble->pivot, (engine::Vec2{0.9f, 0.0f}));
    EXPECT_EQ(background->localScale.x, -1.0f);
    EXPECT_NEAR(bubble->WorldPivot().x, 660, 0.01);
    EXPECT_EQ(w.Get<engine::Text>(std::string(kBubblePanel) + "/Container/UsernameText")->text,
              "siti");
    // Hidden by hand so that the next check proves the next tap opened the panel, and not that it
    // was still open.
    panel->SetActive(false);

    // Exactly half the screen width is the left half.
    w.Tap("HalfTrigger");
    ASSERT_TRUE(panel->ActiveInHierarchy());
    EXPECT_EQ(bubble->pivot, (engine::Vec2{0.1f, 0.0f}));
    EXPECT_EQ(background->localScale.x, 1.0f);
    panel->SetActive(false);

    w.Tap("OwnTrigger");
    // The panel was hidden before this tap, so an inactive panel here means the tap opened
    // nothing.
    EXPECT_FALSE(panel->ActiveInHierarchy());
    w.Tap("UnsetTrigger");
    EXPECT_FALSE(panel->ActiveInHierarchy());
}

// The four strings are created before the table, as FlatBuffers requires, and passed in the
// table's order: username, nickname, phone, avatar address.
std::vector<uint8_t> ProfileFrame(const std::string& username, const std::string& nickname,
                                  const std::string& phone, const std::string& avatarUrl) {
    flatbuffers::FlatBufferBuilder b;
    auto u = b.CreateString(username), n = b.CreateString(nickname), p = b.CreateString(phone),
         a = b.CreateString(avatarUrl);
    b.Finish(NetworkMessage::CreatePlayerProfileData(b, u, n, p, a));
    return narvo::test::Frame(NetworkMessage::MessageTag::PlayerProfileData, b);
}

// Each "profile" choice of the side menu opens the panel and fetches the profile; other names
// do nothing; each profile frame refills the panel; a submit sends the fields as typed.
TEST_F(ProfilesTest, SideMenuProfileFetchesAndFramesFillThePanel) {
    narvo::test::GameWorld w;
    engine::Node* panel = w.Find("UserProfileManager/ProfileView/Panel");
    // Taken as a baseline, so the checks below count only fetches sent after this point, whatever
    // the scene sent while starting.
    const int before = w.CountCommand("fetch-profile");
    Trelvani::SidemenuManager::OnChooseSideMenu.Invoke("shop");
    w.Step();
    EXPECT_FALSE(panel->ActiveInHierarchy());
    // "shop" opened the shop, which would lie over the profile panel.
    w.Find("ShopManager/ShopView")->SetActive(false);
    Trelvani::SidemenuManager::OnChooseSideMenu.Invoke("profile");
    // The panel is already open at this second choice, yet it must fetch again: opening and
    // fetching do not depend on each other, hence `before + 2`.
    Trelvani::SidemenuManager::OnChooseSideMenu.Invoke("profile");
    EXPECT_TRUE(panel->ActiveInHierarchy());
    ASSERT_TRUE(w.WaitCommands("fetch-profile", before + 2));
    // WaitCommands proves that two fetches arrived; the extra steps give a surplus one time to
    // show up before the exact count is checked.
    w.Step(5);
    EXPECT_EQ(w.CountCommand("fetch-profile"), before + 2);

    w.Deliver(ProfileFrame("kapten", "Kapten Laut", "0812", ""));
    w.Step();
    auto* name = w.Get<engine::InputField>(std::string(kWindow) + "/NameField");
    auto* phone = w.Get<engine::InputField>(std::string(kWindow) + "/PhoneField");
    EXPECT_EQ(w.Get<engine::Text>(std::string(kWindow) + "/UsernameText")->text, "kapten");
    EXPECT_EQ(name->GetText(), "Kapten Laut");
    EXPECT_EQ(phone->GetText(), "0812");
    // An empty nickname must clear "Kapten Laut" from the field. An empty value in a frame
    // replaces what was there and is not skipped as missing.
    w.Deliver(ProfileFrame("kapten", "", "0899", ""));
    w.Step();
    EXPECT_EQ(name->GetText(), "");
    EXPECT_EQ(phone->GetText(), "0899");

    // Lets the slide-in finish before the tap, as OpenProfile does.
    w.Wait(0.6);
    w.Tap(std::string(kWindow) + "/SubmitButton");
    ASSERT_TRUE(w.WaitCommands("submit-profile", 1));
}

// The bubble's report button opens the report panel for that player; a reason posts the report
// with the credentials. A report taken, or an answer without a body, shows the sent popup; a
// refusal the back end explains shows its own message, never "sent".
TEST_F(ProfilesTest, ReportFromTheBubbleReachesTheBackEnd) {
    struct Case {
        const char* body;
        const char* popup;
    };
    const Case cases[] = {
        {"", "The report has been sent."},
        {R"({"success":true})", "The report has been sent."},
        {R"({"success":false,"message":"pemain tidak ditemukan"})", "pemain tidak ditemukan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Declared before the world, so it is destroyed after it: the server is still there for as
        // long as the world can send requests. Server and world are new in each case, which is why
        // exactly one request is expected below.
        narvo_test::TestHttpServer rest;
        const std::string body = c.body;
        rest.Route("/report", [body](const auto&) {
            return narvo_test::TestHttpServer::Reply{200, "application/json", body};
        });
        narvo::test::GameWorld w;
        // Points the game at the test server before the HttpManager is added and before the report
        // is sent.
        Trelvani::Assets().mainConfig._developmentUrl = rest.Url("");
        engine::Node& httpNode = w.engine->Root().AddChild("HttpManager");
        httpNode.AddComponent<Trelvani::HttpManager>();
        // Mixed case on purpose: the posted body must carry "siti".
        const std::string siti = "SiTi";
        AddTrigger(w, "Trigger", 200, &siti);
        w.Tap("Trigger");
        w.Tap(std::string(kBubblePanel) + "/Container/ReportButton");
        EXPECT_FALSE(w.Find(kBubblePanel)->ActiveInHierarchy());
        engine::Node* reportPanel = w.Find("OtherProfileManager/ReportPlayerView/Panel");
        ASSERT_TRUE(reportPanel->ActiveInHierarchy());
        // The number picks the reason, and the body checked below must hold that button's text,
        // "Kata-kata kasar".
        w.Tap("OtherProfileManager/ReportPlayerView/Panel/Window/ChooseReportReasonButton#1");
        EXPECT_FALSE(reportPanel->ActiveInHierarchy());
        // The report panel closes with the tap, but the popup depends on the server's answer, so
        // it is waited for over several steps.
        ASSERT_TRUE(w.StepUntil([&] { return w.Find(kPopupPanel)->ActiveInHierarchy(); }));
        EXPECT_EQ(w.Get<engine::Text>(kPopupText)->text, c.popup);
        const auto requests = rest.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/report");
        // Compared as raw text, so key order and spacing count as well as the values.
        EXPECT_EQ(requests[0].body, R"({"targetUsername":"siti","reason":"Kata-kata kasar"})");
        EXPECT_EQ(requests[0].Header("username"), "kapten");
        EXPECT_EQ(requests[0].Header("token"), "token-kapten");
    }
}

TEST_F(ProfilesTest, DeniedPermissionShowsThePopupAndNoPicker) {
    narvo::test::GameWorld w;
    // Stored after the world is built, so the decision has to be read from the store later than
    // scene start for this test to pass.
    engine::KeyValueStore::Default().SetInt("gallery.readPermission",
                                            static_cast<int>(GalleryPicker::Permission::Denied));
    OpenProfile(w);
    // Marks the current end of the log, so the check below accepts only lines written from here
    // on.
    const std::size_t since = engine::log::NextIndex();
    w.Tap(std::string(kWindow) + "/AvatarButton");
    EXPECT_TRUE(w.Logged("Read permission denied", since));
    EXPECT_TRUE(w.Find(kPopupPanel)->ActiveInHierarchy());
    EXPECT_EQ(w.Get<engine::Text>(kPopupText)->text, "Read storage permission denied");
    EXPECT_FALSE(w.Find("GalleryPicker/ConsentPanel")->ActiveInHierarchy());
    EXPECT_FALSE(w.Find("GalleryPicker/PickerPanel")->ActiveInHierarchy());
}

TEST_F(ProfilesTest, ConsentAskedOnANewInstallAndAskedAgainAfterARefusal) {
    narvo::test::GameWorld w;
    OpenProfile(w);
    w.Tap(std::string(kWindow) + "/AvatarButton");
    ASSERT_TRUE(w.Find("GalleryPicker/ConsentPanel")->ActiveInHierarchy());
    EXPECT_FALSE(w.Find(kPopupPanel)->ActiveInHierarchy());
    w.Tap("GalleryPicker/ConsentPanel/Window/DenyPermissionButton");
    EXPECT_FALSE(w.Find("GalleryPicker/ConsentPanel")->ActiveInHierarchy());
    EXPECT_FALSE(w.Find("GalleryPicker/PickerPanel")->ActiveInHierarchy());
    EXPECT_EQ(w.Get<engine::Text>(kPopupText)->text, "Read storage permission denied");
    // A refusal in the game's own consent panel is not kept as Denied: the state stays ShouldAsk.
    // Only a stored Denied, as in the test before, leads straight to the popup without asking.
    EXPECT_EQ(GalleryPicker::CheckPermission(), GalleryPicker::Permission::ShouldAsk);

    // The next avatar change asks again; a grant then opens the picker and is kept.
    w.Tap("GeneralPopupManager/Panel/Window/CloseButton");
    // Gives the closed popup time to go before the avatar button is tapped again.
    w.Step(40);
    w.Tap(std::string(kWindow) + "/AvatarButton");
    ASSERT_TRUE(w.Find("GalleryPicker/ConsentPanel")->ActiveInHierarchy());
    w.Tap("GalleryPicker/ConsentPanel/Window/AllowPermissionButton");
    EXPECT_TRUE(w.Find("GalleryPicker/PickerPanel")->ActiveInHierarchy());
    // The grant is read back through CheckPermission, so it holds beyond this one opening of the
    // picker.
    EXPECT_EQ(GalleryPicker::CheckPermission(), GalleryPicker::Permission::Granted);
}

TEST_F(ProfilesTest, CancelledPickUploadsNothingAndKeepsTheAvatar) {
    // The folder and the launch options must be in place before the picker opens, since the picker
    // lists that folder.
    WritePicture();
    narvo::test::GameWorld w;
    engine::KeyValueStore::Default().SetInt("gallery.readPermission",
                                            static_cast<int>(GalleryPicker::Permission::Granted));
    OpenProfile(w);
    auto* avatar = w.Get<engine::Image>(std::string(kWindow) + "/AvatarImage");
    ASSERT_NE(avatar, nullptr);
    // One mark serves the whole test: "Image path: " must be absent after the cancel and present
    // after the real pick.
    const std::size_t since = engine::log::NextIndex();
    w.Tap(std::string(kWindow) + "/AvatarButton");
    ASSERT_TRUE(w.Find("GalleryPicker/PickerPanel")->ActiveInHierarchy());
    ASSERT_NE(w.Find("GalleryPicker/PickerPanel/Window/Grid/PictureButton#0"), nullptr);
    w.Tap("GalleryPicker/PickerPanel/Window/ClosePickerButton");
    w.Step(5);
    EXPECT_FALSE(w.Find("GalleryPicker/PickerPanel")->ActiveInHierarchy());
    EXPECT_FALSE(w.Find(kPopupPanel)->ActiveInHierarchy());
    EXPECT_FALSE(w.Logged("Image path: ", since));
    // No picture was set at the start either, as the profile has loaded none, so null means the
    // avatar is unchanged.
    EXPECT_EQ(avatar->GetPicture(), nullptr);

    // A file that is no picture is logged and changes nothing.
    w.Tap(std::string(kWindow) + "/AvatarButton");
    // Number 1 is rusak.png, second by name. The load fails with a log line, and unlike a refused
    // permission it shows no popup.
    w.Tap("GalleryPicker/PickerPanel/Window/Grid/PictureButton#1");
    EXPECT_TRUE(w.Logged("Couldn't load texture from " + (pictures / "rusak.png").string(), since));
    EXPECT_EQ(avatar->GetPicture(), nullptr);
    EXPECT_FALSE(w.Find(kPopupPanel)->ActiveInHierarchy());

    // Picking the picture shows it at once, scaled to 256 px on its longer side.
    w.Tap(std::string(kWindow) + "/AvatarButton");
    w.Tap("GalleryPicker/PickerPanel/Window/Grid/PictureButton#0");
    EXPECT_TRUE(w.Logged("Image path: " + (pictures / "laut.png").string(), since));
    ASSERT_NE(avatar->GetPicture(), nullptr);
    EXPECT_EQ(avatar->GetPicture()->Width(), 256);
    // The longer side goes from 300 to 256, so the height is 200 * 256 / 300 = 170.67, which must
    // be rounded to 171 and not cut to 170.
    EXPECT_EQ(avatar->GetPicture()->Height(), 171);
}

}  // namespace
