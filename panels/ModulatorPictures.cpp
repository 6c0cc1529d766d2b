/*
 * Samples the engine's LFO shape and response curve into fixed arrays for drawing. functionPicture
 * evaluates responseCurve once per sample and lays the result out twice: rising, then mirrored as
 * the fall.
 */
#include "panels/ModulatorPictures.h"

#include <algorithm>

namespace zorvalinth {

std::array<float, kLfoPictureSamples> lfoPicture(const dsp::LfoShape& shape, float phase) {
    std::array<float, kLfoPictureSamples> samples{};
    for (int k = 0; k < kLfoPictureSamples; ++k) {
        // The phase shifts the start of the cycle. For example, phase 0.5 and k = 48 give x = 1.0,
        // which wraps to 0.
        float x = float(k) / float(kLfoPictureSamples - 1) + phase;
        if (x >= 1.0f) x -= 1.0f;
        samples[size_t(k)] = shape.valueAt(x);
    }
    return samples;
}

float responseCurve(double response, float x) {
    const double r = std::clamp(response / 100.0, -1.0, 1.0);
    if (r == 0.0) return std::clamp(x, 0.0f, 1.0f);
    // Response 50 gives r = 0.5 and a = 0.75, so the curve is solved with the coefficients 1.5,
    // -0.5, 0.5 and 0.5.
    const float a = float((r + 1.0) / 2.0);
    return dsp::solveResponseCurve(x, 2 * a, 1 - 2 * a, 2 * a - 1, 2 * (1 - a));
}

std::array<kit::Point, kFunctionPicturePoints> functionPicture(double rise, double fall,
                                                               double response) {
    constexpr int kSamples = 64;
    std::array<float, kSamples> y{};
    for (int k = 0; k < kSamples; ++k)
        y[size_t(k)] = responseCurve(response, float(k) / float(kSamples - 1));
    const double sum = rise + fall;
    const float b = sum > 0 ? float(rise / sum) : 0.5f;
    std::array<kit::Point, kFunctionPicturePoints> points{};
    for (int j = 0; j < kFunctionPicturePoints; ++j) {
        // Points 0..63 rise across the width b. Points 64..126 run from b to 1 and read y
        // backwards, so point 64 reads y[62] and point 126 reads y[0] at x = 1. y is flipped
        // because 0 is the top.
        if (j < kSamples)
            points[size_t(j)] = {float(j) / 63.0f * b, 1.0f - y[size_t(j)]};
        else
            points[size_t(j)] = {b + float(j - 63) / 63.0f * (1.0f - b), 1.0f - y[size_t(126 - j)]};
    }
    return points;
}

} // namespace zorvalinth
