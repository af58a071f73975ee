// Robert Penner's easing equations.
#include "engine/core/ease.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;

float OutBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
// OutBounce flipped in both time and value, so the small bounces come first: t = 0.5 gives 1 -
// 0.7656 = 0.2344.
float InBounce(float t) { return 1 - OutBounce(1 - t); }

float Elastic(float t, bool in) {
    // amplitude 1, period 0.3
    if (t <= 0) return 0;
    // The formulas only come close at the far end: the out form would give about 1.0005 here,
    // because 2^-10 * 0.5 is still left of the wave.
    if (t >= 1) return 1;
    // A shift of a quarter period puts the sine at -1 for t = 0, so the out form starts at 1 * -1
    // + 1 = 0.
    const float p = 0.3f, s = p / 4;
    if (in) {
        t -= 1;
        return -(std::pow(2.0f, 10 * t) * std::sin((t - s) * (2 * kPi) / p));
    }
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * (2 * kPi) / p) + 1;
}
}  // namespace

float EaseEvaluate(Ease e, float t) {
    // The clamp keeps the square roots of the Circ curves away from negative numbers, and lets the
    // Expo cases compare with 0 and 1 exactly.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -0.5f * (std::cos(kPi * t) - 1);
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return -t * (t - 2);
        case Ease::InOutQuad:
            // The InOut power curves run the In curve at double speed and half height, then its
            // mirror image. Here t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart: {
            float u = t - 1;
            return 1 - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8 * t * t * t * t;
            float u = t - 1;
            return 1 - 8 * u * u * u * u;
        }
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint: {
            float u = t - 1;
            // u is at most 0 and an odd power keeps its sign, so the term is added; OutQuart, with
            // an even power, subtracts it.
            return 1 + u * u * u * u * u;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16 * t * t * t * t * t;
            float u = t - 1;
            return 1 + 16 * u * u * u * u * u;
        }
        case Ease::InExpo:
            // Without the test, t = 0 would give 2^-10, about 0.001, instead of 0.
            return t == 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
        case Ease::OutExpo:
            return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t == 0) return 0;
            if (t == 1) return 1;
            return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10)
                            : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: {
            float u = t - 1;
            return std::sqrt(1 - u * u);
        }
        case Ease::InOutCirc:
            return t < 0.5f ? 0.5f * (1 - std::sqrt(1 - 4 * t * t))
                            : 0.5f * (std::sqrt(1 - (2 * t - 2) * (2 * t - 2)) + 1);
        case Ease::InElastic:
            return Elastic(t, true);
        case Ease::OutElastic:
            return Elastic(t, false);
        case Ease::InOutElastic:
            // Both halves meet at 0.5 because Elastic returns exactly 0 and 1 at its ends.
            return t < 0.5f ? 0.5f * Elastic(2 * t, true) : 0.5f + 0.5f * Elastic(2 * t - 1, false);
        case Ease::InBack:
            return t * t * ((kBack + 1) * t - kBack);
        case Ease::OutBack: {
            float u = t - 1;
            return u * u * ((kBack + 1) * u + kBack) + 1;
        }
        case Ease::InOutBack: {
            // Each half is scaled by 0.5, which would also halve the overshoot. The larger factor,
            // about 2.595, brings it back to roughly 0.1.
            const float s = kBack * 1.525f;
            if (t < 0.5f) {
                float u = 2 * t;
                return 0.5f * (u * u * ((s + 1) * u - s));
            }
            float u = 2 * t - 2;
            return 0.5f * (u * u * ((s + 1) * u + s) + 2);
        }
        case Ease::InBounce:
            return InBounce(t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? InBounce(t * 2) * 0.5f : OutBounce(t * 2 - 1) * 0.5f + 0.5f;
        case Ease::Count:
            break;
    }
    return t;
}

const char* EaseName(Ease e) {
    // Indexed by the enum's value, so the order must match the declaration of Ease.
    static const char* const kNames[] = {
        "Linear",       "InSine",  "OutSine",  "InOutSine",  "InQuad",    "OutQuad",
        "InOutQuad",    "InCubic", "OutCubic", "InOutCubic", "InQuart",   "OutQuart",
        "InOutQuart",   "InQuint", "OutQuint", "InOutQuint", "InExpo",    "OutExpo",
        "InOutExpo",    "InCirc",  "OutCirc",  "InOutCirc",  "InElastic", "OutElastic",
        "InOutElastic", "InBack",  "OutBack",  "InOutBack",  "InBounce",  "OutBounce",
        "InOutBounce"};
    auto i = static_cast<unsigned>(e);
    // Count equals the table's length, so it yields "?" too.
    return i < sizeof(kNames) / sizeof(kNames[0]) ? kNames[i] : "?";
}

}  // namespace engine
