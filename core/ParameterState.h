#pragma once

#include "core/ParameterDescriptor.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zorvalinth {

// A field of a parameter's state that anyone reads and only its ParameterState writes, so that
// no write can miss the rig's write counter.
template <class T> class StateField {
public:
    explicit StateField(T initial) noexcept : value_(initial) {}
    StateField(const StateField&) = delete;
    StateField& operator=(const StateField&) = delete;

    [[nodiscard]] T load(std::memory_order order = std::memory_order_seq_cst) const noexcept {
        return value_.load(order);
    }

private:
    friend struct ParameterState;
    std::atomic<T> value_;
};

// The live state of one parameter. Its address never changes while the rig lives: the engine,
// the effects, knobs and the host (as the event cookie) keep pointers to it. Every field another
// thread reads is a relaxed atomic, so it is always read whole; a reader may see the previous
// value for one block.
//
// Every write that can change effectiveValue raises the rig's write counter (release, after the
// store), so the audio thread can skip its parameter reads while the counter stands still.
struct ParameterState {
    explicit ParameterState(const ParameterDescriptor& d, bool isGenericModTarget,
                            std::atomic<std::uint64_t>* rigWrites = nullptr,
                            std::atomic<std::uint64_t>* rigValueWrites = nullptr) noexcept
        : descriptor(&d), value(d.defaultValue), genericModTarget(isGenericModTarget),
          writes_(rigWrites), valueWrites_(rigValueWrites) {}
    ParameterState(const ParameterState&) = delete;
    ParameterState& operator=(const ParameterState&) = delete;

    const ParameterDescriptor* const descriptor;
    // Plain value; written by host events (audio thread), the editor, loads and genetics.
    StateField<double> value;
    // The host's last global modulation amount, in host-value units, as received.
    StateField<double> modulation{0.0};
    // Routed modulation in plain units, written by the engine controller every control block.
    StateField<double> routedOffset{0.0};
    // Position 0..1 imposed by the gesture recorder; NaN when none.
    StateField<float> gestureOverride{std::numeric_limits<float>::quiet_NaN()};
    // Modulatable but not an engine target: routed modulation arrives through effectiveValue.
    const bool genericModTarget;
    // Raised whenever the value or the host modulation changes from outside the editor.
    std::atomic<int32_t> changeCount{0};

    [[nodiscard]] double plain() const noexcept { return value.load(std::memory_order_relaxed); }
    void setPlain(double v) noexcept {
        if (write(value, v) && valueWrites_ != nullptr)
            valueWrites_->fetch_add(1, std::memory_order_release);
    }
    void setModulation(double amount) noexcept { write(modulation, amount); }
    void setGestureOverride(float position) noexcept { write(gestureOverride, position); }
    // An engine target's offset only shows what the engine applies itself: it leaves the
    // counter alone.
    // True when the rig's write counter rose.
    bool setRoutedOffset(double offset) noexcept {
        if (genericModTarget) return write(routedOffset, offset);
        routedOffset.value_.store(offset, std::memory_order_relaxed);
        return false;
    }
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
    // Storing the bits already there moves nothing, so it raises nothing either. True when the
    // field changed.
    template <class T> bool write(StateField<T>& field, T v) noexcept {
        const T old = field.value_.load(std::memory_order_relaxed);
        if (std::memcmp(&old, &v, sizeof v) == 0) return false;
        field.value_.store(v, std::memory_order_relaxed);
        if (writes_ != nullptr) writes_->fetch_add(1, std::memory_order_release);
        return true;
    }
    [[nodiscard]] double modulatedValue(double v, double routed) const noexcept;

    std::atomic<std::uint64_t>* const writes_;      // the rig's write counter; null outside a rig
    std::atomic<std::uint64_t>* const valueWrites_; // the rig's plain-value write counter
};

} // namespace zorvalinth
