#pragma once

#include <atomic>
#include <cstdint>

namespace zvstandalone {

// MIDI channel messages that came with a period, each at a frame of it, in time order: those of
// a driver that carries MIDI in its own callback (JACK). Each names the source it came from; a
// source that went is marked after the last of its messages.
struct PeriodMidi {
    struct Message {
        std::uint32_t frame;
        std::uint8_t bytes[3];
        std::uint8_t source = 0;
        bool gone = false; // no bytes: `source` went
    };
    const Message* messages = nullptr;
    std::uint32_t count = 0;
};

// What a stream plays: the engine's side of the audio callback. Audio thread only.
class AudioRenderer {
public:
    // Before the first period it renders: starts processing; false plays silence and asks again
    // at the next period.
    virtual bool startRendering() noexcept = 0;
    // Overwrites `frames` samples of each channel, playing `midi` at its frames.
    virtual void render(float* left, float* right, unsigned frames,
                        const PeriodMidi& midi) noexcept = 0;
    virtual void stopRendering() noexcept = 0;

protected:
    ~AudioRenderer() = default;
};

// The only way from a device's audio callback to the renderer. The main thread opens it once
// the plug-in is active and shuts it before the plug-in is deactivated and the stream closed;
// from then on no period reaches the renderer, so the stream may be closed on another thread,
// and the engine be gone, while its callback still plays silence. The audio side neither locks
// nor waits.
class StreamLink {
public:
    explicit StreamLink(AudioRenderer& renderer) noexcept : renderer_(renderer) {}
    StreamLink(const StreamLink&) = delete;
    StreamLink& operator=(const StreamLink&) = delete;

    // Audio thread: one period of the device.
    void process(float* left, float* right, unsigned frames, bool underflow,
                 const PeriodMidi& midi = {}) noexcept;

    // Main thread: from the next period on, the renderer plays.
    void open() noexcept;
    // Main thread: the audio thread stops rendering at its next period.
    void requestStop() noexcept;
    // Main thread: true once no period is inside the renderer nor will enter it again. `force`
    // shuts the audio thread out when it did not come to stop by itself (a stream that no longer
    // calls); it may take another turn until a period still inside has left.
    [[nodiscard]] bool shut(bool force) noexcept;
    // After shut(): the renderer still awaits its stopRendering, which the audio thread never
    // got to give; the main thread gives it in its stead and says so.
    [[nodiscard]] bool stillRendering() const noexcept { return rendering_; }
    void stoppedInsteadOfAudioThread() noexcept { rendering_ = false; }

    // Periods the device called for, and those in which it reported an output underflow.
    [[nodiscard]] std::uint64_t periods() const noexcept {
        return periods_.load(std::memory_order_relaxed);
    }
    [[nodiscard]] std::uint64_t underflows() const noexcept {
        return underflows_.load(std::memory_order_relaxed);
    }

private:
    enum State : int { kShut, kOpen, kStopRequested };

    AudioRenderer& renderer_;
    // Sequentially consistent, both: the audio side marks itself inside before it reads the
    // state, the main side changes the state before it looks for a period inside.
    std::atomic<int> state_{kShut};
    std::atomic<bool> inside_{false};
    // Written only by a period inside an open or stopping link, or by the main thread once shut.
    bool rendering_ = false;
    std::atomic<std::uint64_t> periods_{0};
    std::atomic<std::uint64_t> underflows_{0};
};

} // namespace zvstandalone
