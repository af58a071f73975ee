// The game scene under load, and the client's start-up.
//
// BM_SpinFrameUpdate: one frame of the game scene (built by the game's own builder, signed in
// against an in-process WebSocket server, fixed step) while the reels spin — a new spin result
// is delivered whenever the previous spin ends — update only. Budget: <= 0.5 ms.
// BM_SpinFrameRender: the same with the headless renderer installed on the frame loop, as the
// client runs it (layouts and drawing at 720 x 1280). Budget: <= 8 ms.
// Both report ms_per_frame and a ratio against an empty scene frame of the same kind measured
// in the same run (empty tree; with the renderer: clearing and presenting the empty canvas).
//
// BM_GameScenePeakMemory: the peak resident memory (VmHWM) of a fresh process (this binary run
// again with --game-scene-memory) after ten seconds of the game scene spinning with rendering.
// Budget: <= 80 MB. The baseline is that process's resident memory when its main starts.
//
// BM_StartToSplashFrame: the client binary spawned headless on the fixed step with automation
// and a fresh data directory; the time from the spawn to the answer to the step after the first
// frame in which {"cmd":"scene"} says "SplashScene", i.e. until the splash scene's first frame
// has run. Median of several runs. Budget: <= 200 ms. The baseline is the median time of the
// same binary started with --help (process start, dynamic linking, exit).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/launch_options.h"
#include "engine/gfx/gfx_layer.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/sprite_cache.h"
#include "tests/support/game_world.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A "VmRSS:" / "VmHWM:" line of /proc/<pid>/status, in MB (0 when unreadable).
double StatusMb(const std::string& statusFile, const char* key) {
    double mb = 0;
    if (std::FILE* f = std::fopen(statusFile.c_str(), "r")) {
        char line[256];
        const std::size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0) {
                mb = std::atof(line + n) / 1024.0;  // kB
                break;
            }
        std::fclose(f);
    }
    return mb;
}
double SelfRssMb() { return StatusMb("/proc/self/status", "VmRSS:"); }
double SelfPeakMb() { return StatusMb("/proc/self/status", "VmHWM:"); }

std::unique_ptr<engine::GfxLayer> InstallHeadlessGfx(engine::Engine& e) {
    engine::LaunchOptions o;
    o.headless = true;
    o.fixedStep = true;
    return engine::InstallGfx(e, o);
}

// One empty scene frame, in ms: the bare engine, or the engine with the headless renderer.
double EmptyFrameMs(bool render, int frames) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto e = std::make_unique<engine::Engine>();
    e->SetFixedStep(true);
    std::unique_ptr<engine::GfxLayer> gfx;
    if (render) gfx = InstallHeadlessGfx(*e);
    e->RunFixedStep(60);  // warm up
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) {
        if (gfx) gfx->Invalidate();  // the empty canvas is cleared and shown in every frame
        e->StepFrame();
    }
    const double ms = MsSince(t0) / frames;
    gfx.reset();
    e.reset();
    return ms;
}

// The game scene, signed in, with a spin result ready to be delivered whenever the reels rest.
struct SpinningScene {
    explicit SpinningScene(bool render) {
        engine::SpriteCache::SetAssetsDir(NARVO_SOURCE_ASSETS);
        world = std::make_unique<narvo::test::GameWorld>();
        world->hub->UserModel()->AddUserItem("coin", 1250000);
        if (render) gfx = InstallHeadlessGfx(*world->engine);
        spin = narvo::test::SpinFrame({"flag", "teropong", "steal"}, "coin", 1500);
        for (int i = 0; i < 120; ++i) Frame();  // steady state: two seconds of spinning
    }
    ~SpinningScene() {
        gfx.reset();  // its frame hooks go before the engine does
        world.reset();
    }
    bool Render() const { return gfx != nullptr; }
    // One frame; a new spin starts first when the previous one has ended.
    void Frame() {
        if (!world->machine->IsSpinning()) {
            world->Deliver(spin);
            ++spins;
        }
        if (world->machine->IsSpinning()) ++spinningFrames;
        world->Step();
    }

    std::unique_ptr<narvo::test::GameWorld> world;
    std::unique_ptr<engine::GfxLayer> gfx;
    std::vector<uint8_t> spin;
    long long spins = 0;
    long long spinningFrames = 0;
};

void SpinFrame(benchmark::State& state, bool render, double budgetMs) {
    const double emptyMs = EmptyFrameMs(render, render ? 600 : 20000);
    SpinningScene scene(render);
    if (render && !scene.Render()) {
        state.SkipWithError("no headless canvas");
        return;
    }
    const long long spins0 = scene.spins, spinning0 = scene.spinningFrames;
    std::size_t sprites0 = 0, texts0 = 0;
    if (render) {
        sprites0 = scene.gfx->GetRenderer()->Stats().spriteRasterizations;
        texts0 = scene.gfx->GetRenderer()->Stats().textRasterizations;
    }
    const auto t0 = Clock::now();
    for (auto _ : state) scene.Frame();
    const double frames = double(state.iterations());
    const double ms = MsSince(t0) / frames;
    state.counters["ms_per_frame"] = ms;
    state.counters["empty_frame_ms"] = emptyMs;
    state.counters["ratio_vs_empty"] = ms / emptyMs;
    state.counters["budget_ms"] = budgetMs;
    state.counters["spins"] = double(scene.spins - spins0);
    state.counters["spinning_share"] = double(scene.spinningFrames - spinning0) / frames;
    if (render) {
        const auto& stats = scene.gfx->GetRenderer()->Stats();
        state.counters["draw_calls"] = double(stats.drawCalls);  // of the last frame
        state.counters["sprite_rasterizations"] = double(stats.spriteRasterizations - sprites0);
        state.counters["text_rasterizations"] = double(stats.textRasterizations - texts0);
    }
}

void BM_SpinFrameUpdate(benchmark::State& state) { SpinFrame(state, false, 0.5); }
BENCHMARK(BM_SpinFrameUpdate)->Unit(benchmark::kMillisecond);

void BM_SpinFrameRender(benchmark::State& state) { SpinFrame(state, true, 8.0); }
// Several spins' worth of frames: the reward text and coin effects change what is drawn.
BENCHMARK(BM_SpinFrameRender)->MinTime(4.0)->Unit(benchmark::kMillisecond);

// ---- Child processes ---------------------------------------------------------------------------

std::string ClientBinary() {
    const char* env = std::getenv("NARVO_CLIENT");
    return env && *env ? env : NARVO_CLIENT_BINARY;
}

// A spawned client with pipes on its stdin and stdout.
struct Child {
    pid_t pid = -1;
    int in = -1;   // its stdin
    int out = -1;  // its stdout
    std::string buffer;

    bool Spawn(const std::vector<std::string>& args) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0) return false;
        if (pipe2(fromChild, O_CLOEXEC) != 0) return false;
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 2);
            execve(argv[0], argv.data(), environ);
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        return pid > 0;
    }
    bool Send(const std::string& line) {
        const std::string s = line + "\n";
        return write(in, s.data(), s.size()) == ssize_t(s.size());
    }
    // The next line of its stdout; false on end of file or after the guard.
    bool ReadLine(std::string& line, int guardMs = 10000) {
        const auto until = Clock::now() + std::chrono::milliseconds(guardMs);
        for (;;) {
            if (auto nl = buffer.find('\n'); nl != std::string::npos) {
                line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return true;
            }
            const int left =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                        .count());
            if (left <= 0) return false;
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) return false;
            char chunk[4096];
            const ssize_t n = read(out, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer.append(chunk, std::size_t(n));
        }
    }
    // Waits for the exit (killing it after the guard); its exit status.
    int Reap(int guardMs = 5000) {
        if (in >= 0) close(in);
        in = -1;
        int status = 0;
        const auto until = Clock::now() + std::chrono::milliseconds(guardMs);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > until) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            usleep(1000);
        }
        if (out >= 0) close(out);
        out = -1;
        return status;
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- Peak memory -------------------------------------------------------------------------------

constexpr const char* kMemoryChildFlag = "--game-scene-memory";
constexpr int kMemoryFrames = 600;  // ten seconds of spinning, drawn

// In a fresh process (this binary with kMemoryChildFlag): the resident memory at the start, then
// the game scene spinning with rendering, then the peak; one line "<start> <peak> <now>" in MB.
int MemoryChild() {
    const double start = SelfRssMb();
    double peak = 0, rss = 0;
    {
        SpinningScene scene(true);
        if (!scene.Render()) return 1;
        for (int i = 0; i < kMemoryFrames; ++i) scene.Frame();
        rss = SelfRssMb();
        peak = SelfPeakMb();
    }
    std::printf("%f %f %f\n", start, peak, rss);
    std::fflush(stdout);
    return 0;
}

void BM_GameScenePeakMemory(benchmark::State& state) {
    signal(SIGPIPE, SIG_IGN);
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    for (auto _ : state) {
        Child c;
        std::string line;
        double start = 0, peak = 0, rss = 0;
        if (ec || !c.Spawn({self, kMemoryChildFlag}) || !c.ReadLine(line, 120000) ||
            std::sscanf(line.c_str(), "%lf %lf %lf", &start, &peak, &rss) != 3) {
            if (c.pid > 0) c.Reap();
            state.SkipWithError("the measuring process gave no figures");
            return;
        }
        c.Reap();
        state.counters["peak_rss_mb"] = peak;
        state.counters["rss_in_scene_mb"] = rss;
        state.counters["rss_at_start_mb"] = start;
        state.counters["ratio_vs_start"] = peak / start;
        state.counters["budget_mb"] = 80;
    }
}
BENCHMARK(BM_GameScenePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Start-up ----------------------------------------------------------------------------------

// One start of the client to the splash scene's first frame, in ms (negative on failure).
// `peakMb` receives the client's peak resident memory at that point.
double StartToSplashMs(const std::string& dataDir, double& peakMb) {
    Child c;
    const auto t0 = Clock::now();
    if (!c.Spawn(
            {ClientBinary(), "--headless", "--fixed-step", "--automation", "--data-dir", dataDir}))
        return -1;
    double ms = -1;
    std::string line;
    // Frames run only when asked for: one at a time until the splash scene is the scene, then
    // one more so that its first frame has run.
    for (int frame = 0; frame < 600; ++frame) {
        if (!c.Send(R"({"cmd":"scene"})") || !c.ReadLine(line)) break;
        const bool splash = line.find("\"SplashScene\"") != std::string::npos;
        if (!c.Send(R"({"cmd":"step","frames":1})") || !c.ReadLine(line)) break;
        if (splash) {
            ms = MsSince(t0);
            break;
        }
    }
    peakMb = StatusMb("/proc/" + std::to_string(c.pid) + "/status", "VmHWM:");
    c.Send(R"({"cmd":"quit"})");
    c.Reap();
    return ms;
}

double HelpMs() {
    Child c;
    const auto t0 = Clock::now();
    if (!c.Spawn({ClientBinary(), "--help"})) return -1;
    std::string line;
    while (c.ReadLine(line)) {
    }
    c.Reap();
    return MsSince(t0);
}

void BM_StartToSplashFrame(benchmark::State& state) {
    constexpr int kRuns = 9;
    signal(SIGPIPE, SIG_IGN);  // a client that died must fail the run, not this process
    for (auto _ : state) {
        std::vector<double> starts, helps, peaks;
        int failures = 0;
        for (int run = 0; run < kRuns; ++run) {
            char dir[] = "/tmp/narvo-bench-XXXXXX";
            if (!mkdtemp(dir)) {
                ++failures;
                continue;
            }
            double peak = 0;
            const double ms = StartToSplashMs(dir, peak);
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            if (ms < 0) {
                ++failures;
                continue;
            }
            starts.push_back(ms);
            peaks.push_back(peak);
            helps.push_back(HelpMs());
        }
        if (starts.empty()) {
            state.SkipWithError("the client did not reach the splash scene");
            return;
        }
        const double median = Median(starts), help = Median(helps);
        state.counters["median_ms"] = median;
        state.counters["min_ms"] = *std::min_element(starts.begin(), starts.end());
        state.counters["max_ms"] = *std::max_element(starts.begin(), starts.end());
        state.counters["help_median_ms"] = help;
        state.counters["ratio_vs_help"] = median / help;
        state.counters["client_peak_rss_mb"] = Median(peaks);
        state.counters["runs"] = double(starts.size());
        state.counters["failures"] = failures;
        state.counters["budget_ms"] = 200;
    }
}
BENCHMARK(BM_StartToSplashFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kMemoryChildFlag) == 0) return MemoryChild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
