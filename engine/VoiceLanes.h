#pragma once

#include "engine/Voice.h"
#include "engine/WideVectors.h"

namespace zorvalinth::dsp {

// The filters and low-pass gates of the voices whose whole sub-block waits in their VoiceBlock
// (Voice::renderBlock returned Waiting), run side by side: one lane per voice and channel, four
// lanes to a vector (twice as many where the processor has AVX2). Both recursions depend on
// their previous sample, so one voice alone waits on them; across voices they are independent. Each
// lane does the very arithmetic of a voice running its own filter and gate. Audio thread.
class VoiceLanes {
public:
    static constexpr int kMaxVoices = 8; // VoiceEngine::kVoiceCount
    static constexpr int kMaxLanes = 2 * kMaxVoices;

    // Vectors the lanes may use: where the processor has AVX2 (Wide, see WideVectors.h), eight
    // filter lanes or four gate lanes to one; four filter lanes or two gate lanes everywhere
    // (Narrow). Both give the same bits; tests compare them.
    using LaneVectors = VectorWidth;

    // Filters and gates the n samples of each voice's block in place, as the shared
    // VoiceParams ask.
    static void finish(Voice* const* voices, int count, int n,
                       LaneVectors vectors = LaneVectors::Wide) noexcept;

private:
    // Both in one loop where that gives the same bits; false where it ran nothing.
    static bool filterAndGate(Voice* const* voices, int count, int n, LaneVectors vectors) noexcept;
    static void filter(Voice* const* voices, int count, int n, LaneVectors vectors) noexcept;
    static void gate(Voice* const* voices, int count, int n, LaneVectors vectors) noexcept;
};

} // namespace zorvalinth::dsp
