// HTTPS with the caFile setting: a throwaway CA signs the certificate of a TLS server on
// loopback (Python's ssl module); the client trusts it only when the setting names the CA.
#include "http/curl_pump.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/base/log.h"
#include "http/http_client.h"
#include "tests/net/ws_test_server.h"

namespace tls_demo {
// Matches the body {"ok":1} of the server script. The default of 0 differs from the served 1, so a
// 1 proves that the field was decoded.
struct Answer {
    std::int32_t ok = 0;
};
NARVO_JSON_RECORD(Answer, ok)
}  // namespace tls_demo

namespace Trelvani {
namespace {

// Takes the certificate, the key and the number of connections to serve. Binding to port 0 lets
// the system pick a free port, which is printed and flushed at once because the test waits for it
// on the pipe. A refused handshake uses up one turn of the loop too, and after the last turn the
// script ends by itself.
constexpr const char* kServer = R"(
import http.server, ssl, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b'{"ok":1}'
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = ctx.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
for _ in range(int(sys.argv[3])):
    server.handle_request()
)";

// The temporary stream is closed at the end of the statement, so the file is complete before the
// server process reads it.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs one GET to its end by pumping until nothing is in flight. The result is empty if no answer
// came within the bound; a failed transfer still yields a response, with transportFailed set.
std::optional<HttpResponse> Get(CurlPump& pump, const std::string& url) {
    std::optional<HttpResponse> answer;
    HttpRequest r;
    r.url = url;
    r.method = "GET";
    pump.Start(r, [&answer](HttpResponse&& a) { answer = std::move(a); });
    // 100000 rounds of 200 microseconds give a transfer at least 20 seconds before the loop gives
    // up.
    for (int i = 0; i < 100000 && pump.InFlight() > 0; ++i) {
        pump.Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return answer;
}

TEST(CurlTlsTest, TheCaFileSettingAddsTheTestCa) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array,
    // and the name is copied only after the call.
    char dirTemplate[] = "/tmp/narvo-tls-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const auto certs = narvo::test::MakeTestCertificates();
    Write(dir + "/ca.pem", certs.caPem);
    Write(dir + "/cert.pem", certs.serverCertPem);
    Write(dir + "/key.pem", certs.serverKeyPem);
    Write(dir + "/server.py", kServer);

    // Two connections: one without the CA (refused by the client), one with it.
    const std::string command = std::string(NARVO_PYTHON) + " " + dir + "/server.py " + dir +
                                "/cert.pem " + dir + "/key.pem 2 2>/dev/null";
    FILE* server = popen(command.c_str(), "r");
    ASSERT_NE(server, nullptr);
    int port = 0;
    // Blocks until the script prints its port. Its socket is already listening by then, so the
    // first request cannot come too early.
    ASSERT_EQ(std::fscanf(server, "%d", &port), 1);
    const std::string url = "https://localhost:" + std::to_string(port) + "/x";

    // One pump makes both requests, which shows that SetCaFile takes effect on a pump that has
    // already been used.
    CurlPump pump;
    auto refused = Get(pump, url);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->transportFailed);

    pump.SetCaFile(dir + "/ca.pem");
    auto trusted = Get(pump, url);
    ASSERT_TRUE(trusted.has_value());
    EXPECT_FALSE(trusted->transportFailed) << trusted->error;
    EXPECT_EQ(trusted->status, 200);
    EXPECT_EQ(trusted->body, R"({"ok":1})");

    // Waits for the script to exit. It does so after the number of connections given in the
    // command, so that number has to match the requests made above.
    pclose(server);
    std::system(("rm -rf " + dir).c_str());
}

// A certificate for another host name than the one asked for is refused, and the log says why
// (not only that the answer was empty). The same server under its own name is trusted.
TEST(CurlTlsTest, AWrongHostNameIsRefusedAndTheReasonLogged) {
    char dirTemplate[] = "/tmp/narvo-tls-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const auto certs = narvo::test::MakeTestCertificates();  // for "localhost" only
    Write(dir + "/ca.pem", certs.caPem);
    Write(dir + "/cert.pem", certs.serverCertPem);
    Write(dir + "/key.pem", certs.serverKeyPem);
    Write(dir + "/server.py", kServer);
    const std::string command = std::string(NARVO_PYTHON) + " " + dir + "/server.py " + dir +
                                "/cert.pem " + dir + "/key.pem 3 2>/dev/null";
    FILE* server = popen(command.c_str(), "r");
    ASSERT_NE(server, nullptr);
    int port = 0;
    ASSERT_EQ(std::fscanf(server, "%d", &port), 1);

    HttpClient client;
    // Makes one request and returns the decoded value, the number of error callbacks and the last
    // "HTTP request failed" line, empty if there was none. Passing false takes a CA set by an
    // earlier call away again.
    auto get = [&](const std::string& host, bool withCa) {
        client.SetCaFile(withCa ? std::optional<std::string>(dir + "/ca.pem") : std::nullopt);
        std::optional<std::int32_t> ok;
        std::vector<std::string> errors;
        const std::size_t since = engine::log::NextIndex();
        client.SendGetHttp<tls_demo::Answer>(
            "https://" + host + ":" + std::to_string(port) + "/x",
            [&](jsonrec::Answer<tls_demo::Answer> a) {
                // A failed transfer reaches this callback as an absent answer. The exception turns
                // it into a call of the error callback, which is why the first request below
                // expects one error.
                if (!a) throw std::runtime_error("empty answer");
                ok = a->ok;
            },
            [&](const std::string& e) { errors.push_back(e); });
        for (int i = 0; i < 100000 && client.InFlight() > 0; ++i) {
            client.Update();
            client.EndOfFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        client.EndOfFrame();
        std::string failure;
        for (const auto& l : engine::log::LinesSince(since))
            if (l.text.find("HTTP request failed") != std::string::npos) failure = l.text;
        return std::make_tuple(ok, errors.size(), failure);
    };

    // The address reaches the same server and the CA is set, so the name in the certificate is the
    // one thing left to refuse.
    auto [wrongOk, wrongErrors, wrongLine] = get("127.0.0.1", true);
    EXPECT_FALSE(wrongOk.has_value());
    EXPECT_EQ(wrongErrors, 1u);
    EXPECT_NE(wrongLine.find("127.0.0.1"), std::string::npos) << wrongLine;
    EXPECT_NE(wrongLine.find("subject name"), std::string::npos) << wrongLine;

    auto [untrustedOk, untrustedErrors, untrustedLine] = get("localhost", false);
    EXPECT_FALSE(untrustedOk.has_value());
    EXPECT_NE(untrustedLine.find("certificate"), std::string::npos) << untrustedLine;

    // Same server and port with both conditions met. It shows that the two refusals came from the
    // name and the CA, not from a broken server.
    auto [rightOk, rightErrors, rightLine] = get("localhost", true);
    EXPECT_EQ(rightOk, std::optional<std::int32_t>(1));
    EXPECT_EQ(rightErrors, 0u);
    EXPECT_EQ(rightLine, "");

    pclose(server);
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
}  // namespace Trelvani
