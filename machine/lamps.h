#pragma once
// The machine's chasing lights: one lamp on at a time, moving on every 300 ms while the
// component is enabled.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
}

namespace Trelvani {

class Lamps : public engine::Component {
    NARVO_COMPONENT(Lamps)
public:
    static constexpr int kStepMs = 300;

    std::vector<engine::Weak<engine::Node>> _lamps;  // scene-set

    void OnEnable() override;
    void OnDisable() override;

private:
    void Step(std::int32_t index);
    std::int32_t _lampsCount = 0;
    engine::DelayHandle _cancellation;
};

}  // namespace Trelvani
