#include "ui/tween_animations.h"

#include <cmath>

#include "engine/core/node.h"

namespace Trelvani {

namespace tw = engine::tween;
using engine::LoopType;

float ShortestAngle(float from, float target) {
    // fmod keeps the sign of the difference, so both corrections are needed. From 350 to 10 the
    // difference is -340, which becomes 20, and the result is 370, not 10.
    float delta = std::fmod(target - from, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    if (delta < -180.0f) delta += 360.0f;
    return from + delta;
}

void FlipAnimation::OnEnable() {
    engine::Node* n = node();
    _sequence = tw::NewSequence(this);
    // One cycle lasts 0.5 + 0.4 + 0.5 + 5.5 = 6.9 s.
    _sequence.Append(tw::ScaleX(n, -1.0f, 0.5f))
        .AppendInterval(0.4f)
        .Append(tw::ScaleX(n, 1.0f, 0.5f))
        .AppendInterval(5.5f)
        .SetLoops(-1, LoopType::Restart);
}

void FloatingTween::OnEnable() {
    engine::Node* n = node();
    _tween =
        tw::AnchorPosY(n, n->anchoredPosition.y + _jumpPower, 0.5f).SetLoops(-1, LoopType::Yoyo);
}

void JumpTween::OnEnable() {
    // Each jump goes up and comes down in equal halves, so the rise takes a quarter of a jump's
    // share of the time (out-quad up, back down by the yoyo), as a thrown object moves.
    engine::Node* n = node();
    // 0.5 s over 2 jumps of 2 halves gives 0.125 s; the even loop count ends the yoyo back on the
    // ground.
    const float rise = kJumpDuration / float(kJumps * 2);
    engine::Tween hops = tw::AnchorPosY(n, _jumpPower, rise)
                             .SetRelative()
                             .SetEase(engine::Ease::OutQuad)
                             .SetLoops(kJumps * 2, LoopType::Yoyo);
    _sequence = tw::NewSequence(this);
    _sequence.Append(hops).AppendInterval(_interval).SetLoops(-1, LoopType::Restart);
}

void MoveLeftRight::Start() {
    engine::Node* n = node();
    _tween = tw::AnchorPosX(n, n->anchoredPosition.x + _moveAmount, _duration)
                 .SetSnapping()
                 .SetLoops(-1, LoopType::Yoyo);
}

void RotateLoopTween::Start() {
    engine::Node* n = node();
    _tween = tw::RotateZ(n, ShortestAngle(n->localRotationZ, _toVector.z), _duration)
                 .SetLoops(-1, _loopType);
}

void RotateLoopWithIntervalTween::Start() {
    engine::Node* n = node();
    const float first = ShortestAngle(n->localRotationZ, _toVector.z);
    // Measured from the first target, where the second turn begins, and not from the node's
    // present angle.
    const float second = ShortestAngle(first, _toVector2.z);
    _sequence = tw::NewSequence(this);
    _sequence.Append(tw::RotateZ(n, first, _duration))
        .Append(tw::RotateZ(n, second, _duration))
        .AppendInterval(_interval)
        .SetLoops(-1, LoopType::Restart);
}

void SimpleZoomTween::OnEnable() {
    engine::Node* n = node();
    // Set before the tween is built, so the node stays at zero size throughout the start delay.
    n->localScale = {0, 0, 0};
    _tween = tw::Scale(n, engine::Vec3{1, 1, 1}, _duration)
                 .SetDelay(_delayStart)
                 .SetEase(engine::Ease::InQuad);
}

void ZoomTween::Start() {
    engine::Node* n = node();
    _sequence = tw::NewSequence(this);
    _sequence.Append(tw::Scale(n, _toScale, _duration).SetEase(engine::Ease::InBounce))
        .SetLoops(-1, LoopType::Yoyo);
}

}  // namespace Trelvani
