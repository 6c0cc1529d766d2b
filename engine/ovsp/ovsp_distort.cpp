/*
 * Two memoryless waveshapers that scale the input by drive; only the cubic sigmoid blends in the
 * undriven dry input.
 */
#include "engine/ovsp/ovsp_distort.h"

#include <cmath>

float ovsp_distort_parabolic::process(float in) noexcept {
    const float a = in * drive;
    const float m = std::fabs(a);
    if (m < 0.333333f) return 2.0f * a;
    const float sign = a < 0.0f ? -1.0f : 1.0f;
    if (m > 0.666666f) return sign;
    // At m = 1/3, t = 1 gives 2/3, which matches the linear piece; at m = 2/3, t = 0 gives 1.
    const float t = 2.0f - 3.0f * m;
    return sign * (3.0f - t * t) / 3.0f;
}

float ovsp_distort_cubic_sigmoid::process(float in) noexcept {
    const float a = in * drive;
    if (a == 0.0f) return 0.0f;
    const float b = std::fabs(a);
    float c;
    if (b < 0.39685f) {
        c = 9.0f * b * b * b;
    } else if (b > 0.7631f) {
        c = 1.0f;
    } else {
        const float t = b - 0.7937f;
        c = 9.0f * t * t * t + 1.0f;
    }
    return c * (a < 0.0f ? -1.0f : 1.0f) * mix + (1.0f - mix) * in;
}
