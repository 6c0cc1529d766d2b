#pragma once

#include "platform/ovsp/ovsp_denormal.h"
#include "platform/ovsp/ovsp_filter_rbj.h"
#include "platform/ovsp/ovsp_phase.h"
#include "platform/ovsp/ovsp_reverb_lanes.h"
#include "platform/ovsp/ovsp_sample_memory.h"
#include "platform/ovsp/ovsp_sine_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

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

    // n samples from one array into another (never overlapping); a whole block that needs no
    // wrap is copied inline, as a library call per copy of a few samples costs more than it.
    static constexpr int kWholeBlock = 16;
    static void copySamples(float* to, const float* from, int n) noexcept {
        for (int i = 0; i < n; ++i)
            to[i] = from[i];
    }
    // A whole block in vectors: as a memcpy GCC sometimes expands it to a slow string move.
    static void copyWholeBlock(float* to, const float* from) noexcept {
        using ovsp_reverb_lanes::Float4;
        for (int i = 0; i < kWholeBlock; i += 4)
            ovsp_reverb_lanes::put(to + i, ovsp_reverb_lanes::at<Float4>(from + i));
    }

    // n samples of a ring of `length` from `index` on (index < length), read into `out` or
    // written from `in`, in two stretches either side of the wrap; returns the index after them.
    static int ringRead(const float* ring, int length, int index, float* out, int n) noexcept {
        if (n > length) { // a ring shorter than the block: sample by sample
            for (int i = 0; i < n; ++i) {
                out[i] = ring[index];
                if (++index >= length) index = 0;
            }
            return index;
        }
        if (n == kWholeBlock && index + n < length) {
            copyWholeBlock(out, ring + index);
            return index + n;
        }
        const int first = std::min(n, length - index);
        copySamples(out, ring + index, first);
        copySamples(out + first, ring, n - first);
        return first < n ? n - first : index + n == length ? 0 : index + n;
    }
    static int ringWrite(float* ring, int length, int index, const float* in, int n) noexcept {
        if (n > length) {
            for (int i = 0; i < n; ++i) {
                ring[index] = in[i];
                if (++index >= length) index = 0;
            }
            return index;
        }
        if (n == kWholeBlock && index + n < length) {
            copyWholeBlock(ring + index, in);
            return index + n;
        }
        const int first = std::min(n, length - index);
        copySamples(ring + index, in, first);
        copySamples(ring, in + first, n - first);
        return first < n ? n - first : index + n == length ? 0 : index + n;
    }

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
            float y;
            processBlock(&x, &y, 1);
            return y;
        }
        // process() on each of n samples; `in` and `out` may be the same array. A block no longer
        // than the delay reads only samples written before it, so it reads them all first and
        // its arithmetic runs on whole arrays.
        void processBlock(const float* in, float* out, int n) noexcept {
            if (readsFirst(n)) {
                processReadFirst(in, out, n);
                return;
            }
            float* const b = buffer.get();
            const float c = coefficient;
            const int length = delay;
            int w = writeIndex;
            for (int i = 0; i < n; ++i) {
                const float d = b[w];
                const float v = ovsp_flush(in[i] - c * d);
                b[w] = v;
                if (++w >= length) w = 0;
                out[i] = c * v + d;
            }
            writeIndex = w;
            buffer.markWritten();
        }

        // A block short of the buffer's end is read and then overwritten in place; one that
        // wraps goes through copies.
        void processReadFirst(const float* in, float* out, int n) noexcept {
            readFirstInSeries(std::array<Diffuser*, 1>{this}, in, out, n);
        }
        // processBlock of each stage in turn, the first on `in`, each next one on the output of
        // the one before, into `out` (which may be `in`).
        template <std::size_t Count>
        static void processInSeries(const std::array<Diffuser*, Count>& stages, const float* in,
                                    float* out, int n) noexcept {
            if (std::all_of(stages.begin(), stages.end(),
                            [n](const Diffuser* stage) { return stage->readsFirst(n); })) {
                readFirstInSeries(stages, in, out, n);
                return;
            }
            stages[0]->processBlock(in, out, n);
            for (std::size_t k = 1; k < Count; ++k)
                stages[k]->processBlock(out, out, n);
        }

        struct Tapped {
            float output, tap1, tap2;
        };
        // As process(); the taps return the inner all-pass value written tapMs earlier.
        Tapped processTapped(float x) noexcept {
            Tapped out;
            processTappedBlock(&x, &out.output, &out.tap1, &out.tap2, 1);
            return out;
        }
        // processTapped on each of n samples. Taps that meet none of the block's writes before
        // their readings are read first, and the all-pass then runs as processBlock.
        void processTappedBlock(const float* in, float* out, float* tap1, float* tap2,
                                int n) noexcept {
            if (n <= kWholeBlock && n <= delay && tapReadsFirst(tap1Index, n) &&
                tapReadsFirst(tap2Index, n)) {
                tap1Index = ringRead(buffer.get(), delay, tap1Index, tap1, n);
                tap2Index = ringRead(buffer.get(), delay, tap2Index, tap2, n);
                processReadFirst(in, out, n);
                return;
            }
            float* const b = buffer.get();
            const float c = coefficient;
            const int length = delay;
            int w = writeIndex, t1 = tap1Index, t2 = tap2Index;
            for (int i = 0; i < n; ++i) {
                tap1[i] = b[t1++];
                tap2[i] = b[t2++];
                const float d = b[w];
                const float v = ovsp_flush(in[i] - c * d);
                b[w] = v;
                if (++w >= length) w = 0;
                out[i] = c * v + d;
                if (t1 >= length) t1 = 0;
                if (t2 >= length) t2 = 0;
            }
            writeIndex = w;
            tap1Index = t1;
            tap2Index = t2;
            buffer.markWritten();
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
        // Whether a block of n samples goes through processReadFirst: no longer than its copies
        // and the delay, so it reads only samples written before it.
        [[nodiscard]] bool readsFirst(int n) const noexcept {
            return n <= kWholeBlock && n <= delay;
        }
        // processReadFirst of every stage in series, n <= kWholeBlock and each stage's delay: the
        // stages run together four samples at a time, whose values between the stages stay in
        // registers.
        template <std::size_t Count>
        static void readFirstInSeries(const std::array<Diffuser*, Count>& stages, const float* in,
                                      float* out, int n) noexcept {
            const float* delayed[Count];
            float* written[Count];
            float c[Count];
            float delayedCopy[Count][kWholeBlock], writtenCopy[Count][kWholeBlock];
            for (std::size_t k = 0; k < Count; ++k) {
                const Diffuser& stage = *stages[k];
                float* const ring = stage.buffer.get();
                const bool straight = stage.writeIndex + n < stage.delay;
                if (!straight) ringRead(ring, stage.delay, stage.writeIndex, delayedCopy[k], n);
                delayed[k] = straight ? ring + stage.writeIndex : delayedCopy[k];
                written[k] = straight ? ring + stage.writeIndex : writtenCopy[k];
                c[k] = stage.coefficient;
            }
            ovsp_reverb_lanes::forEachLane(n, [&]<class T>(int i) {
                using ovsp_reverb_lanes::at;
                T x = at<T>(in + i);
                for (std::size_t k = 0; k < Count; ++k) {
                    const T d = at<T>(delayed[k] + i);
                    const T v = ovsp_reverb_lanes::flush(x - c[k] * d);
                    ovsp_reverb_lanes::put(written[k] + i, v);
                    x = c[k] * v + d;
                }
                ovsp_reverb_lanes::put(out + i, x);
            });
            for (std::size_t k = 0; k < Count; ++k) {
                Diffuser& stage = *stages[k];
                stage.writeIndex = written[k] != writtenCopy[k]
                                       ? stage.writeIndex + n
                                       : ringWrite(stage.buffer.get(), stage.delay,
                                                   stage.writeIndex, writtenCopy[k], n);
                stage.buffer.markWritten();
            }
        }
        // Whether a tap at `index` reads none of the next n <= delay samples' writes before it
        // reads there: its place is inside the length and not 1..n - 1 samples behind the write.
        [[nodiscard]] bool tapReadsFirst(int index, int n) const noexcept {
            const int behind = writeIndex - index;
            const int gap = behind < 0 ? behind + delay : behind;
            return index >= 0 && index < delay && (gap == 0 || gap >= n);
        }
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
            // Where a delay of `samples` reads, for the write head at `writeIndex`.
            struct Reading {
                int integerDelay;
                float eta;
                int readIndex;
            };
            // D < 1 is read as D + 1; a negative D counts as 0.
            [[nodiscard]] static Reading readingFor(float samples, int writeIndex,
                                                    int capacity) noexcept {
                // The modulation depth is in samples while base lengths scale with the rate, so
                // at low rates the swept length can fall below zero; there the interpolator's
                // coefficient would exceed 1 and its recursion blow up, so the length stops at
                // 0. Beyond the memory the reading position only wraps, so huge or non-finite
                // requests are limited before the integer split.
                samples = std::isfinite(samples) ? std::clamp(samples, 0.0f, 1e9f) : 0.0f;
                if (samples < 1.0f) samples += 1.0f;
                const int whole = static_cast<int>(samples); // truncation, 1..1e9
                Reading r{whole, 1.0f - (samples - static_cast<float>(whole)), 0};
                r.readIndex = writeIndex - (r.integerDelay + 1);
                if (r.readIndex < 0) r.readIndex += capacity;
                if (r.readIndex < 0 || r.readIndex >= capacity) // only beyond the memory
                    r.readIndex = wrap(r.readIndex, capacity);
                return r;
            }
            void setDelay(float samples) noexcept {
                const Reading r = readingFor(samples, writeIndex, capacity);
                integerDelay = r.integerDelay;
                eta = r.eta;
                readIndex = r.readIndex;
            }
            // Zeroed memory of n samples with the write head integerDelay ahead.
            void resize(int samples) noexcept;
            // One step of the first-order all-pass interpolation between the samples either side
            // of a reading, on a float or, lane by lane the same, on a vector of them.
            template <class T>
            [[gnu::always_inline]] static T interpolationStep(T older, T eta, T newer,
                                                              T state) noexcept {
                return older + eta * (newer - state);
            }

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
        // The sweep moved on by `frames` samples, as processing would; the line keeps its state.
        void passSilence(std::int64_t frames) noexcept {
            phase = ovsp_phase_after(phase, phaseIncrement, frames, kOvspSineSize);
        }

        float process(float x) noexcept {
            float y;
            processBlock(&x, &y, 1);
            return y;
        }
        // process() on each of n samples; `in` and `out` may be the same array. Per sample: the
        // phase steps, the line's length follows the sine, the all-pass reads, then writes.
        void processBlock(const float* in, float* out, int n) noexcept {
            if (n >= 1 && n <= kSweepBlock && sweepsAhead(n)) {
                processAhead(in, out, n);
                return;
            }
            float* const b = line.buffer.get();
            const int capacity = line.capacity;
            const int last = line.lastIndex;
            const float base = static_cast<float>(delay);
            const float c = coefficient;
            const float step = phaseIncrement;
            const float sweep = depth;
            const std::array<float, kOvspSineSize>& table = *sine;
            FractionalLine::Reading r{line.integerDelay, line.eta, line.readIndex};
            int w = line.writeIndex;
            float state = line.state;
            float p = phase;
            float previous = lastOutput;
            for (int i = 0; i < n; ++i) {
                const float v = ovsp_flush(in[i] - c * previous);
                p += step;
                if (p >= kOvspSineSize)
                    p -= kOvspSineSize;
                else if (p < 0.0f)
                    p += kOvspSineSize;
                r = FractionalLine::readingFor(ovsp_sine_at(table, p) * sweep + base, w, capacity);
                const float older = r.readIndex >= 1 ? b[r.readIndex - 1] : b[last];
                const float d =
                    FractionalLine::interpolationStep(older, r.eta, b[r.readIndex], state);
                state = d;
                if (++r.readIndex > last) r.readIndex = 0;
                b[w] = v;
                if (++w >= capacity) w = 0;
                previous = d;
                out[i] = c * v + d;
            }
            line.integerDelay = r.integerDelay;
            line.eta = r.eta;
            line.readIndex = r.readIndex;
            line.writeIndex = w;
            line.state = state;
            line.buffer.markWritten();
            phase = p;
            lastOutput = previous;
        }

        // The most samples processAhead takes at once.
        static constexpr int kSweepBlock = 16;
        // Whether the next n samples can run in processAhead: the phase stays inside the table,
        // and every swept length stays between n samples (so no reading meets the block's
        // writes) and the memory (one wrap at most), with a margin for the sine's rounding; no
        // reading then needs readingFor's limits or its D < 1 step.
        [[nodiscard]] bool sweepsAhead(int n) const noexcept {
            const float reach = std::fabs(depth) * 1.01f + 2.0f;
            const float base = static_cast<float>(delay);
            return phase >= 0.0f && phase <= kOvspSineSize && phaseIncrement >= 0.0f &&
                   phaseIncrement < kOvspSineSize && base - reach >= static_cast<float>(n) &&
                   base + reach < static_cast<float>(line.capacity);
        }
        // The readings of a block for processAhead: each sample's interpolation coefficient and
        // the two stored samples it interpolates. Readings that follow one another are used where
        // they lie in the memory, valid until the block's writes; others are gathered into the
        // copies. It points into itself, so it is never copied.
        struct Sweep {
            Sweep() = default;
            Sweep(const Sweep&) = delete;
            Sweep& operator=(const Sweep&) = delete;

            float eta[kSweepBlock];
            const float* newer;
            const float* older;
            int lastWhole, lastRead; // the block's last integer delay and reading place
            float newerCopy[kSweepBlock], olderCopy[kSweepBlock];
        };
        // A block's delayed samples, read before its input exists: the sweep's readings and their
        // interpolation depend only on what the line held before the block. delayed[0] is the
        // delayed sample before the block, delayed[i + 1] that of its sample i, so each sample's
        // all-pass feedback is delayed[i].
        struct Ahead {
            Sweep sweep;
            float delayed[kSweepBlock + 1];
        };
        // processBlock's arithmetic in stages over the block: the phases and every reading (in
        // loops the compiler vectorises), the interpolator's recursion, then the all-pass and
        // the writes. The same to the bit.
        void processAhead(const float* in, float* out, int n) noexcept {
            Ahead ahead;
            sweep(ahead.sweep, n);
            ahead.delayed[0] = lastOutput;
            interpolate(ahead.sweep, line.state, ahead.delayed + 1, n);
            finish(ahead, in, out, n);
        }
        // The read-ahead half of processAhead for each diffuser, their interpolators' recursions
        // side by side; each then needs its finish(). False, with nothing done, when one of them
        // cannot run ahead.
        template <std::size_t Count>
        static bool readAhead(const std::array<ModulatedDiffuser*, Count>& diffusers,
                              std::array<Ahead, Count>& ahead, int n) noexcept {
            if (!sweepAhead(diffusers, ahead, n)) return false;
            interpolateSideBySide(diffusers, ahead, n);
            return true;
        }
        // readAhead without the interpolators' recursions, which the caller then runs into
        // delayed[1..n], each from its diffuser's line.state, beside recursions of its own.
        template <std::size_t Count>
        static bool sweepAhead(const std::array<ModulatedDiffuser*, Count>& diffusers,
                               std::array<Ahead, Count>& ahead, int n) noexcept {
            if (n < 1 || n > kSweepBlock) return false;
            for (const ModulatedDiffuser* d : diffusers)
                if (!d->sweepsAhead(n)) return false;
            for (std::size_t k = 0; k < Count; ++k) {
                diffusers[k]->sweep(ahead[k].sweep, n);
                ahead[k].delayed[0] = diffusers[k]->lastOutput;
            }
            return true;
        }
        // The interpolators' recursions of four diffusers in the lanes of one vector: four samples
        // are turned into four vectors of one sample each, stepped, and turned back. Lanes without
        // a diffuser run on silence.
        template <std::size_t Count>
        static void interpolateSideBySide(const std::array<ModulatedDiffuser*, Count>& diffusers,
                                          std::array<Ahead, Count>& ahead, int n) noexcept {
            for (std::size_t first = 0; first < Count; first += 4)
                interpolateFour(&diffusers[first], &ahead[first], std::min<int>(4, Count - first),
                                n);
        }
        [[gnu::always_inline]] static void interpolateFour(ModulatedDiffuser* const* diffusers,
                                                           Ahead* ahead, int count,
                                                           int n) noexcept {
            namespace lanes = ovsp_reverb_lanes;
            using lanes::Float4;
            static constexpr float kSilence[kSweepBlock + 1] = {};
            float unused[kSweepBlock];
            const float *older[4], *newer[4], *eta[4];
            float* delayed[4];
            Float4 state;
            bool following = true; // every lane's older samples are its newer ones a sample back
            for (int lane = 0; lane < 4; ++lane) {
                const bool used = lane < count;
                older[lane] = used ? ahead[lane].sweep.older : kSilence;
                newer[lane] = used ? ahead[lane].sweep.newer : kSilence + 1;
                eta[lane] = used ? ahead[lane].sweep.eta : kSilence;
                delayed[lane] = used ? ahead[lane].delayed + 1 : unused;
                state[lane] = used ? diffusers[lane]->line.state : 0.0f;
                following = following && older[lane] + 1 == newer[lane];
            }
            // Readings that follow one another take each step's older samples from the newer
            // ones of the step before, already turned.
            Float4 carried{older[0][0], older[1][0], older[2][0], older[3][0]};
            int i = 0;
            const auto run = [&]<bool kFollowing>() {
                for (; i + 4 <= n; i += 4) {
                    Float4 o[4], e[4], w[4];
                    for (int lane = 0; lane < 4; ++lane) {
                        e[lane] = lanes::at<Float4>(eta[lane] + i);
                        w[lane] = lanes::at<Float4>(newer[lane] + i);
                        if constexpr (!kFollowing) o[lane] = lanes::at<Float4>(older[lane] + i);
                    }
                    lanes::transpose(e);
                    lanes::transpose(w);
                    if constexpr (kFollowing) {
                        o[0] = carried;
                        for (int j = 1; j < 4; ++j)
                            o[j] = w[j - 1];
                        carried = w[3];
                    } else {
                        lanes::transpose(o);
                    }
                    for (int j = 0; j < 4; ++j)
                        o[j] = state = FractionalLine::interpolationStep(o[j], e[j], w[j], state);
                    lanes::transpose(o);
                    for (int lane = 0; lane < 4; ++lane)
                        lanes::put(delayed[lane] + i, o[lane]);
                }
            };
            if (following)
                run.template operator()<true>();
            else
                run.template operator()<false>();
            for (; i < n; ++i) {
                Float4 o, e, w;
                for (int lane = 0; lane < 4; ++lane) {
                    o[lane] = older[lane][i];
                    e[lane] = eta[lane][i];
                    w[lane] = newer[lane][i];
                }
                state = FractionalLine::interpolationStep(o, e, w, state);
                for (int lane = 0; lane < 4; ++lane)
                    delayed[lane][i] = state[lane];
            }
        }
        // Moves the phase on by n >= 1 samples and works out their readings; a whole block is
        // worked out with its length known to the compiler.
        void sweep(Sweep& s, int n) noexcept {
            if (n == kSweepBlock)
                sweepOf<kSweepBlock>(s, n);
            else
                sweepOf<0>(s, n);
        }
        template <int Fixed> void sweepOf(Sweep& s, int count) noexcept {
            const int n = Fixed > 0 ? Fixed : count;
            int whole[kSweepBlock] = {};
            sweptLengths(s, whole, n);
            // Reading i is (w + i - whole[i] - 1) modulo the capacity: with one integer delay for
            // the whole block the readings follow one another unless they wrap.
            const int capacity = line.capacity;
            const int w = line.writeIndex;
            const float* const b = line.buffer.get();
            s.lastWhole = whole[n - 1];
            const int first = readAt(w, whole[0]);
            if (ovsp_reverb_lanes::allEqual(whole, n) && first >= 1 && first + n <= capacity) {
                s.newer = b + first;
                s.older = b + first - 1;
                s.lastRead = first + n - 1;
                return;
            }
            for (int i = 0; i < n; ++i) {
                const int r = readAt(w + i >= capacity ? w + i - capacity : w + i, whole[i]);
                s.newerCopy[i] = b[r];
                s.olderCopy[i] = b[r >= 1 ? r - 1 : capacity - 1];
                s.lastRead = r;
            }
            s.newer = s.newerCopy;
            s.older = s.olderCopy;
        }
        // The swept lengths of the next n samples: each one's integer delay and interpolation
        // coefficient (eta).
        [[gnu::always_inline]] void sweptLengths(Sweep& s, int* whole, int n) noexcept {
            namespace lanes = ovsp_reverb_lanes;
            float position[kSweepBlock];
            const bool ascending = stepPhase(position, n);
            int entry[kSweepBlock];
            float fraction[kSweepBlock];
            lanes::forEachLane(n, [&]<class T>(int i) {
                const T p = lanes::at<T>(position + i);
                const auto e = lanes::truncate(p);
                lanes::put(entry + i, e);
                lanes::put(fraction + i, p - lanes::toFloat(e));
            });
            float low[kSweepBlock], high[kSweepBlock];
            // Ascending phases share one entry when the first and the last do.
            const bool oneEntry =
                ascending ? entry[0] == entry[n - 1] : ovsp_reverb_lanes::allEqual(entry, n);
            sineEntries(entry, oneEntry, low, high, n);
            const float base = static_cast<float>(delay);
            const float sweepDepth = depth;
            lanes::forEachLane(n, [&]<class T>(int i) {
                const T f = lanes::at<T>(fraction + i);
                const T samples =
                    ((1.0f - f) * lanes::at<T>(low + i) + f * lanes::at<T>(high + i)) * sweepDepth +
                    base;
                const auto integer = lanes::truncate(samples);
                lanes::put(whole + i, integer);
                lanes::put(s.eta + i, 1.0f - (samples - lanes::toFloat(integer)));
            });
        }
        // The sine table's entries either side of each phase. The sweep is slow: a block mostly
        // stays between two entries and reads its stored samples one after another.
        void sineEntries(const int* entry, bool oneEntry, float* low, float* high,
                         int n) const noexcept {
            const std::array<float, kOvspSineSize>& table = *sine;
            constexpr int kMask = kOvspSineSize - 1;
            if (oneEntry) {
                const float below = table[entry[0] & kMask], above = table[(entry[0] + 1) & kMask];
                ovsp_reverb_lanes::forEachLane(n, [&]<class T>(int i) {
                    ovsp_reverb_lanes::put(low + i, ovsp_reverb_lanes::splat<T>(below));
                    ovsp_reverb_lanes::put(high + i, ovsp_reverb_lanes::splat<T>(above));
                });
                return;
            }
            for (int i = 0; i < n; ++i) {
                low[i] = table[entry[i] & kMask];
                high[i] = table[(entry[i] + 1) & kMask];
            }
        }
        // Where an integer delay reads for the write head at `at` (both inside the memory).
        [[nodiscard]] int readAt(int at, int whole) const noexcept {
            const int r = at - (whole + 1);
            return r < 0 ? r + line.capacity : r;
        }
        // The phases of the next n samples into `position`. Inside one binade every spacing is
        // alike, so a step whose exact sum lies less than half a spacing from p + d rounds to
        // p + d from every phase there: while the block stays in the binade of its first phase
        // and below the wrap, the phases are the multiples of d, which are exact. Elsewhere the
        // steps run one by one. True when the phases ascend, which they do in the first case.
        bool stepPhase(float* position, int n) noexcept {
            const float p0 = phase;
            const float d = (p0 + phaseIncrement) - p0;
            const std::uint32_t exponent = std::bit_cast<std::uint32_t>(p0) & 0x7f800000u;
            if (exponent > (24u << 23) && exponent < (0xfeu << 23) && p0 > 0.0f) {
                const float halfSpacing = std::bit_cast<float>(exponent - (24u << 23));
                const float binadeTop = std::bit_cast<float>(exponent + (1u << 23));
                const float last = p0 + static_cast<float>(n) * d;
                if (std::fabs(phaseIncrement - d) < halfSpacing && last < binadeTop &&
                    last < kOvspSineSize) {
                    ovsp_reverb_lanes::forEachLane(n, [&]<class T>(int i) {
                        ovsp_reverb_lanes::put(position + i,
                                               p0 + ovsp_reverb_lanes::counting<T>(i + 1) * d);
                    });
                    phase = last;
                    return d >= 0.0f;
                }
            }
            float p = p0;
            for (int i = 0; i < n; ++i) {
                p += phaseIncrement;
                p = p >= kOvspSineSize ? p - kOvspSineSize : (p < 0.0f ? p + kOvspSineSize : p);
                position[i] = p;
            }
            phase = p;
            return false;
        }
        // The first-order all-pass interpolation of the sweep's samples from `state` on.
        static void interpolate(const Sweep& s, float state, float* delayed, int n) noexcept {
            for (int i = 0; i < n; ++i)
                delayed[i] = state =
                    FractionalLine::interpolationStep(s.older[i], s.eta[i], s.newer[i], state);
        }
        // The all-pass around a block of n >= 1 samples read ahead; writes the block and keeps
        // its end. `in` and `out` may be the same array.
        void finish(const Ahead& ahead, const float* in, float* out, int n) noexcept {
            const float* const before = ahead.delayed;
            const float* const delayed = ahead.delayed + 1;
            const float c = coefficient;
            writeAhead(ahead, n, [&]<class T>(float* written, int i) {
                using ovsp_reverb_lanes::at;
                const T w = ovsp_reverb_lanes::flush(at<T>(in + i) - c * at<T>(before + i));
                ovsp_reverb_lanes::put(written + i, w);
                ovsp_reverb_lanes::put(out + i, c * w + at<T>(delayed + i));
            });
        }
        // finish() of a plain modulated delay (coefficient 0), whose output is ahead.delayed + 1
        // as read: the memory never holds -0, so no delayed sample is -0 and adding 0 * w leaves
        // each as it is; and flush(x - 0 * before) is flush(x) for every finite `before`.
        void finishDelay(const Ahead& ahead, const float* in, int n) noexcept {
            writeAhead(ahead, n, [in]<class T>(float* written, int i) {
                ovsp_reverb_lanes::put(written + i,
                                       ovsp_reverb_lanes::flush(ovsp_reverb_lanes::at<T>(in + i)));
            });
        }
        // Writes the block the body stores from `written` on (as forEachLane's body, given where
        // to store) into the memory and keeps the read-ahead block's end.
        template <class Body>
        [[gnu::always_inline]] void writeAhead(const Ahead& ahead, int n, Body&& body) noexcept {
            // A block that stays short of the memory's end is written straight into it.
            float* const ring = line.buffer.get();
            const bool straight = line.writeIndex + n < line.capacity;
            float scratch[kSweepBlock];
            float* const written = straight ? ring + line.writeIndex : scratch;
            ovsp_reverb_lanes::forEachLane(
                n, [&]<class T>(int i) { body.template operator()<T>(written, i); });
            line.writeIndex = straight
                                  ? line.writeIndex + n
                                  : ringWrite(ring, line.capacity, line.writeIndex, scratch, n);
            line.buffer.markWritten();
            if (n > 0) {
                const Sweep& s = ahead.sweep;
                const float last = ahead.delayed[n];
                line.integerDelay = s.lastWhole;
                line.eta = s.eta[n - 1];
                line.readIndex = s.lastRead + 1 > line.lastIndex ? 0 : s.lastRead + 1;
                line.state = last;
                lastOutput = last;
            }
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

    // Plain delay: a write head `delay` samples ahead of the read head. The heads cycle through
    // a ring of `length` samples: the whole memory, or, for a line told the longest delay it
    // will mostly be given, that delay and a block, so the samples it cycles through stay in
    // cache while the memory keeps room for more.
    struct DelayLine {
        DelayLine() : DelayLine(1) {}
        explicit DelayLine(int capacitySamples, float longestDelayMs = 0.0f);

        float process(float x) noexcept {
            float y;
            processBlock(&x, &y, 1);
            return y;
        }
        // process() on each of n samples; `in` and `out` may be the same array. While the block
        // fits in the room the delay leaves, writing all n first reads the same values: a read
        // meets a slot written in this block only after process() would have written it.
        void processBlock(const float* in, float* out, int n) noexcept {
            if (n <= length - delay) {
                writeBlock(in, n);
                readBlock(out, n);
                return;
            }
            float* const b = buffer.get();
            for (int i = 0; i < n; ++i) {
                b[writeIndex] = in[i];
                if (++writeIndex >= length) writeIndex = 0;
                out[i] = b[readIndex];
                if (++readIndex >= length) readIndex = 0;
            }
            buffer.markWritten();
        }
        // The next n outputs, then the next n inputs: the same as processBlock when the delay is
        // at least n, so that the outputs can be had before the inputs exist.
        void readBlock(float* out, int n) noexcept {
            readIndex = ringRead(buffer.get(), length, readIndex, out, n);
        }
        void writeBlock(const float* in, int n) noexcept {
            writeIndex = ringWrite(buffer.get(), length, writeIndex, in, n);
            buffer.markWritten();
        }
        // writeBlock of the n <= kWholeBlock samples that fill(to) stores from `to` on: straight
        // into the ring where they need no wrap, else through a copy.
        template <class Fill> void writeBlockWith(int n, Fill&& fill) noexcept {
            float* const ring = buffer.get();
            if (writeIndex + n < length) {
                fill(ring + writeIndex);
                writeIndex += n;
            } else {
                float block[kWholeBlock];
                fill(block);
                writeIndex = ringWrite(ring, length, writeIndex, block, n);
            }
            buffer.markWritten();
        }
        // Clamped to 0..capacity - 1 samples; a delay of 0 returns the sample just written. The
        // samples already written are read as before, after the new delay's first writes; a
        // delay beyond the ring widens it to the whole memory.
        void setDelayMs(float ms) noexcept;
        // Capacity from the 44.1 kHz capacity plus 4; zeroes the memory.
        void setSampleRate(float rate) noexcept;
        void clear() noexcept;

        ovsp_sample_memory buffer;
        int capacity;
        int length;
        int readIndex = 0;
        int writeIndex;
        int delay;
        float delayMs;
        float sampleRate = 44100.0f;
        float samplesPerMs = 44.1f;
        int capacityAt44k;
        float longestMs; // 0: the ring is the whole memory

    private:
        // The ring for the longest delay at the current rate.
        void layRing() noexcept;
        // The ring made the whole memory, the samples not yet read kept in reading order.
        void widenRing() noexcept;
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
        // How many samples readBlock may take at once: the fewest samples between a reading
        // (the oldest, or a tap) and the writing, so that no reading meets the block's writes.
        // Processing moves the readings and the writing on together, so the limit is worked
        // out only when the length or a tap is placed.
        [[nodiscard]] int blockLimit() const noexcept { return readAheadLimit; }
        // read and readTaps of n <= blockLimit() samples in turn (tap k's into taps[k]), then
        // writeBlock: the same as read, readTaps and write sample by sample.
        void readBlock(float* oldest, float* const* taps, int n) noexcept {
            ringRead(buffer.get(), delay, writeIndex, oldest, n);
            for (int k = 0; k < tapCount; ++k)
                tapIndex[k] = ringRead(buffer.get(), delay, tapIndex[k], taps[k], n);
        }
        void writeBlock(const float* in, int n) noexcept {
            writeIndex = ringWrite(buffer.get(), delay, writeIndex, in, n);
            buffer.markWritten();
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
        void updateBlockLimit() noexcept;

        int readAheadLimit = 0;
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
            processBlock(&x, 1);
            return x;
        }
        void processBlock(float* x, int n) noexcept {
            float previousIn = x1, previousOut = y1;
            for (int i = 0; i < n; ++i) {
                const float in = x[i];
                x[i] = previousOut = b0 * in + b1 * previousIn + pole * previousOut;
                previousIn = in;
            }
            x1 = previousIn;
            y1 = previousOut;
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
        // n ticks into `out`. A ramp whose tick returns its value unchanged stays there, so a
        // settled ramp fills the block without its per-sample recursion.
        void tickBlock(float* out, int n) noexcept {
            const float before = current;
            if (std::bit_cast<std::uint32_t>(tick()) == std::bit_cast<std::uint32_t>(before)) {
                // In vectors: GCC leaves std::fill_n of a block a loop of single stores.
                ovsp_reverb_lanes::forEachLane(n, [&]<class T>(int i) {
                    ovsp_reverb_lanes::put(out + i, ovsp_reverb_lanes::splat<T>(before));
                });
                return;
            }
            current = before;
            for (int i = 0; i < n; ++i)
                out[i] = tick();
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
        void processBlock(float* x, int n) noexcept {
            const float c = coefficient;
            float s = state;
            for (int i = 0; i < n; ++i)
                x[i] = s = (1.0f - c) * x[i] + c * s;
            state = s;
        }
        // Damping choice 0..2 (0.5, 0.2, 0.0005 at 44.1 kHz), scaled to the rate; a product of
        // 1 or more keeps the previous coefficient.
        void setChoice(int choice, float rate) noexcept;

        float coefficient = 0.0005f;
        float state = 0.0f;
    };
};
