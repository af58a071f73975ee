// Throughput of the realtime channel: PlayerGameData frames through receive -> queue -> pump ->
// verify -> dispatch -> PlayerGameDataHandler -> UserModel -> change notices, against a
// bare Beast read loop of the same frames from the same kind of server, both measured in every
// iteration of the same run. Counters (rates in frames per second):
//   bare_fps, full_fps, ratio   the two rates and full/bare (target >= 1.0 with the lines off)
//   io_ns, main_ns              CPU per frame of the client's io thread and of the main thread
//                               (targets <= 200 and <= 150 with the lines off)
//   bare_ns                     CPU per frame of the bare loop's reader
//   allocs                      heap allocations per frame of the whole process
// With the per-frame log lines on (as shipped, console and file sink) the target is >= 1,000,000
// frames/s, and >= 25 times a Python client's rate (ChannelAgainstPythonPeer).
// ChannelMemory: resident memory while the main thread stalls for a second with a burst far
// above the receive queue's bound, and over a 10 M frame burst.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "bench/alloc_counter.h"
#include "engine/base/log.h"
#include "net/client_commands.h"
#include "net/websocket_frames.h"
#include "net/websocket_manager.h"
#include "player/gameplay_network_listener.h"
#include "schema/frame.h"
#include "schema/network_message_generated.h"
#include "tests/net/ws_test_server.h"

using namespace Trelvani;
using namespace Trelvani::Networking;

namespace {

// Frames sent in one burst per iteration, so a measured iteration covers 200,000 messages and not
// one.
constexpr std::size_t kFrames = 200000;

// Builds the one frame both channel benchmarks send: a PlayerGameData payload wrapped by
// BuildFrame under tag 4. Sharing it keeps the two sides comparable, since each receives identical
// bytes.
std::vector<uint8_t> GameDataFrame() {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreatePlayerGameData(b, 123456, 50, 50, 3, 1, 2, 340));
    return NetworkMessage::BuildFrame(4,
                                      std::span<const uint8_t>(b.GetBufferPointer(), b.GetSize()));
}

double ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// CPU time (ns) of this process's thread named `name` (the client names its io thread), from the
// scheduler's own account; -1 when there is none.
double NamedThreadCpuNs(const std::string& name) {
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    double found = -1;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string base = std::string("/proc/self/task/") + e->d_name;
        std::string comm;
        std::getline(std::ifstream(base + "/comm"), comm);
        if (comm != name) continue;
        double ns = -1;
        std::ifstream(base + "/schedstat") >> ns;
        found = ns;
    }
    closedir(dir);
    return found;
}

double ResidentMiB() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// The bare loop: Beast's blocking reads of whole messages on this thread.
struct BareLoop {
    narvo::test::WsTestServer server;
    boost::asio::io_context ioc;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws{ioc};
    boost::beast::flat_buffer buffer;
    uint64_t sum = 0;

    BareLoop() {
        boost::asio::ip::tcp::resolver resolver(ioc);
        boost::asio::connect(ws.next_layer(),
                             resolver.resolve("127.0.0.1", std::to_string(server.Port())));
        ws.handshake("127.0.0.1", "/ws");
        server.WaitForConnection();
    }
    ~BareLoop() {
        boost::beast::error_code ec;
        ws.close(boost::beast::websocket::close_code::normal, ec);
    }
    void Run(const std::vector<uint8_t>& frame, std::size_t count) {
        server.SendBurst(frame, count);
        for (std::size_t i = 0; i < count; ++i) {
            buffer.consume(buffer.size());
            ws.read(buffer);
            sum += buffer.size();
        }
    }
};

// The game's path, pumped as a frame loop pumps it.
struct Pipeline {
    narvo::test::WsTestServer server;
    WebsocketManager manager;
    UserModel model;
    GameplayNetworkListener listener{&manager, &model};
    std::size_t changes = 0;
    engine::Subscription sub;

    Pipeline() {
        listener.StartListening();
        // As the counter displays follow the model: one notice per frame's batch of seven.
        sub = UserModel::OnUserItemsChanged.Subscribe(
            [this](const UserItemsChangedArgs&) { ++changes; });
        bool open = false;
        auto s = manager.OnOpen.Subscribe([&] { open = true; });
        manager._wsUrl = server.Url();
        manager.Connect("bench", "bench");
        while (!open) manager.Update();
        server.WaitForConnection();
    }
    // Pumps until every frame's change notice was heard; a pump that found nothing gives the io
    // thread the processor for a moment, as the gap to the next frame would.
    void Drain(std::size_t count) {
        const std::size_t target = changes + count;
        while (changes < target) {
            const std::size_t before = changes;
            manager.Update();
            if (changes == before) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
};

// Per-frame lines as shipped go to the console and the file: the console is sent to /dev/null
// while they run, so the run's report stays readable.
struct QuietConsole {
    int saved = -1;
    explicit QuietConsole(bool on) {
        if (!on) return;
        engine::log::Flush();
        saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietConsole() {
        if (saved < 0) return;
        engine::log::Flush();
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
};

void ChannelAgainstBareLoop(benchmark::State& state) {
    const bool lines = state.range(0) != 0;
    const auto dir =
        std::filesystem::temp_directory_path() / ("narvo-bench-net-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (lines) engine::log::Init(dir.string());
    SetFrameLogging(lines);
    const auto frame = GameDataFrame();
    BareLoop bare;
    Pipeline full;
    QuietConsole quiet(lines);
    bare.Run(frame, kFrames / 10);  // warm both paths (buffers grown, pages touched)
    full.server.SendBurst(frame, kFrames / 10);
    full.Drain(kFrames / 10);

    double bareSeconds = 0, fullSeconds = 0, bareCpu = 0, mainCpu = 0, ioCpu = 0;
    long long allocs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = ThreadCpuNs();
        bare.Run(frame, kFrames);
        bareCpu += ThreadCpuNs() - c0;
        bareSeconds += SecondsSince(t0);

        full.server.SendBurst(frame, kFrames);  // builds the burst before the clock starts
        const long long a0 = narvo::bench::Allocations();
        const double io0 = NamedThreadCpuNs("narvo-ws");
        t0 = std::chrono::steady_clock::now();
        c0 = ThreadCpuNs();
        full.Drain(kFrames);
        mainCpu += ThreadCpuNs() - c0;
        fullSeconds += SecondsSince(t0);
        ioCpu += NamedThreadCpuNs("narvo-ws") - io0;
        allocs += narvo::bench::Allocations() - a0;
    }
    const double frames = static_cast<double>(state.iterations() * kFrames);
    state.counters["bare_fps"] = frames / bareSeconds;
    state.counters["full_fps"] = frames / fullSeconds;
    state.counters["ratio"] = bareSeconds / fullSeconds;
    state.counters["bare_ns"] = bareCpu / frames;
    state.counters["io_ns"] = ioCpu / frames;
    state.counters["main_ns"] = mainCpu / frames;
    state.counters["allocs"] = static_cast<double>(allocs) / frames;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    benchmark::DoNotOptimize(bare.sum);
    SetFrameLogging(true);
    std::filesystem::remove_all(dir);
}

// The same frames read by a Python client (python_peer.py: python3-websockets, the generated
// FlatBuffers Python code, a dict of the seven counters, no log lines) against the full path
// with the lines on as shipped, both in every iteration of the same run:
//   full_fps, python_fps   the two rates (frames per second)
//   times_python           full_fps / python_fps (target >= 25)
void ChannelAgainstPythonPeer(benchmark::State& state) {
    constexpr std::size_t kPythonFrames = 50000;
    const auto dir =
        std::filesystem::temp_directory_path() / ("narvo-bench-py-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    engine::log::Init(dir.string());
    SetFrameLogging(true);
    setenv("PYTHONPATH", NARVO_PYTHON_SCHEMA_DIR, 1);
    setenv("PYTHONDONTWRITEBYTECODE", "1", 1);
    const auto frame = GameDataFrame();
    Pipeline full;
    QuietConsole quiet(true);
    full.server.SendBurst(frame, kFrames / 10);
    full.Drain(kFrames / 10);

    double fullSeconds = 0, pythonSeconds = 0;
    for (auto _ : state) {
        full.server.SendBurst(frame, kFrames);
        const auto t0 = std::chrono::steady_clock::now();
        full.Drain(kFrames);
        fullSeconds += SecondsSince(t0);

        narvo::test::WsTestServer server;
        const std::string command = std::string("/usr/bin/python3 ") + NARVO_PYTHON_PEER + " " +
                                    server.Url() + " " + std::to_string(kPythonFrames);
        FILE* peer = popen(command.c_str(), "r");
        if (!peer) {
            state.SkipWithError("python peer not started");
            break;
        }
        char line[64] = {};
        const bool ready = std::fgets(line, sizeof line, peer) != nullptr &&
                           std::string_view(line).starts_with("ready") &&
                           server.WaitForConnection();
        if (ready) server.SendBurst(frame, kPythonFrames);
        const bool answered = ready && std::fgets(line, sizeof line, peer) != nullptr;
        const int status = pclose(peer);
        const double fps = answered ? std::atof(line) : 0;
        if (status != 0 || fps <= 0) {
            state.SkipWithError("python peer failed (python3-websockets, python3-flatbuffers?)");
            break;
        }
        pythonSeconds += static_cast<double>(kPythonFrames) / fps;
    }
    const double iterations = static_cast<double>(state.iterations());
    if (fullSeconds > 0 && pythonSeconds > 0) {
        const double fullFps = iterations * kFrames / fullSeconds;
        const double pythonFps = iterations * kPythonFrames / pythonSeconds;
        state.counters["full_fps"] = fullFps;
        state.counters["python_fps"] = pythonFps;
        state.counters["times_python"] = fullFps / pythonFps;
    }
    std::filesystem::remove_all(dir);
}

// Resident memory of the full path (the lines off):
//   stall_growth_MiB  while the main thread does not pump for a second and a burst of 1 M frames
//                     (about 70 MB) waits at the server: the queue fills to its bound and the io
//                     thread stops reading; stall_lost counts frames that never arrived after
//   plateau_MiB       everything the connection's buffers hold after that, over the idle process
//   burst_growth_MiB  growth over the next 10 M frames (50 bursts of 200,000)
// The server's own burst buffer is allocated before each measurement starts.
void ChannelMemory(benchmark::State& state) {
    // The test server's burst buffers (14 MB and 70 MB) live in this process: a fixed mmap
    // threshold gives them back to the system when freed, so they do not count as the client's.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    SetFrameLogging(false);
    const auto frame = GameDataFrame();
    Pipeline full;
    for (auto _ : state) {
        const double idle = ResidentMiB();
        for (int warm = 0; warm < 3; ++warm) {
            full.server.SendBurst(frame, kFrames);
            full.Drain(kFrames);
        }
        constexpr std::size_t kStalled = 1000000;
        full.server.SendBurst(frame, kStalled);
        const double before = ResidentMiB();
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the main thread stalls
        const double stalled = ResidentMiB();
        const std::size_t heard = full.changes;
        full.Drain(kStalled);
        state.counters["stall_growth_MiB"] = stalled - before;
        state.counters["stall_lost"] = static_cast<double>(kStalled - (full.changes - heard));
        state.counters["queue_bound_MiB"] =
            static_cast<double>(kReceiveQueueBound) / (1024.0 * 1024.0);

        const double start = ResidentMiB();
        state.counters["plateau_MiB"] = start - idle;
        double peak = start;
        for (int round = 0; round < 50; ++round) {
            full.server.SendBurst(frame, kFrames);
            full.Drain(kFrames);
            peak = std::max(peak, ResidentMiB());
        }
        state.counters["burst_growth_MiB"] = peak - start;
    }
    SetFrameLogging(true);
}

void EncodeSpinCommand(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = EncodeClientCommand(SpinCC{.multiplier = 1});
        benchmark::DoNotOptimize(text.data());
    }
}

void EncodeSubmitProfileCommand(benchmark::State& state) {
    // The nickname ends in a two-byte UTF-8 character, so the encoder also meets text outside
    // ASCII.
    SubmitProfileCC cmd{.nickname = "Budi Santoso \xC3\xA9", .phone = "081234567890"};
    for (auto _ : state) {
        std::string text = EncodeClientCommand(cmd);
        benchmark::DoNotOptimize(text.data());
    }
}

}  // namespace

// Arg 0: per-frame info lines off; 1: on (as shipped).
BENCHMARK(ChannelAgainstBareLoop)
    ->ArgName("lines")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ChannelAgainstPythonPeer)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChannelMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodeSpinCommand);
BENCHMARK(EncodeSubmitProfileCommand);

BENCHMARK_MAIN();
