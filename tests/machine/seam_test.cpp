// The feature seam: a feature in the game scene's list is built, constructed with the shared
// collaborators, given its frame handlers before the connection opens, and runs its load actions,
// each in list order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/network_listener.h"
#include "player/gameplay_network_listener.h"
#include "scene_services/general_popup_manager.h"
#include "scene_services/scene_services.h"
#include "scenes/game_features.h"
#include "shell/user_credential_so.h"
#include "tests/support/game_world.h"

using namespace narvo::test;
using ::testing::ElementsAre;

namespace {

// Both probes write to one log through a raw pointer, so the test can check how their callbacks
// interleave. The log has to outlive the probes, which is why the test declares it before the
// world that holds them.
struct Probe final : Trelvani::GameFeature {
    Probe(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}

    std::string_view Name() const override { return name; }
    void Build(Trelvani::FeatureScene& scene) override {
        log->push_back("build " + name);
        // A single missing part turns the whole chain false, so the test needs only one flag to
        // cover them.
        sceneParts = scene.root && scene.topBar && scene.deck && scene.gallery &&
                     scene.mainConfig && scene.services && scene.services->popup &&
                     scene.services->sideMenu && scene.services->tooltip &&
                     scene.services->otherProfiles;
    }
    void Construct(const Trelvani::FeatureContext& context) override {
        log->push_back("construct " + name);
        const Trelvani::UserItem* coin = nullptr;
        // Presence alone is not enough here. The popup reached through the services, the one
        // passed in the context and the one found under the scene root must be the same object,
        // the credential must already carry its username, and the user model must already know the
        // coin item.
        collaborators =
            context.emitter && context.rechargeData && context.loadingManager &&
            context.mainConfig && context.userCredentialSO &&
            context.userCredentialSO->username == "kapten" && context.generalPopupManager &&
            context.services && context.services->popup == context.generalPopupManager &&
            context.sceneRoot->GetComponentInChildren<Trelvani::GeneralPopupManager>(true) ==
                context.generalPopupManager &&
            context.userModel &&
            static_cast<const Trelvani::UserModel*>(context.userModel)
                ->TryGetUserItem("coin", coin);
    }
    void RegisterHandlers(Trelvani::Networking::NetworkListener& listener,
                          const Trelvani::FeatureContext& context) override {
        // The connection has not been asked to open yet.
        auto* websocket =
            context.sceneRoot->GetComponentInChildren<Trelvani::Networking::WebsocketManager>(true);
        // A missing websocket or a state other than Closed adds a suffix to the entry, which then
        // no longer matches the exact list in the test.
        log->push_back("handlers " + name +
                       (websocket && websocket->WebSocketState() ==
                                         Trelvani::Networking::WebSocketState::Closed
                            ? ""
                            : " (connection already opening)"));
        // Only the first probe takes the tag, so the test can expect to find it exactly once among
        // the registered tags.
        if (name != "a") return;
        listener.On<NetworkMessage::MessageTag::UserShopData>(
            [this](const NetworkMessage::UserShopData& data) {
                log->push_back(std::string("shop data ") +
                               (data.AlreadyMaxFullEnergy() ? "full" : "not full"));
            });
    }
    std::vector<std::string> LoadActionNames() const override { return {"open_probe_" + name}; }
    void RunLoadAction(std::string_view actionName, const std::string& payload) override {
        // The name is logged as received: the test queues "Open_Probe_A" and expects
        // "open_probe_a" here, so matching ignores case and the feature gets the lower-case form.
        log->push_back("action " + std::string(actionName) + " " + payload);
    }

    std::string name;
    std::vector<std::string>* log;
    bool sceneParts = false;
    bool collaborators = false;
};

std::vector<uint8_t> ShopDataFrame(bool fullEnergy) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreateUserShopData(b, false, fullEnergy));
    return Frame(NetworkMessage::MessageTag::UserShopData, b);
}

}  // namespace

TEST(FeatureSeam, ListOrderForBuildConstructHandlersAndLoadActions) {
    std::vector<std::string> log;
    Probe* a = nullptr;
    Probe* b = nullptr;
    // The queue is static and must be filled before the world is built. It names b before a, to
    // show that actions run in queue order and not in feature order, and holds one entry that
    // neither probe claims.
    Trelvani::GameplayManager::LoadActions = {
        {"OPEN_PROBE_B", "two"}, {"open_elsewhere", "x"}, {"Open_Probe_A", "one"}};
    GameWorld w(false, [&](engine::Node& root) {
        // The shipped list with one probe before it and one after it.
        auto features = Trelvani::GameSceneFeatures();
        auto first = std::make_unique<Probe>("a", &log);
        auto last = std::make_unique<Probe>("b", &log);
        // The raw pointers are taken before the moves, which leave first and last null. The
        // feature list owns the probes from then on.
        a = first.get();
        b = last.get();
        features.insert(features.begin(), std::move(first));
        features.push_back(std::move(last));
        Trelvani::BuildGameScene(&root, std::move(features));
    });
    ASSERT_NE(a, nullptr);
    // Each phase finishes for both probes before the next begins; a feature-by-feature startup
    // would give "build a", "construct a" instead.
    EXPECT_THAT(log,
                ElementsAre("build a", "build b", "construct a", "construct b", "handlers a",
                            "handlers b", "action open_probe_b two", "action open_probe_a one"));
    EXPECT_TRUE(a->sceneParts);
    EXPECT_TRUE(a->collaborators) << "the first feature already sees every shared collaborator";
    EXPECT_TRUE(b->collaborators);
    // Startup empties the queue, the unclaimed entry included, so nothing carries over to a later
    // world.
    EXPECT_TRUE(Trelvani::GameplayManager::LoadActions.empty());

    // The shipped features registered theirs too, the probe's tag joined them once.
    const auto& tags = w.hub->Listener()->RegisteredTags();
    EXPECT_EQ(
        std::count(tags.begin(), tags.end(), int32_t(NetworkMessage::MessageTag::UserShopData)), 1);
    // The authentication tag stays in front even though probe a leads the feature list, so it is
    // registered before the features add theirs.
    EXPECT_EQ(tags.front(), int32_t(NetworkMessage::MessageTag::WebsocketAuthed));

    // Dropping the startup entries lets the last check see only what the delivered frame causes.
    log.clear();
    w.SignIn();
    w.Deliver(ShopDataFrame(true));
    EXPECT_THAT(log, ElementsAre("shop data full"));
}
