#pragma once
// The game scene on the real engine (fixed step) against an in-process WebSocket server: the
// persistent audio manager, the scene built by the game's own builder, and helpers to step
// frames, read sounds and logs, and make server frames.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/kv_store.h"
#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/gfx/audio.h"
#include "engine/gfx/input.h"
#include "engine/gfx/widgets.h"
#include "machine/gameplay_manager.h"
#include "machine/machine_manager.h"
#include "net/websocket_manager.h"
#include "scenes/game_assets.h"
#include "scenes/game_scene.h"
#include "schema/frame.h"
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"
#include "shell/audio_manager.h"
#include "shell/setting_so.h"
#include "tests/net/ws_test_server.h"
#include "tests/support/pump.h"

namespace narvo::test {

struct Raid {
    std::string target;
    bool success = false;
    int amount = 0;
};

inline std::vector<uint8_t> Frame(NetworkMessage::MessageTag tag,
                                  flatbuffers::FlatBufferBuilder& b) {
    return NetworkMessage::BuildFrame(static_cast<int32_t>(tag),
                                      std::span<const uint8_t>(b.GetBufferPointer(), b.GetSize()));
}

inline std::vector<uint8_t> SpinFrame(const std::vector<std::string>& slots,
                                      const std::string& item, int amount, int multiplier = 1,
                                      std::optional<Raid> raid = std::nullopt) {
    flatbuffers::FlatBufferBuilder b;
    auto itemOffset = b.CreateString(item);
    auto slotOffset = b.CreateVectorOfStrings(slots);
    flatbuffers::Offset<NetworkMessage::BajakResult> bajak = 0;
    if (raid)
        bajak = NetworkMessage::CreateBajakResult(b, b.CreateString(raid->target), raid->amount,
                                                  raid->success);
    b.Finish(
        NetworkMessage::CreateSpinResult(b, itemOffset, amount, slotOffset, bajak, multiplier));
    return Frame(NetworkMessage::MessageTag::SpinResult, b);
}

inline std::vector<uint8_t> AuthedFrame() {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreateWebsocketAuthed(b, b.CreateString("ok")));
    return Frame(NetworkMessage::MessageTag::WebsocketAuthed, b);
}

inline std::vector<uint8_t> GameDataFrame(int coin, int energy, int shield) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreatePlayerGameData(b, coin, energy, 50, shield, 0, 1, 0));
    return Frame(NetworkMessage::MessageTag::PlayerGameData, b);
}

class GameWorld {
public:
    // Builds the game scene and, unless told otherwise, lets the server sign the connection in.
    // `build` makes the scene's tree (the shipped game scene unless a test gives another list of
    // features).
    explicit GameWorld(
        bool signIn = true, std::function<void(engine::Node&)> build = [](engine::Node& root) {
            Trelvani::BuildGameScene(&root);
        }) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Each test process keeps its stores (settings, permissions, tokens) in a directory of its
        // own, so tests running side by side never see each other's choices.
        static const struct ProcessDataDir {
            std::string path;
            ProcessDataDir() {
                char pattern[] = "/tmp/narvo-game-world-XXXXXX";
                if (const char* made = mkdtemp(pattern)) path = made;
            }
            ~ProcessDataDir() {
                std::error_code ignored;
                if (!path.empty()) std::filesystem::remove_all(path, ignored);
            }
        } dataDir;
        if (!dataDir.path.empty()) engine::platform::SetDataDir(dataDir.path);
        auto& assets = Trelvani::Assets();
        assets.mainConfig._isDevelopment = true;
        assets.mainConfig._developmentWSUrl = server.Url();
        assets.mainConfig._developmentUrl = "http://127.0.0.1:9";
        assets.mainConfig.avatarBaseUrl = "http://127.0.0.1:9/avatars/";
        assets.userCredential.username = "kapten";
        assets.userCredential.token = "token-kapten";

        engine = std::make_unique<engine::Engine>();
        engine->SetFixedStep(true);
        engine::audio::SetClock([] { return engine::Time::time(); });
        engine::audio::ClearSounds();

        // Wired before it wakes, as a scene would: the music starts with the main theme.
        engine::Node& audioNode = engine->Root().AddChild("AudioManager");
        audioNode.SetActive(false);
        audio = audioNode.AddComponent<Trelvani::AudioManager>();
        audio->_setting = &setting;
        audio->_mainBGM = Trelvani::MakeMainBGMClip();
        audioNode.SetActive(true);

        // A device that has seen the tutorial: a first run's welcome panel covers the scene.
        engine::KeyValueStore::Default().SetInt("tutorial", 1);
        engine::SceneManager::RegisterScene("GameScene", std::move(build));
        engine::SceneManager::LoadScene("GameScene");
        Step(2);
        hub = Root().GetComponentInChildren<Trelvani::GameplayManager>(true);
        machine = Root().GetComponentInChildren<Trelvani::MachineManager>(true);
        websocket = Root().GetComponentInChildren<Trelvani::Networking::WebsocketManager>(true);
        if (signIn) SignIn();
    }
    ~GameWorld() {
        engine.reset();
        engine::audio::SetClock({});
    }

    void SignIn() {
        if (!server.WaitForConnection()) throw std::runtime_error("no connection");
        if (!StepUntil([&] {
                return websocket->WebSocketState() == Trelvani::Networking::WebSocketState::Open;
            }))
            throw std::runtime_error("not open");
        // The server takes the connection as its current one a moment after the client sees it
        // open; a frame sent before that is lost, so the sign-in frame is offered again.
        bool authed = false;
        for (int attempt = 0; attempt < 20 && !authed; ++attempt) {
            server.Send(AuthedFrame());
            authed = StepUntil([&] { return websocket->IsConnectionAuthed(); },
                               std::chrono::milliseconds(500));
        }
        if (!authed) throw std::runtime_error("not signed in");
        // The signed-in wait sends its fetch commands on the next frames.
        StepUntil([&] { return CountCommand("check-recharge") > 0; });
    }

    engine::Node& Root() { return engine::SceneManager::ActiveSceneRoot(); }
    engine::Node* Find(const std::string& path) { return Root().Find(path); }
    template <typename T>
    T* Get(const std::string& path) {
        engine::Node* n = Find(path);
        return n ? n->GetComponent<T>() : nullptr;
    }

    void Step(int frames = 1) {
        // The window layer starts each frame's input afresh; here the input of a frame is what
        // the test injected since the previous one.
        for (int i = 0; i < frames; ++i) {
            engine->StepFrame();
            engine::Input::NewFrame();
        }
    }
    void Wait(double seconds) { Step(int(seconds * 60 + 0.5)); }
    // Steps frames until pred() holds (the network runs on its own thread); gives up after a
    // hang guard so a broken build fails instead of hanging.
    template <typename Pred>
    bool StepUntil(Pred pred, std::chrono::milliseconds guard = std::chrono::seconds(10)) {
        return PumpUntil([this] { Step(); }, pred, guard);
    }

    // Delivers a frame exactly as the connection's pump would.
    void Deliver(std::vector<uint8_t> frame) { websocket->HandleMessage(std::move(frame)); }

    // Commands the server received with this cid.
    int CountCommand(const std::string& cid) {
        int n = 0;
        const std::string needle = "\"cid\":\"" + cid + "\"";
        for (const auto& m : server.Messages())
            if (std::string(m.begin(), m.end()).find(needle) != std::string::npos) ++n;
        return n;
    }
    bool WaitCommands(const std::string& cid, int count) {
        return StepUntil([&] { return CountCommand(cid) >= count; });
    }

    engine::Node* Tap(const std::string& path) {
        engine::Node* n = Find(path);
        if (!n) return nullptr;
        auto r = n->WorldRect();
        engine::Node* hit = engine::Input::Tap({r.x + r.w / 2, r.y + r.h / 2});
        Step();
        return hit;
    }

    std::vector<engine::SoundRecord> Sounds(const std::string& clip, std::size_t since = 0) {
        std::vector<engine::SoundRecord> out;
        for (auto& s : engine::audio::SoundsSince(since))
            if (s.clip == clip) out.push_back(s);
        return out;
    }
    bool Logged(const std::string& text, std::size_t since, engine::log::Level* level = nullptr) {
        for (auto& l : engine::log::LinesSince(since))
            if (l.text.find(text) != std::string::npos) {
                if (level) *level = l.level;
                return true;
            }
        return false;
    }

    WsTestServer server;
    Trelvani::SettingSO setting;
    std::unique_ptr<engine::Engine> engine;
    Trelvani::AudioManager* audio = nullptr;
    Trelvani::GameplayManager* hub = nullptr;
    Trelvani::MachineManager* machine = nullptr;
    Trelvani::Networking::WebsocketManager* websocket = nullptr;
};

}  // namespace narvo::test
