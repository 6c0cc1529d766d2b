#include "core/SwapFade.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zorvalinth {
namespace {

constexpr auto kMaxWait = std::chrono::milliseconds(200);
constexpr auto kPollInterval = std::chrono::microseconds(200);

float stepFor(double sampleRate, double seconds) noexcept {
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    return static_cast<float>(1.0 / std::max(1.0, rate * seconds));
}

} // namespace

void SwapFade::fadeOutAndWait() {
    if (!processing.load(std::memory_order_acquire)) {
        requestCount.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    fadedOut.store(false, std::memory_order_release);
    requestCount.fetch_add(1, std::memory_order_acq_rel);
    if (wake) wake();
    const auto deadline = std::chrono::steady_clock::now() + kMaxWait;
    while (!fadedOut.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPollInterval);
}

void SwapFade::countLoad() {
    loadCount.fetch_add(1, std::memory_order_acq_rel);
    if (wake && processing.load(std::memory_order_acquire)) wake();
}

void SwapFade::prepare(double sampleRate) noexcept {
    fadeOutStep = stepFor(sampleRate, 0.005);
    fadeInStep = stepFor(sampleRate, 0.02);
    restart();
}

void SwapFade::restart() noexcept {
    state.store(Running, std::memory_order_relaxed);
    gain = 1.0f;
    requestSeen = requestCount.load(std::memory_order_acquire);
    loadSeen = loadCount.load(std::memory_order_acquire);
    fadedOut.store(false, std::memory_order_release);
}

SwapFade::Block SwapFade::beginBlock() noexcept {
    const uint64_t requests = requestCount.load(std::memory_order_acquire);
    if (requests != requestSeen) {
        requestSeen = requests;
        const uint8_t s = state.load(std::memory_order_relaxed);
        if (s == Running || s == FadingIn) state.store(FadingOut, std::memory_order_relaxed);
    }
    const uint64_t loads = loadCount.load(std::memory_order_acquire);
    if (loads != loadSeen) {
        loadSeen = loads;
        fadedOut.store(false, std::memory_order_release);
        gain = 0.0f;
        state.store(FadingIn, std::memory_order_relaxed);
        return Block::Reload;
    }
    return state.load(std::memory_order_relaxed) == Muted ? Block::Muted : Block::Normal;
}

void SwapFade::apply(float* left, float* right, uint32_t frames) noexcept {
    for (uint32_t i = 0; i < frames; ++i) {
        const uint8_t s = state.load(std::memory_order_relaxed);
        if (s == Running) return;
        if (s == FadingOut) {
            gain -= fadeOutStep;
            if (gain <= 0.0f) {
                gain = 0.0f;
                state.store(Muted, std::memory_order_relaxed);
                fadedOut.store(true, std::memory_order_release);
            }
        } else if (s == FadingIn) {
            gain += fadeInStep;
            if (gain >= 1.0f) {
                gain = 1.0f;
                state.store(Running, std::memory_order_relaxed);
                return; // this frame and the rest stay as rendered
            }
        }
        left[i] *= gain;
        right[i] *= gain;
    }
}

} // namespace zorvalinth
