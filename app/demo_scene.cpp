// "DemoScene": one of each widget (see widget_demo.h), a spinning badge (tween), a ticking
// counter (routine) and a run counter kept in the persistent key-value store ("demo.runs").
#include "app/demo_scene.h"

#include <string>

#include "app/widget_demo.h"
#include "engine/base/kv_store.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"

namespace narvo {

namespace {

// Spins its node forever and pulses it; both tweens die with the node.
class DemoSpinner : public engine::Component {
    NARVO_COMPONENT(DemoSpinner)
    void Start() override {
        engine::tween::RotateZ(node(), 360, 2.0f)
            .SetRelative()
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1);
        engine::tween::Scale(node(), 1.2f, 0.5f)
            .SetEase(engine::Ease::InOutQuad)
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
};

// Counts seconds in a routine and logs every one.
class DemoTicker : public engine::Component {
    NARVO_COMPONENT(DemoTicker)
public:
    int ticks = 0;
    void Start() override { StartRoutine(Tick()); }

private:
    engine::Routine Tick() {
        for (;;) {
            co_await engine::WaitSeconds{1};
            ++ticks;
            engine::log::Info("demo tick {} (frame {})", ticks, engine::Time::frameCount());
        }
    }
};

// Reads, increments and saves the run counter.
class DemoRunCounter : public engine::Component {
    NARVO_COMPONENT(DemoRunCounter)
    void Awake() override {
        auto& store = engine::KeyValueStore::Default();
        const int runs = store.GetInt("demo.runs", 0) + 1;
        store.SetInt("demo.runs", runs);
        store.Save();
        engine::log::Info("demo run {}", runs);
    }
};

void Build(engine::Node& root) {
    BuildWidgetDemo(root);

    engine::Node& panel = root.AddChild("Panel");
    panel.Stretch();
    panel.SetOffsetMin({40, 40});
    panel.SetOffsetMax({-40, -40});

    engine::Node& title = panel.AddChild("Title");
    title.anchorMin = title.anchorMax = {0.5f, 1.0f};
    title.pivot = {0.5f, 1.0f};
    title.anchoredPosition = {0, -80};
    title.sizeDelta = {560, 80};

    engine::Node& badge = panel.AddChild("Badge");
    badge.sizeDelta = {160, 160};
    badge.AddComponent<DemoSpinner>();

    engine::Node& counter = panel.AddChild("Counter");
    counter.anchorMin = counter.anchorMax = {0.5f, 0.0f};
    counter.pivot = {0.5f, 0.0f};
    counter.anchoredPosition = {0, 120};
    counter.sizeDelta = {400, 60};
    counter.AddComponent<DemoTicker>();

    root.AddChild("Store").AddComponent<DemoRunCounter>();
}

}  // namespace

void RegisterDemoScene() { engine::SceneManager::RegisterScene(kDemoSceneName, Build); }

}  // namespace narvo
