#pragma once
// Carries the REST client in the start-up scene: owns the HttpManager, advances its transfers
// every frame and finishes the answers at the end of each frame. A second host (the start-up
// scene opened again) finds the manager taken and removes its node.
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "http/http_manager.h"

namespace Trelvani {

class HttpManagerHost : public engine::Component {
public:
    const char* TypeName() const override { return "HttpManagerHost"; }

    // Scene-set: an extra CA file for test back ends.
    std::optional<std::string> caFile;

    HttpManager& Manager() { return _manager; }

    void Awake() override;
    void Start() override;
    void Update(float deltaTime) override;
    void OnDestroy() override;

private:
    engine::Routine EndOfFrameIenum();
    HttpManager _manager;
};

}  // namespace Trelvani
