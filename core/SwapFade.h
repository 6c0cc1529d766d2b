#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace zorvalinth {

// Fades the output out before a whole patch is replaced and back in after it, so that a load
// never cuts notes mid-waveform or mixes two patches in one block. The main thread requests a
// fade-out and waits (briefly) for it, writes the patch, then counts the load; the audio thread
// fades out, outputs silence while muted, and on the load ends every note, resets and fades in.
class SwapFade {
public:
    enum State : uint8_t { Running = 0, FadingOut = 1, Muted = 2, FadingIn = 3 };
    enum class Block { Normal, Reload, Muted };

    // Called after a fade request or a load was counted while processing: a host that let the
    // plug-in sleep must call process again, or the wait would run out and the fade-in stall.
    std::function<void()> wake;

    // ---- main thread ----
    // Requests a fade-out; while processing, waits until it completed or 200 ms passed.
    void fadeOutAndWait();
    // The patch is written: the audio thread ends every note, resets and fades in.
    void countLoad();
    // At activation: 5 ms out, 20 ms in (48000 Hz for a rate that is not positive).
    void prepare(double sampleRate) noexcept;
    // Back to running at unity, with every request and load so far taken as handled.
    void restart() noexcept;
    // Deactivation and stop-processing: nobody will fade, so no wait may block.
    void stop() noexcept {
        processing.store(false, std::memory_order_release);
        fadedOut.store(true, std::memory_order_release);
    }
    void start() noexcept { processing.store(true, std::memory_order_release); }

    // ---- audio thread ----
    // Takes new requests and loads at the start of a block and says how to render it.
    [[nodiscard]] Block beginBlock() noexcept;
    // Applies the fade gain to a rendered block.
    void apply(float* left, float* right, uint32_t frames) noexcept;
    [[nodiscard]] bool isRunning() const noexcept {
        return state.load(std::memory_order_relaxed) == Running;
    }

    std::atomic<uint8_t> state{Running};
    float gain = 1.0f;
    float fadeOutStep = 1.0f;
    float fadeInStep = 1.0f;
    uint64_t requestSeen = 0;
    uint64_t loadSeen = 0;
    std::atomic<uint64_t> requestCount{0};
    std::atomic<uint64_t> loadCount{0};
    std::atomic<bool> fadedOut{false};
    std::atomic<bool> processing{false};
};

} // namespace zorvalinth
