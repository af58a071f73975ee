// Render time of the demo scene per frame at 720 x 1280, headless, with cached sprite and text
// textures (every frame drawn in full, as when everything moves), against a baseline of clearing
// and presenting an empty canvas in the same run.
// Counters: rasterizations during the measured frames (0 when nothing is rasterized again), the
// heap allocations per frame (global operator new is counted in this binary; the passes over the
// tree allocate nothing) and the process's resident memory.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "app/widget_demo.h"
#include "bench/alloc_counter.h"
#include "engine/core/launch_options.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"
#include "engine/gfx/gfx_layer.h"
#include "engine/gfx/renderer.h"

namespace {

double ResidentMb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Fixture {
    Fixture() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine = std::make_unique<engine::Engine>();
        engine::LaunchOptions o;
        o.headless = true;
        o.fixedStep = true;
        layer = engine::InstallGfx(*engine, o);
    }
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::GfxLayer> layer;
};

void BM_EmptyCanvas(benchmark::State& state) {
    Fixture f;
    engine::Renderer* r = f.layer->GetRenderer();
    for (auto _ : state) {
        r->BeginFrame();
        r->EndFrame();
    }
}
BENCHMARK(BM_EmptyCanvas)->Unit(benchmark::kMillisecond);

void BM_DemoSceneFrame(benchmark::State& state) {
    Fixture f;
    narvo::BuildWidgetDemo(f.engine->Root());
    for (int i = 0; i < 10; ++i) f.engine->StepFrame();  // textures made once
    auto& stats = f.layer->GetRenderer()->Stats();
    const std::size_t sprites = stats.spriteRasterizations, texts = stats.textRasterizations;
    const long long a0 = narvo::bench::Allocations();
    for (auto _ : state) {
        f.layer->Invalidate();  // drawn although nothing changed: the cost of a full frame
        f.layer->Render();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(narvo::bench::Allocations() - a0) /
                           static_cast<double>(state.iterations()));
    state.counters["sprite_rasterizations"] = double(stats.spriteRasterizations - sprites);
    state.counters["text_rasterizations"] = double(stats.textRasterizations - texts);
    state.counters["draw_calls"] = double(stats.drawCalls);
    state.counters["rss_mb"] = ResidentMb();
}
BENCHMARK(BM_DemoSceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
