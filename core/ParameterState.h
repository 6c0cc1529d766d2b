#pragma once

#include "core/ParameterDescriptor.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zorvalinth {

// The live state of one parameter. Its address never changes while the rig lives: the engine,
// the effects, knobs and the host (as the event cookie) keep pointers to it. Every field another
// thread reads is a relaxed atomic, so it is always read whole; a reader may see the previous
// value for one block.
struct ParameterState {
    explicit ParameterState(const ParameterDescriptor& d, bool isGenericModTarget) noexcept
        : descriptor(&d), value(d.defaultValue), genericModTarget(isGenericModTarget) {}
    ParameterState(const ParameterState&) = delete;
    ParameterState& operator=(const ParameterState&) = delete;

    const ParameterDescriptor* const descriptor;
    // Plain value; written by host events (audio thread), the editor, loads and genetics.
    std::atomic<double> value;
    // The host's last global modulation amount, in host-value units, as received.
    std::atomic<double> modulation{0.0};
    // Routed modulation in plain units, written by the engine controller every control block.
    std::atomic<double> routedOffset{0.0};
    // Position 0..1 imposed by the gesture recorder; NaN when none.
    std::atomic<float> gestureOverride{std::numeric_limits<float>::quiet_NaN()};
    // Modulatable but not an engine target: routed modulation arrives through effectiveValue.
    const bool genericModTarget;
    // Raised whenever the value or the host modulation changes from outside the editor.
    std::atomic<int32_t> changeCount{0};

    [[nodiscard]] double plain() const noexcept { return value.load(std::memory_order_relaxed); }
    void setPlain(double v) noexcept { value.store(v, std::memory_order_relaxed); }
    void bumpChangeCount() noexcept { changeCount.fetch_add(1, std::memory_order_relaxed); }

    // Host modulation plus the gesture override, in plain units. Audio-safe.
    [[nodiscard]] double modulationOffset() const noexcept;
    // What the engine and the effects read once per control block. Audio-safe. Inline: the
    // controller reads about 150 of these every control step.
    [[nodiscard]] double effectiveValue() const noexcept {
        const double v = plain();
        const double routed = genericModTarget ? routedOffset.load(std::memory_order_relaxed) : 0.0;
        // Most parameters most of the time: no host modulation and no gesture, so the offset is
        // +0 (the same sum as below, without the taper and the NaN checks).
        if (modulation.load(std::memory_order_relaxed) == 0.0 &&
            std::isnan(gestureOverride.load(std::memory_order_relaxed)))
            return descriptor->clamp(v + 0.0 + routed);
        return modulatedValue(v, routed);
    }

private:
    [[nodiscard]] double modulatedValue(double v, double routed) const noexcept;
};

} // namespace zorvalinth
