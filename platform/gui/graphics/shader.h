// Shader quads: a per-pixel function evaluated on the CPU at reduced resolution.
#pragma once

#include "platform/gui/graphics/color.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace kit {

namespace detail {
struct ShaderBuffer;
}

/// The value vectors a shader's owner hands to its function (four floats each).
using ShaderValues = std::array<std::array<float, 4>, 4>;

/// What the function sees of one pixel.
struct ShaderPixel {
    float x;      ///< -1 at the quad's left edge to 1 at its right edge
    float y;      ///< -1 at the quad's top edge to 1 at its bottom edge
    float width;  ///< the quad's width in device pixels (full resolution)
    float height; ///< the quad's height in device pixels (full resolution)
    float time;   ///< seconds of the kit clock at this frame
    const ShaderValues& values;
};

using ShaderFunction = std::function<Color(const ShaderPixel&)>;

/// A shader quad for Canvas::shader. The function runs once per cell of a grid coarser than
/// the device pixels (resolution divisor), and the grid is scaled up smoothly. The work is kept
/// within a frame-time budget: the next frames after one over budget reuse the last picture, as
/// many as the overrun says; while the smoothed cost is over budget the grid grows coarser (up
/// to a divisor of 32), and once the finer grid would fit it refines again down to the divisor
/// asked for. Main thread only.
class Shader {
public:
    static constexpr int kMaxDivisor = 32;
    static constexpr int kMaxSkippedFrames = 7;

    explicit Shader(ShaderFunction function = {});
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    void setFunction(ShaderFunction function);
    /// Sets value vector `index` (0..3); other indices are ignored.
    void setValues(int index, float x, float y, float z, float w);
    [[nodiscard]] const ShaderValues& values() const { return values_; }

    /// Device pixels per evaluated cell along each axis at best (1..32, default 4).
    void setResolutionDivisor(int divisor);
    /// Time the function may take per frame, in milliseconds (default 4).
    void setFrameBudgetMs(double milliseconds);

    /// Divisor in use now (it adapts to the budget).
    [[nodiscard]] int currentDivisor() const { return divisor_; }
    /// Frames that reused an earlier picture since construction.
    [[nodiscard]] std::int64_t skippedFrames() const { return skippedFrames_; }

    /// Runs the function over the grid for a quad of `width` x `height` device pixels, each
    /// result multiplied by `tint`, or reuses the last grid when this frame is to be skipped.
    /// Returns the premultiplied grid (the canvas scales it over the quad).
    [[nodiscard]] const detail::ShaderBuffer& evaluate(int width, int height, const Color& tint,
                                                       double time);

private:
    ShaderFunction function_;
    ShaderValues values_{};
    int minimumDivisor_ = 4;
    int divisor_ = 4;
    double budgetNs_ = 4e6;
    int framesToSkip_ = 0;
    double averageNs_ = 0.0; // smoothed cost of an evaluation at the current divisor
    std::int64_t skippedFrames_ = 0;
    std::unique_ptr<detail::ShaderBuffer> buffer_;
};

} // namespace kit
