/*
 * Exercises the social SDK start-up and the link buttons inside the test process. One case counts
 * the calls a LocalSocialPlatformSdk receives as managers are built and destroyed; the other
 * invokes button clicks on an engine node tree and reads back the addresses recorded by the
 * platform layer. Each starts from its own SDK or a cleared list, since counts and order are what
 * they compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/platform.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "services/social/link_buttons.h"
#include "services/social/social_platform_manager.h"
#include "shell/main_config.h"

namespace Trelvani {
namespace {

TEST(SocialPlatformManager, FirstStartsTheSdkAndASecondChangesNothing) {
    // Declared outside the block so that its counters outlive the first two managers and carry on
    // into the third.
    LocalSocialPlatformSdk sdk;
    {
        SocialPlatformManager first(&sdk);
        EXPECT_EQ(SocialPlatformManager::Instance, &first);
        EXPECT_EQ(sdk.InitCount(), 1);
        EXPECT_EQ(sdk.Activations(), 1);
        SocialPlatformManager second(&sdk);
        EXPECT_EQ(SocialPlatformManager::Instance, &first);
        EXPECT_EQ(sdk.InitCount(), 1);
        EXPECT_EQ(sdk.Activations(), 1);
    }
    // An SDK initialized already is only told of the activation.
    SocialPlatformManager again(&sdk);
    EXPECT_EQ(sdk.InitCount(), 1);
    // One activation from `first` and one from `again`; `second` added none.
    EXPECT_EQ(sdk.Activations(), 2);
}

TEST(LinkButtons, EachTapOpensItsAddressOnce) {
    engine::Engine engine;
    engine::platform::SetHeadless(true);
    engine::platform::ClearOpenedUrls();
    MainConfig config;
    config.instagramUrl = "https://instagram.example/narvo";
    config.whatsAppUrl = "https://wa.example/628123";
    engine::Node& root = engine.Root();
    auto addButton = [&](const char* name) -> engine::Node& {
        engine::Node& n = root.AddChild(name);
        n.AddComponent<engine::Image>();
        n.AddComponent<engine::Button>();
        return n;
    };
    engine::Node& ig = addButton("InstagramButton");
    ig.AddComponent<InstagramBtn>()->_mainConfig = &config;
    engine::Node& wa = addButton("WAButton");
    wa.AddComponent<WABtn>()->_mainConfig = &config;
    engine::Node& other = addButton("OpenUrlButton");
    other.AddComponent<OpenUrlBtn>()->_url = "https://narvo.example/help";

    // The Instagram button is clicked twice, so four entries are expected in click order; a
    // handler bound twice would lengthen the list.
    for (engine::Node* n : {&ig, &wa, &ig, &other})
        n->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(engine::platform::OpenedUrls(),
              (std::vector<std::string>{config.instagramUrl, config.whatsAppUrl,
                                        config.instagramUrl, "https://narvo.example/help"}));
    engine::platform::ClearOpenedUrls();
}

}  // namespace
}  // namespace Trelvani
