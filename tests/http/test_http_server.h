#pragma once
// A real HTTP/1.1 server on 127.0.0.1 (port chosen by the system) running on its own thread in
// the test process. Routes answer by path; every request is recorded for the test to check.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace narvo_test {

class TestHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;  // in order, as received

        bool HasHeader(std::string_view name) const;
        std::string Header(std::string_view name) const;  // "" when missing
    };
    struct Reply {
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
    };
    using Handler = std::function<Reply(const Request&)>;

    TestHttpServer();
    ~TestHttpServer();

    // Unrouted paths answer 404 with an empty body.
    void Route(const std::string& path, Handler handler);
    std::string Url(std::string_view path) const;
    unsigned short Port() const { return port_; }
    std::vector<Request> Requests() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    unsigned short port_ = 0;
    std::thread thread_;
};

// An address on loopback where nothing listens (a port that was bound and released).
std::string UnusedLoopbackUrl(std::string_view path);

}  // namespace narvo_test
