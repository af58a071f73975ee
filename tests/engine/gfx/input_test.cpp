// The per-frame input queries on the real frame loop (fixed step, headless window layer): a press
// is seen by the Update of the frame it belongs to, also when it was released again before that
// Update, and not by the next frame; whatever brought it (SDL events, the engine's own injection,
// the automation channel).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/core/launch_options.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/gfx/automation.h"
#include "engine/gfx/gfx_layer.h"
#include "engine/gfx/input.h"
#include "engine/gfx/widgets.h"

namespace engine {
namespace {

// What the queries answered in one Update.
struct Seen {
    long long frame = 0;
    bool key = false;      // GetKeyDown(SDLK_ESCAPE)
    bool back = false;     // GetBackKeyDown()
    bool pointer = false;  // GetPointerDown()
    bool held = false;     // PointerHeld()
};

class InputProbe : public Component {
    NARVO_COMPONENT(InputProbe)
public:
    std::vector<Seen> seen;
    void Update(float) override {
        seen.push_back({Time::frameCount(), Input::GetKeyDown(SDLK_ESCAPE), Input::GetBackKeyDown(),
                        Input::GetPointerDown(), Input::PointerHeld()});
    }
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine_ = std::make_unique<Engine>();
        LaunchOptions o;
        o.headless = true;
        o.fixedStep = true;
        layer_ = InstallGfx(*engine_, o);
        ASSERT_NE(layer_, nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        probe_ = engine_->Root().AddChild("Probe").AddComponent<InputProbe>();
        engine_->StepFrame();  // the probe starts
        probe_->seen.clear();
    }
    void TearDown() override {
        layer_.reset();
        engine_.reset();
        platform::ResetQuit();
    }
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GfxLayer> layer_;
    InputProbe* probe_ = nullptr;
};

void Push(Uint32 type, auto&& fill) {
    SDL_Event e{};
    e.type = type;
    fill(e);
    SDL_PushEvent(&e);
}

void PushKey(SDL_Keycode key) {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)})
        Push(type, [&](SDL_Event& e) {
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = key;
        });
}

TEST_F(InputTest, APressIsSeenInTheFrameItBelongsToAndNotTheNext) {
    struct Case {
        const char* name;
        std::function<void()> press;  // between two frames
        Seen first;                   // what that frame's Update sees (frame not compared)
        bool heldAfter = false;       // PointerHeld in the frame after
    };
    const std::vector<Case> cases = {
        {"SDL Escape down and up", [] { PushKey(SDLK_ESCAPE); }, {0, true, true, false, false}},
        {"SDL back key down and up", [] { PushKey(SDLK_AC_BACK); }, {0, false, true, false, false}},
        {"SDL letter down and up", [] { PushKey(SDLK_a); }, {0, false, false, false, false}},
        {"SDL mouse click",
         [] {
             for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)})
                 Push(type, [&](SDL_Event& e) {
                     e.button.button = SDL_BUTTON_LEFT;
                     e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                     e.button.x = 600;
                     e.button.y = 40;
                 });
         },
         {0, false, false, true, false}},
        {"SDL finger tap",
         [] {
             for (Uint32 type : {Uint32(SDL_FINGERDOWN), Uint32(SDL_FINGERUP)})
                 Push(type, [](SDL_Event& e) {
                     e.tfinger.x = 0.5f;
                     e.tfinger.y = 0.5f;
                 });
         },
         {0, false, false, true, false}},
        {"InjectKey Escape", [] { Input::InjectKey(SDLK_ESCAPE); }, {0, true, true, false, false}},
        {"Tap",
         [] {
             Input::Tap({600, 40});
         },
         {0, false, false, true, false}},
        {"press held",
         [] {
             Input::PointerDown({600, 40});
         },
         {0, false, false, true, true},
         true},
    };
    for (const auto& c : cases) {
        probe_->seen.clear();
        const long long before = Time::frameCount();
        c.press();
        engine_->StepFrame();
        engine_->StepFrame();
        ASSERT_EQ(probe_->seen.size(), 2u) << c.name;
        const Seen& a = probe_->seen[0];
        const Seen& b = probe_->seen[1];
        EXPECT_EQ(a.frame, before + 1) << c.name;
        EXPECT_EQ(a.key, c.first.key) << c.name;
        EXPECT_EQ(a.back, c.first.back) << c.name;
        EXPECT_EQ(a.pointer, c.first.pointer) << c.name;
        EXPECT_EQ(a.held, c.first.held) << c.name;
        EXPECT_FALSE(b.key || b.back || b.pointer) << c.name;
        EXPECT_EQ(b.held, c.heldAfter) << c.name;
        Input::PointerUp({600, 40});
    }
}

// Under the fixed step the automation channel runs a command after a frame and the frames it
// asks for after that: the key and the tap belong to the frame the command runs.
TEST_F(InputTest, AutomatedKeyAndTapAreSeenInTheFrameTheCommandRuns) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Automation::Host host;
    host.frameCount = [] { return Time::frameCount(); };
    host.time = [] { return Time::time(); };
    Automation automation(std::move(host), /*fixedStep=*/true, fds[0], nullptr);
    engine_->AddFrameHook(Phase::AfterRender, [&] { automation.AfterFrame(); });
    const std::string script =
        "{\"cmd\":\"key\",\"key\":\"Escape\"}\n{\"cmd\":\"step\"}\n"
        "{\"cmd\":\"tap\",\"x\":600,\"y\":40}\n{\"cmd\":\"step\"}\n";
    ASSERT_EQ(write(fds[1], script.data(), script.size()), ssize_t(script.size()));
    close(fds[1]);
    const long long start = Time::frameCount();
    // The first frame runs before the first command is read; the session ends with its input.
    engine_->RunFixedStep(100);
    close(fds[0]);

    std::vector<long long> keys, backs, pointers, held;
    for (const Seen& s : probe_->seen) {
        if (s.key) keys.push_back(s.frame - start);
        if (s.back) backs.push_back(s.frame - start);
        if (s.pointer) pointers.push_back(s.frame - start);
        if (s.held) held.push_back(s.frame - start);
    }
    EXPECT_EQ(probe_->seen.size(), 5u);  // the first frame, key, step, tap, step
    EXPECT_EQ(keys, std::vector<long long>{2});
    EXPECT_EQ(backs, std::vector<long long>{2});
    EXPECT_EQ(pointers, std::vector<long long>{4});
    EXPECT_TRUE(held.empty());
}

// A failing pointer or back-key handler is logged and the input goes on.
TEST_F(InputTest, FailingHandlersAreLogged) {
    Node& n = engine_->Root().AddChild("Listener");
    n.Stretch();
    n.AddComponent<Image>();
    auto* listener = n.AddComponent<PointerListener>();
    int clicks = 0;
    auto down = listener->onPointerDown.Subscribe([](Vec2f) { throw std::runtime_error("boom"); });
    auto click = listener->onClick.Subscribe([&](Vec2f) { ++clicks; });
    auto back = Input::OnBackKey().Subscribe([] { throw std::logic_error("no way back"); });
    engine_->StepFrame();

    const auto mark = log::NextIndex();
    Input::Tap({100, 100});
    Input::InjectKey(SDLK_ESCAPE);
    std::vector<std::string> errors;
    for (const auto& l : log::LinesSince(mark))
        if (l.level == log::Level::Error) errors.push_back(l.text);
    EXPECT_EQ(errors, (std::vector<std::string>{"Pointer handler failed: boom",
                                                "Back key handler failed: no way back"}));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine
