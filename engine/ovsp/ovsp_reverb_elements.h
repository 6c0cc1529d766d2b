#pragma once

#include "engine/ovsp/ovsp_denormal.h"
#include "engine/ovsp/ovsp_filter_rbj.h"
#include "engine/ovsp/ovsp_sample_memory.h"
#include "engine/ovsp/ovsp_sine_table.h"

#include <array>

// The delay elements and filters from which the reverb and its two networks are built. Every
// length is kept in samples and in milliseconds, so a sample-rate change restores it from its
// milliseconds. Construction, capacity and sample-rate changes allocate (main thread, while not
// processing); clear() and processing never do. Capacities are given for 44100 Hz.
struct ovsp_reverb_elements {
    struct StereoSample {
        float left, right;
    };

    // Float to int truncation toward zero; NaN and values outside the int range give the most
    // negative int, which every caller then refuses or clamps.
    [[nodiscard]] static int truncate(float x) noexcept;
    // Milliseconds to whole samples, rounded: truncate(ms x samplesPerMs + 0.5).
    [[nodiscard]] static int samplesFor(float ms, float samplesPerMs) noexcept {
        return truncate(ms * samplesPerMs + 0.5f);
    }
    // `index` wrapped into [0, length); 0 for an empty length.
    [[nodiscard]] static int wrap(int index, int length) noexcept;

    // setSampleRate, or clear, on every element of every group (arrays of elements).
    template <class... Groups>
    static void setSampleRateOfAll(float rate, Groups&... groups) noexcept {
        (..., [rate](auto& group) {
            for (auto& element : group)
                element.setSampleRate(rate);
        }(groups));
    }
    template <class... Groups> static void clearAll(Groups&... groups) noexcept {
        (..., [](auto& group) {
            for (auto& element : group)
                element.clear();
        }(groups));
    }

    // Schroeder all-pass of `delay` samples with gain `coefficient` and two read taps.
    struct Diffuser {
        Diffuser(); // capacity 4000, delay 200, coefficient 0.5
        Diffuser(int capacitySamples, float allpassCoefficient);
        Diffuser(Diffuser&&) noexcept = default;
        Diffuser& operator=(Diffuser&&) noexcept = default;
        virtual ~Diffuser() = default;

        // Zeroes the whole buffer; indices stay.
        virtual void clear() noexcept;
        // Lengths outside 1..capacity are refused and leave the diffuser as it was.
        virtual void setDelay(int samples) noexcept;
        virtual void setCapacity(int samples) noexcept;
        // Capacity from the 44.1 kHz capacity, length and taps from their milliseconds.
        virtual void setSampleRate(float rate) noexcept;

        void setDelayMs(float ms) noexcept { setDelay(samplesFor(ms, samplesPerMs)); }
        // A tap at or beyond the length is refused and keeps its previous place and time, so a
        // later rate change still restores it.
        void setTap1Ms(float ms) noexcept { placeTap(tap1Index, tap1Ms, ms); }
        void setTap2Ms(float ms) noexcept { placeTap(tap2Index, tap2Ms, ms); }

        float process(float x) noexcept {
            const float d = buffer[writeIndex];
            const float v = ovsp_flush(x - coefficient * d);
            buffer[writeIndex] = v;
            buffer.markWritten();
            if (++writeIndex >= delay) writeIndex = 0;
            return coefficient * v + d;
        }

        struct Tapped {
            float output, tap1, tap2;
        };
        // As process(); the taps return the inner all-pass value written tapMs earlier.
        Tapped processTapped(float x) noexcept {
            Tapped out{0.0f, buffer[tap1Index++], buffer[tap2Index++]};
            out.output = process(x);
            if (tap1Index >= delay) tap1Index = 0;
            if (tap2Index >= delay) tap2Index = 0;
            return out;
        }

        ovsp_sample_memory buffer;
        int delay;
        int capacity;
        int writeIndex = 0;
        int tap1Index = 0, tap2Index = 0;
        float delayMs;
        float tap1Ms, tap2Ms;
        float coefficient;
        float sampleRate = 44100.0f;
        float samplesPerMs = 44.1f;
        int capacityAt44k;

    protected:
        [[nodiscard]] bool accepts(int samples) const noexcept {
            return samples >= 1 && samples <= capacity;
        }
        void placeTap(int& index, float& tapMsField, float ms) noexcept;
    };

    // All-pass whose length is swept by a sine (rate in Hz, depth in samples) through a
    // fractional delay line. With coefficient 0 it is a plain modulated delay.
    struct ModulatedDiffuser : Diffuser {
        // First-order all-pass interpolated delay line.
        struct FractionalLine {
            FractionalLine();
            // D < 1 is read as D + 1; a negative D counts as 0.
            void setDelay(float samples) noexcept;
            float read() noexcept {
                const float older = readIndex >= 1 ? buffer[readIndex - 1] : buffer[lastIndex];
                const float y = older + eta * (buffer[readIndex] - state);
                state = y;
                if (++readIndex > lastIndex) readIndex = 0;
                return y;
            }
            void write(float v) noexcept {
                buffer[writeIndex] = v;
                buffer.markWritten();
                if (++writeIndex >= capacity) writeIndex = 0;
            }
            // Zeroed memory of n samples with the write head integerDelay ahead.
            void resize(int samples) noexcept;

            ovsp_sample_memory buffer;
            int capacity = 4096;
            int lastIndex = 4095;
            int readIndex = 0;
            int writeIndex = 2048;
            int integerDelay = 2048;
            float eta = 0.0f;
            float state = 0.0f;
            float delayMs = 2048.0f / 44.1f;
            float sampleRate = 44100.0f;
            float samplesPerMs = 44.1f;
        };

        ModulatedDiffuser();

        // The phase is kept, so a cleared diffuser goes on sweeping where it was.
        void clear() noexcept override;
        void setDelay(int samples) noexcept override;
        void setCapacity(int samples) noexcept override;
        void setSampleRate(float rate) noexcept override;

        void setRate(float hz) noexcept {
            rate = hz;
            phaseIncrement = hz * kOvspSineSize / modSampleRate;
        }
        void setDepth(float samples) noexcept { depth = samples; }

        float process(float x) noexcept {
            const float v = ovsp_flush(x - coefficient * lastOutput);
            phase += phaseIncrement;
            if (phase >= kOvspSineSize)
                phase -= kOvspSineSize;
            else if (phase < 0.0f)
                phase += kOvspSineSize;
            line.setDelay(ovsp_sine_at(*sine, phase) * depth + static_cast<float>(delay));
            const float d = line.read();
            line.write(v);
            lastOutput = d;
            return coefficient * v + d;
        }

        float rate = 1.0f;  // Hz
        float depth = 8.0f; // samples
        const std::array<float, kOvspSineSize>* sine;
        float phase = 0.0f; // 0 <= phase < 512
        float phaseIncrement = 0.0f;
        float modSampleRate = 44100.0f;
        FractionalLine line;
        float lastOutput = 0.0f;
    };

    // Plain delay: a write head `delay` samples ahead of the read head.
    struct DelayLine {
        DelayLine() : DelayLine(1) {}
        explicit DelayLine(int capacitySamples);

        float process(float x) noexcept {
            buffer[writeIndex] = x;
            buffer.markWritten();
            if (++writeIndex >= capacity) writeIndex = 0;
            const float y = buffer[readIndex];
            if (++readIndex >= capacity) readIndex = 0;
            return y;
        }
        // Clamped to 0..capacity - 1 samples; a delay of 0 returns the sample just written.
        void setDelayMs(float ms) noexcept;
        // Capacity from the 44.1 kHz capacity plus 4; zeroes the memory.
        void setSampleRate(float rate) noexcept;
        void clear() noexcept;

        ovsp_sample_memory buffer;
        int capacity;
        int readIndex = 0;
        int writeIndex;
        int delay;
        float delayMs;
        float sampleRate = 44100.0f;
        float samplesPerMs = 44.1f;
        int capacityAt44k;
    };

    // Delay of `delay` samples with up to three read taps (the plate's tank delays).
    struct TappedLine {
        TappedLine(int capacitySamples, int taps);

        // The oldest sample, `delay` samples ago.
        [[nodiscard]] float read() const noexcept { return buffer[writeIndex]; }
        // Slots of `out` beyond tapCount are left untouched.
        void readTaps(float* out) noexcept {
            for (int k = 0; k < tapCount; ++k) {
                out[k] = buffer[tapIndex[k]];
                if (++tapIndex[k] >= delay) tapIndex[k] = 0;
            }
        }
        void write(float x) noexcept {
            buffer[writeIndex] = x;
            buffer.markWritten();
            if (++writeIndex >= delay) writeIndex = 0;
        }
        // A length above the capacity is refused (the milliseconds are still recorded).
        void setDelayMs(float ms) noexcept;
        // Taps must stay below the length; the plate sets them right after the length.
        void setTapMs(int k, float ms) noexcept;
        void setSampleRate(float rate) noexcept;
        void clear() noexcept;

        ovsp_sample_memory buffer;
        int capacity;
        int writeIndex = 0;
        int delay;
        float delayMs;
        int tapCount;
        std::array<int, 3> tapIndex{};
        std::array<int, 3> tapSamples{};
        std::array<float, 3> tapMs{};
        float sampleRate = 44100.0f;
        float samplesPerMs = 44.1f;
        int capacityAt44k;

    private:
        void placeTaps() noexcept;
    };

    // Second-order input low pass: the RBJ low pass with its alternating anti-denormal offset.
    struct InputLowPass : ovsp_filter_rbj_low_pass {
        void clear() noexcept { reset(); }
    };

    // First-order shelf. Frequencies map to poles as e^(-pi F / sampleRate). The high shelf has
    // unity gain at DC; the low shelf has unity gain at the top and inverts the polarity.
    struct ContourShelf {
        explicit ContourShelf(bool highShelf) : high(highShelf) {}

        void setFrequency(float hz) noexcept;
        void setGainDb(float db) noexcept {
            gainDb = db;
            recompute();
        }
        void setSampleRate(float rate) noexcept {
            sampleRate = rate;
            clear();
            recompute();
        }
        float process(float x) noexcept {
            const float y = b0 * x + b1 * x1 + pole * y1;
            x1 = x;
            y1 = y;
            return y;
        }
        void clear() noexcept { x1 = y1 = 0.0f; }

        float pole = 1.0f;
        float b0 = -1.0f;
        float b1 = 1.0f;
        float x1 = 0.0f;
        float y1 = 0.0f;
        float frequency = 1000.0f;
        float gainDb = 0.0f;
        float poleHz = 0.0f;
        float zeroHz = 0.0f;
        float norm = 0.0f;
        float sampleRate = 44100.0f;
        bool high;

    private:
        void recompute() noexcept;
    };

    // One-pole glide of `current` toward `target` with a time constant in seconds.
    struct GainRamp {
        void setTime(float seconds, float rate) noexcept;
        float tick() noexcept {
            current = ovsp_flush((current - target) * coefficient + target);
            return current;
        }

        float time = 0.0f;
        float coefficient = 0.0f;
        float current = 0.0f;
        float target = 0.0f;
    };

    // One-pole high-frequency damping inside a feedback loop.
    struct Damping {
        float process(float x) noexcept {
            state = (1.0f - coefficient) * x + coefficient * state;
            return state;
        }
        // Damping choice 0..2 (0.5, 0.2, 0.0005 at 44.1 kHz), scaled to the rate; a product of
        // 1 or more keeps the previous coefficient.
        void setChoice(int choice, float rate) noexcept;

        float coefficient = 0.0005f;
        float state = 0.0f;
    };
};
