/*
 * Emits pieces at a steady rate, moves them each frame and drops those that have fallen out. A
 * piece's y is measured downward from the top edge and its x is the line it sways around; Update
 * turns both into the node's position. Disabling clears every piece, and enabling starts afresh.
 */
#include "features/magiccash/falling_particles.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"

namespace Trelvani {

void FallingParticles::OnEnable() {
    Clear();
    _emitTimer = 0;
    // A first handful at once, spread over the upper half, so the shower is there right away.
    for (int i = 0; i < 6; ++i) {
        Spawn();
        Piece& p = _particles.back();
        p.y = std::uniform_real_distribution<float>(0, node()->RectSize().y * 0.5f)(_rng);
    }
}

void FallingParticles::OnDisable() { Clear(); }

void FallingParticles::Clear() {
    for (Piece& p : _particles)
        if (auto* n = p.node.get()) n->Destroy();
    _particles.clear();
}

void FallingParticles::Spawn() {
    if (_sprites.empty()) return;
    const engine::Vec2 area = node()->RectSize();
    Piece p;
    p.x = std::uniform_real_distribution<float>(0, std::max(1.0f, area.x))(_rng);
    // With a centred pivot, a piece at -64 has its lower edge at -32, so it enters from out of
    // sight.
    p.y = -_size;
    p.speed = std::uniform_real_distribution<float>(_fallSpeedMin, _fallSpeedMax)(_rng);
    p.spin = std::uniform_real_distribution<float>(-_spinSpeed, _spinSpeed)(_rng);
    p.phase = std::uniform_real_distribution<float>(0, 6.2832f)(_rng);
    const std::string& sprite =
        _sprites[std::uniform_int_distribution<std::size_t>(0, _sprites.size() - 1)(_rng)];
    engine::Node& piece = node()->AddChild("Piece#" + std::to_string(_spawned++));
    piece.anchorMin = piece.anchorMax = {0, 1};
    piece.pivot = {0.5f, 0.5f};
    piece.sizeDelta = {_size, _size};
    auto* image = piece.AddComponent<engine::Image>();
    image->sprite = sprite;
    image->raycastTarget = false;
    p.node = &piece;
    _particles.push_back(p);
}

void FallingParticles::Update(float dt) {
    _emitTimer += dt * _perSecond;
    // A slow frame starts several pieces: 0.25 seconds at 12 per second gives 3. The fraction left
    // over carries into the next frame.
    while (_emitTimer >= 1) {
        _emitTimer -= 1;
        Spawn();
    }
    const float bottom = node()->RectSize().y + _size;
    for (std::size_t i = 0; i < _particles.size();) {
        Piece& p = _particles[i];
        engine::Node* n = p.node.get();
        p.age += dt;
        p.y += p.speed * dt;
        if (!n || p.y > bottom) {
            if (n) n->Destroy();
            // The last piece fills the gap, so the index must not advance or that piece would miss
            // this frame's step.
            _particles[i] = _particles.back();
            _particles.pop_back();
            continue;
        }
        // Negated because the node's y grows upward from its top-left anchor.
        n->anchoredPosition = {p.x + _swayAmount * std::sin(p.phase + p.age * 3.0f), -p.y};
        n->localRotationZ += p.spin * dt;
        ++i;
    }
}

}  // namespace Trelvani
