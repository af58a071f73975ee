/*
 * Coin effects in two layers: static calls go to the current Instance, which starts emitters and
 * sounds, and an emitter turns its count into child nodes that it moves, fades and destroys in
 * Update. Play either spawns the coins at once or queues them for Update to release.
 */
#include "machine/coins_particle_fx.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/gfx/widgets.h"
#include "shell/audio_manager.h"

namespace Trelvani {

CoinsParticleFX* CoinsParticleFX::Instance = nullptr;

CoinsParticleFX::CoinsParticleFX() { Instance = this; }

CoinsParticleFX::~CoinsParticleFX() {
    // An older instance destroyed after a newer one was constructed leaves the newer one
    // registered.
    if (Instance == this) Instance = nullptr;
}

void CoinsParticleFX::PlaySimpleCoin() {
    CoinsParticleFX* fx = Instance;
    if (!fx) return;
    if (fx->_simpleCoinParticle) fx->_simpleCoinParticle->Play();
    AudioManager::PlayClip(fx->_simpleCoinSfx, 1);
}

void CoinsParticleFX::PlayJackpotCoin() {
    CoinsParticleFX* fx = Instance;
    if (!fx) return;
    if (fx->_coinFountainParticle) fx->_coinFountainParticle->Play();
    if (fx->_coinSowerParticle) fx->_coinSowerParticle->Play();
    fx->StartRoutine(fx->JackpotJingleIenum());
}

engine::Routine CoinsParticleFX::JackpotJingleIenum() {
    // Note k plays k waits after the start (0.125 s, 0.25 s, ..., 2.5 s), counted from the start
    // so that rounding each wait to whole frames does not add up.
    const double start = engine::Time::time();
    for (int i = 1; i <= 20; ++i) {
        const double due = start + i * double(_jingleWait.seconds);
        co_await engine::WaitUntil{[due] { return engine::Time::time() >= due - 1e-6; }};
        AudioManager::PlayClip(_jackpotSfx, 1);
    }
}

void CoinParticles::Play() {
    if (_count <= 0) return;
    if (_emitDuration <= 0) {
        for (int i = 0; i < _count; ++i) Spawn();
        return;
    }
    // Repeated plays add to the queue. Ten coins over 2 s give one every 0.2 s, the first on the
    // next Update because the timer starts at 0.
    _pending += _count;
    _emitInterval = _emitDuration / float(_count);
    _emitTimer = 0;
}

void CoinParticles::Spawn() {
    engine::Node* self = node();
    if (!self || !self->InWorld()) return;
    auto uniform = [this](float a, float b) {
        // An equal or reversed range yields a, since the distribution requires that a is not above
        // b.
        return a < b ? std::uniform_real_distribution<float>(a, b)(_rng) : a;
    };
    engine::Node& n = self->AddChild("Coin");
    n.sizeDelta = {_size, _size};
    n.anchoredPosition = {uniform(-_spawnWidth / 2, _spawnWidth / 2),
                          uniform(-_spawnHeight / 2, _spawnHeight / 2)};
    auto* image = n.AddComponent<engine::Image>();
    image->sprite = _sprite;
    image->raycastTarget = false;
    const float angle = uniform(_angleMin, _angleMax) * 3.14159265f / 180.f;
    const float speed = uniform(_speedMin, _speedMax);
    Particle p;
    p.node = &n;
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;
    p.spin = uniform(-360, 360);
    _particles.push_back(p);
}

void CoinParticles::Update(float dt) {
    if (_pending > 0) {
        _emitTimer -= dt;
        // The timer keeps its remainder, so a long frame catches up: with an interval of 0.1, a
        // step of 0.25 from 0 spawns three coins and leaves 0.05.
        while (_pending > 0 && _emitTimer <= 0) {
            Spawn();
            --_pending;
            _emitTimer += _emitInterval;
        }
    }
    for (auto& p : _particles) {
        engine::Node* n = p.node.get();
        if (!n) continue;
        p.age += dt;
        p.vy -= _gravity * dt;
        n->anchoredPosition.x += p.vx * dt;
        n->anchoredPosition.y += p.vy * dt;
        n->localRotationZ += p.spin * dt;
        // With a lifetime of 3 s, alpha stays 1 until age 2 and is 0.5 at age 2.5. The floor of
        // 0.01 prevents a division by zero.
        const float left = 1 - p.age / std::max(_lifetime, 0.01f);
        n->alpha = std::clamp(left * 3, 0.f, 1.f);  // fades out over the last third
        if (p.age >= _lifetime) n->Destroy();
    }
    // Entries are removed after the loop, because erasing inside it would invalidate the
    // iteration; coins whose node was destroyed elsewhere go too.
    std::erase_if(_particles,
                  [](const Particle& p) { return !p.node || p.node->IsDestroyPending(); });
}

}  // namespace Trelvani
