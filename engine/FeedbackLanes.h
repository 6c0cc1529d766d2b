#pragma once

#include "engine/Voice.h"
#include "engine/WideVectors.h"

namespace zorvalinth::dsp {

// Operator 4 hearing itself, for the voices whose block waits for its filter and output stage
// (Voice::renderBlock returned Waiting): their sources wait for operator 4's feedback too, and
// it runs here side by side, one lane per voice, four lanes to a vector. Each sample of the
// loop depends on the one before, so one voice alone waits on every step; across voices the
// steps are independent. Each lane does the very arithmetic of FmNetworkPlan::feedBack, so the
// samples are the same as a voice running its own. Audio thread.
class FeedbackLanes {
public:
    static constexpr int kMaxVoices = 8; // VoiceEngine::kVoiceCount

    // Runs the waiting feedback of the voices and completes their sources; voices without any
    // are left as they are. Before VoiceLanes::finish. Either width gives the same samples.
    static void run(Voice* const* voices, int count,
                    VectorWidth width = VectorWidth::Wide) noexcept;
};

} // namespace zorvalinth::dsp
