#pragma once

#include <atomic>
#include <cstdint>

namespace zorvalinth {

// Levels for the editor's displays, written by the audio thread and polled by the editor (every
// 33 ms). Each field is read whole; a poll may mix values of different blocks, which only
// affects a display.
struct MeterSource {
    std::atomic<int32_t> sequencerStep{0};
    std::atomic<float> peaks[2]{0.0f, 0.0f}; // output, after fade and limiter
    std::atomic<float> compressorBands[3]{0.0f, 0.0f, 0.0f};
    std::atomic<float> phaserPositions[2]{0.0f, 0.0f}; // 0..1
    std::atomic<double> sampleRate{48000.0};

    // Everything to 0 except the sample rate.
    void reset() noexcept;
    // Peak hold with a 350 ms decay, from one block of output.
    void update(const float* left, const float* right, uint32_t frames) noexcept;
};

} // namespace zorvalinth
