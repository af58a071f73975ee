#pragma once
// The counting loading indicator: every OpenLoading shows the panel, and the panel hides when as
// many CloseLoading calls have followed. A surplus close is not clamped: the counter goes below
// zero and the next open shows the panel again.
#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
}

namespace Trelvani {

class LoadingManager : public engine::Component {
    NARVO_COMPONENT(LoadingManager)
public:
    // Scene-set.
    engine::Weak<engine::Node> _loadingPanel;

    void OpenLoading();
    void CloseLoading();
    int Counter() const { return _counter; }

private:
    int _counter = 0;
};

}  // namespace Trelvani
