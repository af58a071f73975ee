#pragma once
// Requests on the libcurl multi interface: Start() hands a request over, Pump() advances every
// transfer without blocking and reports the finished ones on the calling thread. No threads of
// its own; any number of transfers in flight.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "http/http_request.h"

typedef void CURLM;
typedef void CURL;

namespace Trelvani {

struct HttpResponse {
    long status = 0;   // HTTP status; 0 when no answer arrived
    std::string body;  // the answer body; empty after a transport failure
    bool transportFailed = false;
    std::string error;  // libcurl's description of a transport failure
};

class CurlPump {
public:
    using Done = std::function<void(HttpResponse&&)>;

    // An answer body larger than this ends the transfer as a transport failure.
    static constexpr std::size_t kMaxBodyBytes = 16u << 20;

    CurlPump();
    ~CurlPump();  // aborts what is still in flight; their Done callbacks are not called
    CurlPump(const CurlPump&) = delete;
    CurlPump& operator=(const CurlPump&) = delete;

    // Extra CA certificates (PEM file) trusted next to the system's. Peer and host-name
    // verification stay on either way.
    void SetCaFile(std::optional<std::string> caFile) { caFile_ = std::move(caFile); }

    void Start(const HttpRequest& request, Done done);
    // Never blocks. A Done callback may start new requests; one that throws is contained.
    void Pump();
    std::size_t InFlight() const { return transfers_.size(); }

private:
    struct Transfer;
    CURLM* multi_ = nullptr;
    std::map<CURL*, std::unique_ptr<Transfer>> transfers_;
    std::optional<std::string> caFile_;
};

}  // namespace Trelvani
