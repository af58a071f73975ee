// Cost of one engine frame: a 1,000-node tree (a component with an Update on every node) with 200
// running tweens and 100 routines, per frame and as a ratio against an empty frame measured in
// the same run, plus the heap allocations per frame in steady state (global operator new is
// counted in this binary). Budget: <= 0.2 ms per loaded frame, 0 allocations per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

#include "bench/alloc_counter.h"
#include "engine/core/engine.h"

namespace {

// ---- Scene -------------------------------------------------------------------------------------

struct Ticker : engine::Component {
    NARVO_COMPONENT(Ticker)
    float acc = 0;
    void Update(float dt) override { acc += dt; }
};

engine::Routine EveryFrame(int* counter) {
    for (;;) {
        ++*counter;
        co_await engine::NextFrame{};
    }
}

engine::Routine EveryHalfSecond(int* counter) {
    for (;;) {
        co_await engine::WaitSeconds{0.5f};
        ++*counter;
    }
}

struct Loaded {
    int routineCounter = 0;
    std::vector<engine::Node*> nodes;
};

// 10 panels x 9 rows x 10 items = 1,000 nodes below the scene root.
void BuildTree(engine::Node& root, Loaded& l) {
    for (int p = 0; p < 10; ++p) {
        auto& panel = root.AddChild("Panel#" + std::to_string(p));
        panel.AddComponent<Ticker>();
        l.nodes.push_back(&panel);
        for (int r = 0; r < 9; ++r) {
            auto& row = panel.AddChild("Row#" + std::to_string(r));
            row.AddComponent<Ticker>();
            l.nodes.push_back(&row);
            for (int i = 0; i < 10; ++i) {
                auto& item = row.AddChild("Item#" + std::to_string(i));
                item.AddComponent<Ticker>();
                l.nodes.push_back(&item);
            }
        }
    }
    // 200 endless tweens of the four kinds of properties.
    for (int t = 0; t < 200; ++t) {
        engine::Node* n = l.nodes[(t * 5) % l.nodes.size()];
        switch (t % 4) {
            case 0:
                engine::tween::AnchorPosX(n, 50, 0.7f).SetLoops(-1, engine::LoopType::Yoyo);
                break;
            case 1:
                engine::tween::Scale(n, 1.2f, 0.4f)
                    .SetEase(engine::Ease::InOutQuad)
                    .SetLoops(-1, engine::LoopType::Yoyo);
                break;
            case 2:
                engine::tween::RotateZ(n, 360, 2.0f).SetEase(engine::Ease::Linear).SetLoops(-1);
                break;
            case 3:
                engine::tween::Alpha(n, 0.2f, 1.0f)
                    .SetEase(engine::Ease::OutBounce)
                    .SetLoops(-1, engine::LoopType::Yoyo);
                break;
        }
    }
    // 100 routines owned by components: half every frame, half every half second.
    for (int r = 0; r < 100; ++r) {
        auto* owner = l.nodes[(r * 7) % l.nodes.size()]->GetComponent<Ticker>();
        owner->StartRoutine(r % 2 ? EveryFrame(&l.routineCounter)
                                  : EveryHalfSecond(&l.routineCounter));
    }
}

double EmptyFrameNs(int frames) {
    engine::Engine e;
    e.RunFixedStep(60);  // warm up
    auto t0 = std::chrono::steady_clock::now();
    e.RunFixedStep(frames);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / frames;
}

void BM_EmptyFrame(benchmark::State& state) {
    engine::Engine e;
    e.RunFixedStep(60);
    const long long a0 = narvo::bench::Allocations();
    for (auto _ : state) e.StepFrame();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(narvo::bench::Allocations() - a0) /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EmptyFrame);

void BM_LoadedFrame(benchmark::State& state) {
    const double emptyNs = EmptyFrameNs(20000);
    engine::Engine e;
    Loaded l;
    BuildTree(e.Root(), l);
    e.RunFixedStep(120);  // steady state: everything started, the scheduler's vectors grown
    const long long a0 = narvo::bench::Allocations();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) e.StepFrame();
    auto t1 = std::chrono::steady_clock::now();
    const double frames = static_cast<double>(state.iterations());
    const double loadedNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / frames;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(narvo::bench::Allocations() - a0) / frames);
    state.counters["empty_frame_ns"] = benchmark::Counter(emptyNs);
    state.counters["ratio_vs_empty"] = benchmark::Counter(loadedNs / emptyNs);
    state.counters["ms_per_frame"] = benchmark::Counter(loadedNs / 1e6);
    state.counters["nodes"] = benchmark::Counter(static_cast<double>(l.nodes.size()));
    state.counters["tweens"] = benchmark::Counter(engine::tween::ActiveCount());
    state.counters["routines"] =
        benchmark::Counter(static_cast<double>(engine::RunningRoutineCount()));
    benchmark::DoNotOptimize(l.routineCounter);
}
BENCHMARK(BM_LoadedFrame);

}  // namespace

BENCHMARK_MAIN();
