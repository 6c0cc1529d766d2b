// ParameterRig: the external tuning and its hand-over to the audio thread.

#include "core/ParameterRig.h"

namespace zorvalinth {

void ParameterRig::setExternalTuning(TuningFile tuning) {
    normalizeTuning(tuning);
    externalTuning_ = std::move(tuning);
    tuningActive_ = true;
    publishTuning();
}

void ParameterRig::clearExternalTuning() {
    if (tuningActive_) {
        externalTuning_ = TuningFile{};
        tuningActive_ = false;
    }
    publishTuning();
}

void ParameterRig::publishTuning() noexcept {
    TuningSlot& slot = tuningSlots_.back();
    slot.active = tuningActive_;
    slot.map = tuningActive_ ? externalTuning_.map : TuningMap{};
    tuningSlots_.publish();
    ++tuningSequence_;
}

const ParameterRig::TuningSlot* ParameterRig::takeTuning() noexcept {
    return tuningSlots_.take() ? &tuningSlots_.front() : nullptr;
}

} // namespace zorvalinth
