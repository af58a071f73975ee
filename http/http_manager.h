#pragma once
// HttpManager: the one REST client of the application, a process-wide object (kept across scene
// loads). Callers reach it as HttpManager::Instance and use the request operations of
// HttpClient (SendPostHttp, SendGetHttp, SendHttpForImage, CreateApiRequest).
//
// Lifecycle: Awake() claims Instance; when a live manager already holds it, this copy reports
// IsDuplicate() and its object is to be destroyed (a copy placed by a later scene removes
// itself). Each frame Update() advances the transfers and EndOfFrame() finishes the requests
// whose answers arrived in that frame. Destruction releases Instance and aborts what is in
// flight, without callbacks.
#include <optional>
#include <string>

#include "http/http_client.h"

namespace Trelvani {

class HttpManager : public HttpClient {
public:
    static HttpManager* Instance;

    // Settings, set before Awake: an extra CA certificate file (PEM) for back ends signed by a
    // private CA. Peer and host-name verification are on either way.
    std::optional<std::string> caFile;

    HttpManager() = default;
    ~HttpManager() override;

    void Awake();
    // True when another live manager held Instance at Awake; this copy does nothing then.
    bool IsDuplicate() const { return duplicate_; }
    void Update(float deltaTime);
    void OnDestroy();

private:
    bool duplicate_ = false;
};

}  // namespace Trelvani
