// Throughput of the realtime channel: PlayerGameData frames through receive -> queue -> pump ->
// verify -> dispatch -> PlayerGameDataFetchedMessage -> UserModel, against a bare Beast read loop
// of the same frames from the same server in the same run. The figure is the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "net/client_commands.h"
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

// The baseline: blocking reads on the benchmark thread, with no queue, verification or dispatch.
// Connection and handshake happen before the timed loop.
void BareBeastReadLoop(benchmark::State& state) {
    namespace beast = boost::beast;
    namespace asio = boost::asio;
    narvo::test::WsTestServer server;
    asio::io_context ioc;
    beast::websocket::stream<asio::ip::tcp::socket> ws(ioc);
    asio::ip::tcp::resolver resolver(ioc);
    asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(server.Port())));
    ws.handshake("127.0.0.1", "/ws");
    server.WaitForConnection();
    const auto frame = GameDataFrame();
    beast::flat_buffer buffer;
    uint64_t sum = 0;
    for (auto _ : state) {
        server.SendBurst(frame, kFrames);
        for (std::size_t i = 0; i < kFrames; ++i) {
            // A read appends to the buffer, so the previous message must be dropped first.
            // Otherwise the buffer would grow through the burst and sum would count old bytes
            // again.
            buffer.consume(buffer.size());
            ws.read(buffer);
            sum += buffer.size();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFrames));
    ws.close(beast::websocket::close_code::normal);
}

// Runs the whole client path and counts an iteration as done when the model has reported its
// changes, not when bytes have arrived.
void ChannelPipeline(benchmark::State& state) {
    SetFrameLogging(state.range(0) != 0);
    narvo::test::WsTestServer server;
    WebsocketManager manager;
    UserModel model;
    // Holds pointers to manager and model, so it is declared after them and destroyed before them.
    GameplayNetworkListener listener(&manager, &model);
    listener.StartListening();
    std::size_t changes = 0;
    auto sub =
        UserModel::OnUserItemChanged.Subscribe([&](const UserItemChangedArgs&) { ++changes; });
    bool open = false;
    // OnOpen sets the flag while the loop below pumps Update, so the connection is up before any
    // burst is sent or timed.
    auto s = manager.OnOpen.Subscribe([&] { open = true; });
    manager._wsUrl = server.Url();
    manager.Connect("bench", "bench");
    while (!open) manager.Update();
    const auto frame = GameDataFrame();
    for (auto _ : state) {
        // Each frame is expected to raise seven item changes, even though its values repeat, so an
        // iteration ends at 200,000 * 7 = 1,400,000. Resetting here also discards changes counted
        // before the burst.
        changes = 0;
        server.SendBurst(frame, kFrames);
        // A frame loop: pump, and give the io thread the lock while nothing was waiting.
        while (changes < kFrames * 7) {
            std::size_t before = changes;
            manager.Update();
            if (changes == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // Counts frames, not item changes, to match the baseline's unit.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFrames));
    // The logging switch outlives this function, so it is turned back on for whatever runs next.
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

// Rates use wall time, because CPU time of this thread would leave out the time it spends waiting
// for frames.
BENCHMARK(BareBeastReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
// Arg 0: per-frame info lines off; 1: on (as shipped).
BENCHMARK(ChannelPipeline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodeSpinCommand);
BENCHMARK(EncodeSubmitProfileCommand);

BENCHMARK_MAIN();
