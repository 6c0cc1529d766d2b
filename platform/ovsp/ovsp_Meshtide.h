#pragma once

#include "platform/ovsp/ovsp_meshtide_chorus.h"
#include "platform/ovsp/ovsp_meshtide_diffusor.h"
#include "platform/ovsp/ovsp_meshtide_flanger.h"
#include "platform/ovsp/ovsp_meshtide_shifter.h"
#include "platform/ovsp/ovsp_meshtide_vocabulary.h"
#include "platform/ovsp/ovsp_stereo_block.h"

#include <cstdint>

// Four-mode stereo modulation effect (the modes of ovsp_meshtide_vocabulary.h): flanger, chorus,
// diffusor and frequency shifter. Only the selected mode runs. A mode change takes effect at the
// next block, which first clears the newly selected mode's lines and filters; its ramps carry on
// from where they were. A reset clears every mode and puts the ramps where the settings are, so
// that the first note after it plays as any later one. Construction allocates every delay line;
// setSampleRate keeps the buffers (no allocation).
class ovsp_Meshtide final : public ovsp_stereo_block<ovsp_Meshtide> {
public:
    using Mode = ovsp_meshtide::Mode;
    using enum ovsp_meshtide::Mode;
    using enum ovsp_meshtide::Parameter;
    static constexpr int kModeCount = ovsp_meshtide::kModeCount;

    ovsp_Meshtide() = default;
    ovsp_Meshtide(const ovsp_Meshtide&) = delete;
    ovsp_Meshtide& operator=(const ovsp_Meshtide&) = delete;

    void reset() noexcept override;
    void setSampleRate(float rate) noexcept override;
    // Indexes and units as ovsp_meshtide::Parameter names them; other indexes are ignored.
    void setParameter(int index, float value) noexcept override;
    void processStereo(const float* inL, const float* inR, float* outL, float* outR,
                       int frames) noexcept;
    // Moves the selected mode's sweep and control ticks on by `frames` frames of silence in
    // closed form, as though they had been processed; the lines keep what they hold. A mode
    // change's clear runs first, as the next block would run it (it restarts the diffusor's
    // control ticks).
    void passSilence(std::int64_t frames) noexcept;

    // The mode's name; an empty string for any other number.
    [[nodiscard]] static const char* modeName(int mode) noexcept;

    ovsp_meshtide::Flanger flanger;
    ovsp_meshtide::Chorus chorus;
    ovsp_meshtide::Diffusor diffusor;
    ovsp_meshtide::FreqShifter shifter;
    int mode = kFlanger;
    bool clearPending = false;

private:
    void clearMode(int m) noexcept;
    // The clear a mode change left for the next block, which a silence pass runs as well.
    void clearIfPending() noexcept;
};
