#pragma once
// Endless decorative animations that a scene attaches to user-interface nodes. Positions,
// rotations and scales are those of the component's own node, local to its parent; the current
// value is the one at the moment the animation is built. Animations built when the component is
// enabled are built again at each enabling and keep running when it is disabled.
#include "engine/core/component.h"
#include "engine/core/geometry.h"
#include "engine/core/tween.h"

namespace Trelvani {

// Each enabling: scale x to -1 in 0.5 s, wait 0.4 s, scale x to 1 in 0.5 s, wait 5.5 s; endless.
class FlipAnimation : public engine::Component {
    NARVO_COMPONENT(FlipAnimation)
public:
    void OnEnable() override;
    engine::Sequence Animation() const { return _sequence; }

private:
    engine::Sequence _sequence;
};

// Each enabling: position y up by _jumpPower in 0.5 s and back; endless.
class FloatingTween : public engine::Component {
    NARVO_COMPONENT(FloatingTween)
public:
    float _jumpPower = 0;

    void OnEnable() override;
    engine::Tween Animation() const { return _tween; }

private:
    engine::Tween _tween;
};

// Each enabling: two jumps of height _jumpPower from the current position back to it in 0.5 s,
// then a wait of _interval; endless.
class JumpTween : public engine::Component {
    NARVO_COMPONENT(JumpTween)
public:
    static constexpr int kJumps = 2;
    static constexpr float kJumpDuration = 0.5f;

    float _jumpPower = 0;
    float _interval = 4;

    void OnEnable() override;
    engine::Sequence Animation() const { return _sequence; }

private:
    engine::Sequence _sequence;
};

// At start: position x by _moveAmount in _duration and back, in whole units; endless.
class MoveLeftRight : public engine::Component {
    NARVO_COMPONENT(MoveLeftRight)
public:
    float _moveAmount = 3;
    float _duration = 1;

    void Start() override;
    engine::Tween Animation() const { return _tween; }

private:
    engine::Tween _tween;
};

// At start: rotation to _toVector (the shortest way) in _duration; endless with _loopType.
// Nodes turn about z only, so only the z angle of the vector is used.
class RotateLoopTween : public engine::Component {
    NARVO_COMPONENT(RotateLoopTween)
public:
    engine::Vec3 _toVector{0, 0, 9};
    float _duration = 0.5f;
    engine::LoopType _loopType = engine::LoopType::Yoyo;

    void Start() override;
    engine::Tween Animation() const { return _tween; }

private:
    engine::Tween _tween;
};

// At start: rotation to _toVector, then to _toVector2 (each the shortest way, in _duration),
// then a wait of _interval; endless.
class RotateLoopWithIntervalTween : public engine::Component {
    NARVO_COMPONENT(RotateLoopWithIntervalTween)
public:
    engine::Vec3 _toVector{0, 0, 9};
    engine::Vec3 _toVector2{0, 0, 9};
    float _duration = 0.5f;
    float _interval = 0.5f;

    void Start() override;
    engine::Sequence Animation() const { return _sequence; }

private:
    engine::Sequence _sequence;
};

// Each enabling: scale set to 0, then after _delayStart seconds scale to 1 in _duration
// (in-quad), once.
class SimpleZoomTween : public engine::Component {
    NARVO_COMPONENT(SimpleZoomTween)
public:
    float _duration = 0.5f;
    float _delayStart = 0;

    // Takes effect at the next enabling.
    void SetDelayStart(float delayStart) { _delayStart = delayStart; }
    void OnEnable() override;
    engine::Tween Animation() const { return _tween; }

private:
    engine::Tween _tween;
};

// At start: scale to _toScale in _duration (in-bounce) and back; endless.
class ZoomTween : public engine::Component {
    NARVO_COMPONENT(ZoomTween)
public:
    engine::Vec3 _toScale{1.1f, 1.1f, 0};
    float _duration = 1;

    void Start() override;
    engine::Sequence Animation() const { return _sequence; }

private:
    engine::Sequence _sequence;
};

// The angle equal to `target` (modulo 360) that lies nearest to `from`, so a rotation from
// `from` to it turns the shortest way.
float ShortestAngle(float from, float target);

}  // namespace Trelvani
