// Tips, star owners and the star counter in the game scene.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/stars/star_manager.h"
#include "features/stars/star_poin_view.h"
#include "features/tips/tips_manager.h"
#include "http/http_manager.h"
#include "scene_services/other_profile.h"
#include "scene_services/sidemenu_manager.h"
#include "scenes/game_assets.h"
#include "shell/session_store.h"
#include "tests/http/test_http_server.h"
#include "tests/support/game_world.h"

namespace {

using Trelvani::SessionStore;
using Trelvani::TipsManager;

// Path from the scene root to the tips panel. The shown case also uses it as the prefix of the
// picture's path, so both follow a change made here.
constexpr const char* kTipsPanel = "TipsManager/TipsPanel";

// Builds the binary message the server would send with the player's data. The star count is its
// last field and the other values are fixed, so two frames differ in nothing but the stars.
std::vector<uint8_t> StarsFrame(int stars) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreatePlayerGameData(b, 5000, 50, 50, 0, 0, 1, stars));
    return narvo::test::Frame(NetworkMessage::MessageTag::PlayerGameData, b);
}

// A small PNG, as the back end would serve a tip picture.
std::string PngBytes() {
    // An 8 by 8 surface of one colour is enough, since the test asks whether a picture loads and
    // not what it looks like. It goes through a file because IMG_SavePNG writes to a path; reading
    // that file in binary mode keeps every byte as written.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 160, 40));
    const std::string path = ::testing::TempDir() + "narvo-tip.png";
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The four answers of the tips request: only a picture that loads opens the panel and marks the
// run; each failure writes its log line and shows nothing.
TEST(Tips, PanelOpensOnlyOnceThePictureHasLoaded) {
    // Made once before the loop. The picture route below captures these bytes by reference, so
    // they have to outlive each case's server.
    const std::string png = PngBytes();
    ASSERT_FALSE(png.empty());
    struct Case {
        const char* name;
        int status;
        std::string body;  // "@" stands for the address of the served picture
        const char* logged;
        bool shown;
    } cases[] = {
        {"empty address", 200, R"({"imageUrl":""})", nullptr, false},
        {"picture fails", 200, R"({"imageUrl":"@/missing.png"})",
         "Load image, Got error : ", false},
        {"empty answer", 200, "", "error fetch tips. Connection Error", false},
        {"answer that is no record", 200, "[1,", "error fetch tips. Connection Error", false},
        {"picture loads", 200, R"({"imageUrl":"@/tip.png"})", nullptr, true},
    };
    // Each case gets its own server, world and session store, so the mark set by a shown panel
    // cannot reach the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        narvo_test::TestHttpServer rest;
        std::string body = c.body;
        // The server's address is known only once it runs, so it is filled in here: "@/tip.png"
        // becomes the address followed by "/tip.png". A body without "@" is served as it stands.
        if (auto at = body.find('@'); at != std::string::npos) body.replace(at, 1, rest.Url(""));
        rest.Route("/public/tips", [&](const auto&) {
            return narvo_test::TestHttpServer::Reply{c.status, "application/json", body};
        });
        // No route exists for "/missing.png", which is what makes the picture fail in the second
        // case.
        rest.Route("/tip.png", [&](const auto&) {
            return narvo_test::TestHttpServer::Reply{200, "image/png", png};
        });
        narvo::test::GameWorld w;
        // Has to be set before FetchTips, which sends its request to "/public/tips" below this
        // address.
        Trelvani::Assets().mainConfig._developmentUrl = rest.Url("");
        engine::Node& httpNode = w.engine->Root().AddChild("HttpManager");
        httpNode.AddComponent<Trelvani::HttpManager>();
        auto* manager = w.Find("TipsManager")->GetComponent<TipsManager>();
        ASSERT_NE(manager, nullptr);
        SessionStore store;
        // With a store of its own the test can read afterwards whether the manager marked the tips
        // as shown.
        manager->_sessionStore = &store;

        // Taken just before the request, so the log checks below see no lines from building the
        // world.
        const std::size_t since = engine::log::NextIndex();
        manager->FetchTips();
        // This line says that the tips answer has arrived. A picture named in it may still be
        // loading, hence the further waits.
        ASSERT_TRUE(w.StepUntil([&] { return w.Logged("result ", since); }));
        if (c.shown) {
            EXPECT_TRUE(w.StepUntil([&] { return w.Find(kTipsPanel)->ActiveInHierarchy(); }));
        } else if (c.logged) {
            EXPECT_TRUE(w.StepUntil([&] { return w.Logged(c.logged, since); }));
        }
        // Gives a panel or an error line that should not appear 30 more steps to do so, before the
        // checks that it is absent.
        w.Step(30);
        // Covers the empty address and the picture that loads: neither counts as a failure, so
        // neither error line may be written.
        if (!c.logged) {
            EXPECT_FALSE(w.Logged("error fetch tips", since));
            EXPECT_FALSE(w.Logged("Load image, Got error", since));
        }
        EXPECT_EQ(w.Find(kTipsPanel)->ActiveInHierarchy(), c.shown);
        // The mark has to agree with the panel: a failed case leaves it unset, so the tips can
        // still be fetched later in the run.
        EXPECT_EQ(store.AlreadyShowTips(), c.shown);
        const auto requests = rest.Requests();
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/public/tips");
        EXPECT_FALSE(requests[0].HasHeader("token"));
        if (c.shown) {
            EXPECT_NE(
                w.Get<engine::Image>(std::string(kTipsPanel) + "/Window/TipsImage")->GetPicture(),
                nullptr);
            // Once shown in this run, the next start asks for nothing.
            const std::size_t count = rest.Requests().size();
            // Start is called by hand on the manager whose store is now marked. The count includes
            // the picture's request too, so a second fetch of either kind would raise it.
            manager->Start();
            w.Step(10);
            EXPECT_EQ(rest.Requests().size(), count);
        }
    }
}

// Without a transport at all the request error path is taken too.
TEST(Tips, RequestErrorIsLogged) {
    narvo::test::GameWorld w;
    auto* manager = w.Find("TipsManager")->GetComponent<TipsManager>();
    ASSERT_NE(manager, nullptr);
    const std::size_t since = engine::log::NextIndex();
    // The handler is called directly, so no request and no stepping is needed before the checks.
    manager->HandleTipsError("Connection Error");
    EXPECT_TRUE(w.Logged("error fetch tips. Connection Error", since));
    EXPECT_FALSE(w.Find(kTipsPanel)->ActiveInHierarchy());
}

// Opening the list through the side menu event must not add to what an earlier opening left: if
// each one appended its row, the content node would end with three children instead of one.
TEST(StarOwners, ThreeOpeningsListPirtaOnce) {
    narvo::test::GameWorld w;
    constexpr const char* kList =
        "StarManager/StarOwnerView/Panel/PanelContainer/Window/StarOwnerList/Viewport/Content";
    for (int i = 0; i < 3; ++i) {
        Trelvani::SidemenuManager::OnChooseSideMenu.Invoke("para-bintang");
        w.Step(2);
        EXPECT_TRUE(w.Find("StarManager/StarOwnerView/Panel")->ActiveInHierarchy());
    }
    engine::Node* content = w.Find(kList);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->ChildCount(), 1u);
    const std::string row = std::string(kList) + "/StarOwnerListItem#pirta";
    EXPECT_EQ(w.Get<engine::Text>(row + "/UsernameText")->text, "pirta");
    EXPECT_EQ(w.Find(row)->GetComponent<Trelvani::OtherProfileTrigger>()->Username(), "pirta");
}

// The first value is shown without the pulse even when it differs from 0; a later change pulses
// and a repeated value does not.
TEST(StarCounter, FirstValueWithoutThePulse) {
    narvo::test::GameWorld w;
    auto* view = w.Find("TopBar/StarPoin")->GetComponent<Trelvani::StarPoinView>();
    ASSERT_NE(view, nullptr);
    auto* text = w.Get<engine::Text>("TopBar/StarPoin/StarText");
    EXPECT_EQ(text->text, "0");
    // pulses is a running total, not a count per step: 1234 and its repeat leave it at 0, 1235
    // makes it 1 and 1234567 makes it 2. The shown text groups thousands with dots.
    struct Step {
        int stars;
        const char* shown;
        int pulses;
    } steps[] = {
        {1234, "1.234", 0}, {1234, "1.234", 0}, {1235, "1.235", 1}, {1234567, "1.234.567", 2}};
    for (const Step& s : steps) {
        w.Deliver(StarsFrame(s.stars));
        w.Step(2);
        EXPECT_EQ(text->text, s.shown);
        EXPECT_EQ(view->PulseCount(), s.pulses) << s.stars;
    }
    // The pulse grows the number to twice its size and brings it back.
    w.Wait(1.0);
    // One second after the last change the number is still enlarged. The bound of 1.5 lies below
    // the full size of 2, so the check does not depend on the exact frame where the wait ends.
    EXPECT_GT(text->node()->localScale.x, 1.5f);
    w.Wait(1.2);
    EXPECT_FLOAT_EQ(text->node()->localScale.x, 1.f);
}

}  // namespace
