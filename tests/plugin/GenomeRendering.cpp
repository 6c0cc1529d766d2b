/*
 * Test helpers that drive a PluginHarness block by block after reactivating it at 48 kHz with
 * kRenderBlock frames. One helper plays a single note and measures its peak, its block and
 * ten-block RMS, and its non-finite samples. Another plays a timed phrase into interleaved stereo
 * frames. Two more hold and release a note, then time how long it rings or how loud it stays. Each
 * public renderer reactivates first, so every result starts from a fresh activation.
 * loudnessRuleCannotRaise and capturedSound work on genomes alone, without audio.
 */
#include "GenomeRendering.h"

#include "genetics/GenomeBridge.h"
#include "genetics/Roles.h"
#include "platform/clap/EventBuilders.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>

namespace zvtest {

using namespace zorvalinth::genetics;

namespace {

// loudest is the highest RMS of a single block over both channels. heard is the highest RMS over
// any ten consecutive blocks, so a brief spike lifts loudest much more than heard.
RenderedNote playNote(PluginHarness& harness, int blocks) {
    constexpr size_t kHeardBlocks = 10; // 53 ms of 256 frames at 48 kHz
    RenderedNote note;
    std::deque<double> recent; // the last blocks' sums of squares
    for (int block = 0; block < blocks; ++block) {
        PluginHarness::Events in;
        if (block == 0) in.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 0, 0, 57, 0.8));
        harness.run(kRenderBlock, in);
        double sum = 0.0;
        for (const auto& channel : harness.buffers)
            for (const float x : channel) {
                // Non-finite samples are counted, not skipped, and still feed peak and sum.
                note.nonFinite += !std::isfinite(x);
                note.peak = std::max(note.peak, std::fabs(double(x)));
                sum += double(x) * x;
            }
        // The mean is taken over both channels: 2 × 256 = 512 samples per block of 256 frames.
        note.loudest = std::max(note.loudest, std::sqrt(sum / (2.0 * kRenderBlock)));
        recent.push_back(sum);
        if (recent.size() > kHeardBlocks) recent.pop_front();
        // heard is only updated once the window is full, so with fewer than ten blocks it keeps
        // its initial value.
        if (recent.size() == kHeardBlocks) {
            const double stretch = std::accumulate(recent.begin(), recent.end(), 0.0);
            note.heard =
                std::max(note.heard, std::sqrt(stretch / (2.0 * kRenderBlock * kHeardBlocks)));
        }
    }
    return note;
}

} // namespace

// Reactivates before applying the genome, so the sound is set on a just-activated engine.
RenderedNote renderNote(PluginHarness& harness, const Genome& genome, int blocks) {
    harness.reactivate(48000.0, kRenderBlock);
    applyGenome(harness.object().rig(), genome);
    return playNote(harness, blocks);
}

// Same as renderNote, but it plays whatever sound the rig already holds.
RenderedNote renderHeldNote(PluginHarness& harness, int blocks) {
    harness.reactivate(48000.0, kRenderBlock);
    return playNote(harness, blocks);
}

// Five notes, 0.5 s long and 0.55 s apart, so each note-off comes 0.05 s before the next note-on.
// The last note ends at 2.7 s.
const std::vector<PhraseNote>& shortPhrase() {
    static const std::vector<PhraseNote> kNotes{
        {0.0, 0.5, 57}, {0.55, 0.5, 60}, {1.1, 0.5, 64}, {1.65, 0.5, 69}, {2.2, 0.5, 48}};
    return kNotes;
}

std::vector<float> renderPhrase(PluginHarness& harness, const std::vector<PhraseNote>& notes,
                                double seconds) {
    constexpr double kRate = 48000.0;
    harness.reactivate(kRate, kRenderBlock);
    const auto frameOf = [&](double at) { return static_cast<int64_t>(std::llround(at * kRate)); };
    // Only whole blocks are rendered. For example, 3 s at 48 kHz with 256-frame blocks is 562
    // blocks (143872 frames), dropping the final 128 frames, and events falling there are never
    // sent.
    const auto blocks = static_cast<int64_t>(seconds * kRate) / kRenderBlock;
    std::vector<float> frames;
    // Frames are stored interleaved, left then right.
    frames.reserve(static_cast<size_t>(blocks) * kRenderBlock * 2);
    for (int64_t block = 0; block < blocks; ++block) {
        const int64_t first = block * kRenderBlock;
        const auto within = [&](int64_t frame) {
            return frame >= first && frame < first + kRenderBlock;
        };
        // The block's events in time order, a note-off before a note-on at the same frame.
        std::vector<clap_event_note_t> events;
        // A note adds its off and its on to this block only when the rounded frame falls in
        // [first, first + kRenderBlock).
        for (const PhraseNote& n : notes) {
            if (const int64_t off = frameOf(n.at + n.length); within(off))
                events.push_back(clap::helpers::noteEvent(
                    CLAP_EVENT_NOTE_OFF, uint32_t(off - first), -1, 0, 0, n.key, 0.0));
            if (const int64_t on = frameOf(n.at); within(on))
                events.push_back(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, uint32_t(on - first),
                                                          -1, 0, 0, n.key, 0.8));
        }
        // Events are ordered by frame. At equal frames an off goes before an on, so a repeated key
        // is released before it is struck again. stable_sort keeps the insertion order otherwise.
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return a.header.time != b.header.time ? a.header.time < b.header.time
                                                  : a.header.type == CLAP_EVENT_NOTE_OFF &&
                                                        b.header.type != CLAP_EVENT_NOTE_OFF;
        });
        PluginHarness::Events in;
        for (const clap_event_note_t& e : events)
            in.add(e);
        harness.run(kRenderBlock, in);
        for (uint32_t i = 0; i < kRenderBlock; ++i) {
            frames.push_back(harness.buffers[0][i]);
            frames.push_back(harness.buffers[1][i]);
        }
    }
    return frames;
}

namespace {

constexpr double kRingRate = 48000.0;

// Rounds up, for example 0.1 s is 4800 frames, 18.75 blocks of 256, so 19.
int64_t blocksOf(double seconds) {
    return static_cast<int64_t>(std::ceil(seconds * kRingRate / kRenderBlock));
}

// After a reactivation, one note (key 57, velocity 0.8) held for `held` blocks and released,
// block by block: `each` (the block's number, counted from the note-on) says whether to go on.
void playAndRelease(PluginHarness& harness, int64_t held,
                    const std::function<bool(int64_t)>& each) {
    harness.reactivate(kRingRate, kRenderBlock);
    // Runs until each returns false. The note-off is sent at the start of block `held`.
    for (int64_t block = 0;; ++block) {
        PluginHarness::Events in;
        if (block == 0) in.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 0, 0, 57, 0.8));
        if (block == held)
            in.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_OFF, 0, -1, 0, 0, 57, 0.0));
        harness.run(kRenderBlock, in);
        if (!each(block)) return;
    }
}

float blockPeak(const PluginHarness& harness) {
    float peak = 0.0f;
    for (const auto& channel : harness.buffers)
        for (const float x : channel)
            peak = std::max(peak, std::isfinite(x) ? std::fabs(x) : 1e30f);
    return peak;
}

} // namespace

// Returns the time from the release to the end of the last block at or above silenceDb, in whole
// blocks. The answer is given once quietSeconds of continuous quiet have passed after the release.
// If that never happens within longestSeconds, longestSeconds itself is returned.
double ringOutSeconds(PluginHarness& harness, double holdSeconds, double silenceDb,
                      double quietSeconds, double longestSeconds) {
    const int64_t held = blocksOf(holdSeconds);
    // Converts dB to linear amplitude, for example -60 dB gives 0.001.
    const double silence = std::pow(10.0, silenceDb / 20.0);
    int64_t lastHeard = held; // the block after the last one that sounded
    double seconds = longestSeconds;
    playAndRelease(harness, held, [&](int64_t block) {
        if (!(blockPeak(harness) < silence)) lastHeard = block + 1;
        if (block >= held && block - lastHeard >= blocksOf(quietSeconds)) {
            // For example, a hold of 1 s is 188 blocks. If lastHeard is 200, the result is 12 ×
            // 256 / 48000 = 0.064 s.
            seconds = double(std::max<int64_t>(lastHeard - held, 0)) * kRenderBlock / kRingRate;
            return false;
        }
        return block + 1 < held + blocksOf(longestSeconds);
    });
    return seconds;
}

// Returns the peak in dB over the blocks from fromSeconds to toSeconds after the release, each
// rounded up to whole blocks.
double peakDbAfterRelease(PluginHarness& harness, double holdSeconds, double fromSeconds,
                          double toSeconds) {
    const int64_t held = blocksOf(holdSeconds);
    float peak = 0.0f;
    playAndRelease(harness, held, [&](int64_t block) {
        if (block >= held + blocksOf(fromSeconds)) peak = std::max(peak, blockPeak(harness));
        return block + 1 < held + blocksOf(toSeconds);
    });
    // If every sample in the span is exactly zero, -300 stands in for log10(0).
    return peak > 0.0f ? 20.0 * std::log10(double(peak)) : -300.0;
}

// A carrier is adjustable if it is not also a modulator. When no pure carrier exists and sub and
// noise are both off, a modulating carrier is adjustable too. Any adjustable carrier with weight
// above zero and level below 1 gives false. Otherwise sub and noise must each be 0 or at least
// 100.
bool loudnessRuleCannotRaise(const Genome& g) {
    const Roles r = analyseRoles(g);
    const double sub = g.get(2145, 0.0);
    const double noise = g.get(2147, 0.0);
    bool pure = false;
    for (size_t op = 0; op < 4; ++op)
        pure = pure || (r.carrier[op] && !r.modulator[op] && r.carrierWeight[op] > 0.0);
    const bool extra = sub > 0.0 || noise > 0.0;
    for (size_t op = 0; op < 4; ++op) {
        const bool adjustable = r.carrier[op] && (!r.modulator[op] || (!pure && !extra));
        if (adjustable && r.carrierWeight[op] > 0.0 && r.level[op] < 0.999999999) return false;
    }
    return !(sub > 0.0 && sub < 100.0) && !(noise > 0.0 && noise < 100.0);
}

// The seed is set after capture, replacing whatever captureGenome stored.
Genome capturedSound(const std::function<void(zorvalinth::ParameterRig&)>& shape, uint64_t seed) {
    zorvalinth::ParameterRig rig;
    shape(rig);
    Genome g = captureGenome(rig);
    g.seed = seed;
    return g;
}

} // namespace zvtest
