#pragma once

#include "engine/Voice.h"

namespace zorvalinth::dsp {

// The filters and low-pass gates of the voices whose whole sub-block waits in their VoiceBlock
// (Voice::renderBlock returned Waiting), run side by side: one lane per voice and channel, four
// lanes to a vector (the filters eight where the processor has AVX2). Both recursions depend on
// their previous sample, so one voice alone waits on them; across voices they are independent. Each
// lane does the very arithmetic of a voice running its own filter and gate. Audio thread.
class VoiceLanes {
public:
    static constexpr int kMaxVoices = 8; // VoiceEngine::kVoiceCount
    static constexpr int kMaxLanes = 2 * kMaxVoices;

    // Vectors the filter lanes may use: eight lanes to one where the processor has AVX2
    // (Wide), or four everywhere (Narrow). Both give the same bits; tests compare them.
    enum class FilterVectors { Narrow, Wide };
    [[nodiscard]] static bool hasWideFilterVectors() noexcept;

    // Filters and gates the n samples of each voice's block in place, as the shared
    // VoiceParams ask.
    static void finish(Voice* const* voices, int count, int n,
                       FilterVectors vectors = FilterVectors::Wide) noexcept;

private:
    static void filter(Voice* const* voices, int count, int n, FilterVectors vectors) noexcept;
    static void gate(Voice* const* voices, int count, int n) noexcept;
};

} // namespace zorvalinth::dsp
