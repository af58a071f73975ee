// The echo client of the conformance run: connects over the net library to every case of a
// conformance server in turn (<base>/runCase?case=N for N = 1..count) and sends back each
// message it receives, text as text and binary as binary, until the case's connection closes.
// Liveness pings are off, so nothing but the echoes and the protocol's own answers is sent.
//
// usage: ws_echo_client ws://127.0.0.1:PORT COUNT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/base/log.h"
#include "net/websocket_client.h"

using namespace Trelvani::Networking;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ws://127.0.0.1:PORT COUNT\n", argv[0]);
        return 2;
    }
    const std::string base = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    if (count <= 0 || count > 100000) {
        std::fprintf(stderr, "COUNT must be from 1 to 100000\n");
        return 2;
    }
    int stuck = 0;
    for (long n = 1; n <= count; ++n) {
        WebsocketClientOptions options;
        options.pingInterval = std::chrono::milliseconds(0);
        WebsocketClient client(base + "/runCase?case=" + std::to_string(n), options);
        bool closed = false;
        client.SetCallbacks({
            nullptr,
            nullptr,
            [&](uint16_t) { closed = true; },
            [&](MessageType type, std::vector<uint8_t>&& message) {
                client.Send(type, std::move(message));
            },
        });
        client.Connect();
        // Every case ends within a few seconds; this guard only keeps a broken run bounded.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!closed && std::chrono::steady_clock::now() < until) {
            if (client.Pump() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (!closed) {
            std::fprintf(stderr, "case %ld did not end\n", n);
            ++stuck;
        }
    }
    return stuck == 0 ? 0 : 1;
}
