#pragma once
// HttpManager: the one REST client of the application, a process-wide component. Callers reach
// it as HttpManager::Instance and use the request operations of HttpClient (SendPostHttp,
// SendGetHttp, SendHttpForImage, CreateApiRequest).
//
// Lifecycle: Awake claims Instance and keeps the node across scene loads (DontDestroyOnLoad);
// when a live manager already holds Instance, this copy reports IsDuplicate() and destroys its
// node (a copy placed by a later scene removes itself). Each frame Update advances the transfers,
// and a routine of the manager finishes, in the end-of-frame pass, the requests whose answers
// arrived in that frame (logging, decoding, callbacks). Requests run on the manager, so they
// complete across scene loads. Destruction releases Instance, destroys the node, and aborts what
// is in flight, without callbacks.
//
// Outside a node (tools, tests of the request layer) the owner calls Awake once and then, per
// frame, Update and EndOfFrame itself.
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "http/http_client.h"

namespace Trelvani {

class HttpManager : public engine::Component, public HttpClient {
    NARVO_COMPONENT(HttpManager)
public:
    static HttpManager* Instance;

    // Scene-set, before Awake: an extra CA certificate file (PEM) for back ends signed by a
    // private CA. Peer and host-name verification are on either way.
    std::optional<std::string> caFile;

    HttpManager() = default;
    ~HttpManager() override;

    void Awake() override;
    // True when another live manager held Instance at Awake; this copy does nothing then.
    bool IsDuplicate() const { return duplicate_; }
    void Update(float deltaTime) override;
    void OnDestroy() override;

private:
    engine::Routine EndOfFrameIenum();
    bool duplicate_ = false;
};

}  // namespace Trelvani
