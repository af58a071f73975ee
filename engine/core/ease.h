#pragma once
// Ease curves (Robert Penner's equations; overshoot 1.70158 for Back,
// amplitude 1 / period 0.3 for Elastic). Evaluate maps progress 0..1 to eased progress (0 -> 0,
// 1 -> 1; Back and Elastic overshoot in between).
#include <cstdint>

namespace engine {

enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    Count
};

// The eased progress for t in 0..1 (t is clamped to 0..1).
float EaseEvaluate(Ease ease, float t);
// "OutQuad" etc.; "?" for an out-of-range value.
const char* EaseName(Ease ease);

}  // namespace engine
