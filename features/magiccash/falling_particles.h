#pragma once
// A shower of pictures falling from the top edge of the node's rectangle while the node is
// active: banknotes for the money rain, paper bits for the confetti. Each piece sways, spins and
// is removed when it leaves the bottom edge; deactivating the node removes them all.
#include <random>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
}

namespace Trelvani {

class FallingParticles : public engine::Component {
    NARVO_COMPONENT(FallingParticles)
public:
    // Scene-set shape of the shower.
    std::vector<std::string> _sprites{"magiccash/banknote"};  // one picked per piece
    float _perSecond = 12;                                    // pieces started per second
    float _size = 64;                                         // canvas units
    float _fallSpeedMin = 260, _fallSpeedMax = 420;           // canvas units per second
    float _swayAmount = 40;                                   // canvas units either side
    float _spinSpeed = 180;                                   // degrees per second, at most

    std::size_t LiveParticles() const { return _particles.size(); }

    void OnEnable() override;
    void OnDisable() override;
    void Update(float dt) override;

private:
    struct Piece {
        engine::Weak<engine::Node> node;
        float x = 0, y = 0, speed = 0, spin = 0, phase = 0, age = 0;
    };
    void Spawn();
    void Clear();
    std::vector<Piece> _particles;
    float _emitTimer = 0;
    int _spawned = 0;
    std::mt19937 _rng{std::random_device{}()};
};

}  // namespace Trelvani
