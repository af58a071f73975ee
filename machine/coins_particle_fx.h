#pragma once
// Coin effects: a small burst with a clink for an ordinary coin reward, and for a jackpot a
// fountain, a shower and a jingle of twenty notes over 2.5 s. CoinParticles is the emitter: coin
// sprites that fly, fall, spin and fade, made as children of its node and removed when done.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"
#include "engine/gfx/audio.h"

namespace engine {
class Node;
}

namespace Trelvani {

class CoinParticles : public engine::Component {
    NARVO_COMPONENT(CoinParticles)
public:
    // Scene-set shape of the effect.
    std::string _sprite = "game/coin";
    int _count = 12;                         // particles per play
    float _emitDuration = 0;                 // 0: all at once; else spread over this many seconds
    float _lifetime = 1.0f;                  // seconds each particle lives
    float _size = 48;                        // canvas units
    float _speedMin = 300, _speedMax = 600;  // canvas units per second
    float _angleMin = 60, _angleMax = 120;   // degrees, 90 = straight up
    float _gravity = 900;                    // canvas units per second squared, downwards
    float _spawnWidth = 0;                   // particles start spread over this width
    float _spawnHeight = 0;                  // ... and this height

    void Play();
    std::size_t LiveParticles() const { return _particles.size(); }

    void Update(float dt) override;

private:
    void Spawn();
    struct Particle {
        engine::Weak<engine::Node> node;
        float vx = 0, vy = 0, spin = 0, age = 0;
    };
    std::vector<Particle> _particles;
    int _pending = 0;
    float _emitTimer = 0;
    float _emitInterval = 0;
    std::mt19937 _rng{std::random_device{}()};
};

class CoinsParticleFX : public engine::Component {
    NARVO_COMPONENT(CoinsParticleFX)
public:
    // The component created last.
    static CoinsParticleFX* Instance;

    // Scene-set.
    CoinParticles* _simpleCoinParticle = nullptr;
    engine::AudioClip _simpleCoinSfx;
    CoinParticles* _coinFountainParticle = nullptr;
    CoinParticles* _coinSowerParticle = nullptr;
    engine::AudioClip _jackpotSfx;

    CoinsParticleFX();
    ~CoinsParticleFX() override;

    static void PlaySimpleCoin();
    static void PlayJackpotCoin();

private:
    engine::Routine JackpotJingleIenum();
    const engine::WaitSeconds _jingleWait{0.125f};
};

}  // namespace Trelvani
