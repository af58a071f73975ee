#pragma once
// An in-process WebSocket server on 127.0.0.1 (port 0) for tests and benchmarks: plain or TLS,
// one io thread, the latest accepted connection is the one the test talks to.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace narvo::test {

struct TestCertificates {
    std::string caPem;          // the throwaway CA's certificate
    std::string serverCertPem;  // issued by the CA for "localhost"
    std::string serverKeyPem;
};
// Generates a fresh CA and a server certificate for DNS name "localhost" (OpenSSL C API).
TestCertificates MakeTestCertificates();

class WsTestServer {
public:
    struct Options {
        bool tls = false;
        TestCertificates certs;
        int refuseStatus = 0;  // non-zero: answer the upgrade with this HTTP status
    };

    explicit WsTestServer(Options options);
    WsTestServer() : WsTestServer(Options{}) {}
    ~WsTestServer();

    uint16_t Port() const;
    std::string Url(const std::string& host = "127.0.0.1") const;  // ws[s]://host:port/ws

    // Each wait gives up after `wait` so a broken client fails the test instead of hanging it.
    // A connection counts once it is upgraded and current: whatever is sent after the wait
    // reaches it.
    bool WaitForConnection(std::chrono::milliseconds wait = std::chrono::seconds(10));
    bool WaitForMessages(std::size_t count,
                         std::chrono::milliseconds wait = std::chrono::seconds(10));
    // The close status the client sent, once its close frame arrived.
    std::optional<uint16_t> WaitForClientClose(
        std::chrono::milliseconds wait = std::chrono::seconds(10));

    std::string LastTarget() const;  // request target of the last upgrade
    std::vector<std::vector<uint8_t>> Messages() const;
    std::size_t Connections() const;

    void Send(std::vector<uint8_t> bytes, bool binary = true);
    // `count` copies of one binary message, pre-framed and written to the socket in one go (for
    // throughput measurements; the server must not be the bottleneck).
    void SendBurst(const std::vector<uint8_t>& message, std::size_t count);
    // Bytes written to the socket as they are (frames built by the caller).
    void SendRaw(std::vector<uint8_t> bytes);
    void Close(uint16_t code);
    void Cut();  // drops the TCP connection without a close frame

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace narvo::test
