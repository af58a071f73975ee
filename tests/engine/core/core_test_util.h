#pragma once
// Helpers of the engine-core tests: a fresh engine per test and a component that records its
// lifecycle calls.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace coretest {

using Journal = std::vector<std::string>;

// Records "<tag>.<Call>" into a journal; optional hooks run inside Update.
class Recorder : public engine::Component {
    NARVO_COMPONENT(Recorder)
public:
    Recorder(Journal* j, std::string tag) : journal(j), tag(std::move(tag)) {}
    Journal* journal;
    std::string tag;
    bool logUpdates = true;
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onAwake;
    std::function<void(Recorder&)> onEnable;
    std::function<void(Recorder&)> onDestroy;
    int updates = 0;

    void Awake() override {
        Log("Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override {
        Log("OnEnable");
        if (onEnable) onEnable(*this);
    }
    void Start() override { Log("Start"); }
    void Update(float) override {
        ++updates;
        if (logUpdates) Log("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate(float) override {
        if (logUpdates) Log("LateUpdate");
    }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override {
        Log("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }
    void Log(const char* what) {
        if (journal) journal->push_back(tag + "." + what);
    }
};

// A fresh engine on the fixed step for each test.
class CoreTest : public ::testing::Test {
protected:
    CoreTest() : engine_(std::make_unique<engine::Engine>()) {}
    ~CoreTest() override { engine_.reset(); }

    engine::Node& Root() { return engine::SceneManager::ActiveSceneRoot(); }
    void Step(int frames = 1) { engine_->RunFixedStep(frames); }
    long long Frame() const { return engine::Time::frameCount(); }
    engine::Engine& Eng() { return *engine_; }
    // Takes and clears the journal.
    Journal Take() {
        Journal j = std::move(journal_);
        journal_.clear();
        return j;
    }

    Journal journal_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace coretest
