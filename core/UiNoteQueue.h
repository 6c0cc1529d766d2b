#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace zorvalinth {

// Notes played on the editor's keyboard and perform surface, on their way to the audio thread: a
// single-producer (main thread) single-consumer (audio thread) ring of 256 eight-byte messages,
// 255 usable; a push onto a full ring is dropped.
class UiNoteQueue {
public:
    enum Kind : uint8_t { NoteOn = 0, NoteOff = 1, YValue = 2, XValue = 3 };
    struct Message {
        uint8_t kind = NoteOn;
        uint16_t key = 0;
        // note-on: velocity 0..1; note-off: 1 when the note carried an X offset; Y: 0..1;
        // X: pitch offset in semitones.
        float value = 0.0f;
    };
    static constexpr uint64_t kSize = 256;

    // Called after every successful push (the plug-in asks the host to process). Main thread.
    std::function<void()> hook;

    // Producer side. False when the ring was full.
    bool push(Kind kind, uint16_t key, float value);
    bool pushNoteOn(uint16_t key, float velocity) { return push(NoteOn, key, velocity); }
    bool pushNoteOff(uint16_t key, bool carriedXOffset) {
        return push(NoteOff, key, carriedXOffset ? 1.0f : 0.0f);
    }
    bool pushY(uint16_t key, float value) { return push(YValue, key, value); }
    bool pushX(uint16_t key, float semitones) { return push(XValue, key, semitones); }

    // Consumer side: takes the oldest message; false when empty.
    bool pop(Message& message) noexcept;

private:
    // Messages packed little-endian: byte 0 kind, bytes 2-3 key, bytes 4-7 the float value.
    [[nodiscard]] static uint64_t pack(const Message& m) noexcept;
    [[nodiscard]] static Message unpack(uint64_t word) noexcept;

    std::array<uint64_t, kSize> ring_{};
    std::atomic<uint64_t> writeIndex_{0};
    std::atomic<uint64_t> readIndex_{0};
};

} // namespace zorvalinth
