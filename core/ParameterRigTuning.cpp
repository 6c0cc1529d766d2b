// ParameterRig: the external tuning and its hand-over to the audio thread.

#include "core/ParameterRig.h"

namespace zorvalinth {
namespace {
constexpr uint8_t kFreshSlot = 4;
} // namespace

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
    TuningSlot& slot = tuningSlots_[tuningBack_];
    slot.active = tuningActive_;
    slot.map = tuningActive_ ? externalTuning_.map : TuningMap{};
    // The old middle slot becomes the next back slot, taken by the audio thread or not.
    const uint8_t previous = tuningMiddle_.exchange(tuningBack_ | kFreshSlot);
    tuningBack_ = previous & 3;
    ++tuningSequence_;
}

const ParameterRig::TuningSlot* ParameterRig::takeTuning() noexcept {
    if (!(tuningMiddle_.load(std::memory_order_acquire) & kFreshSlot)) return nullptr;
    const uint8_t previous = tuningMiddle_.exchange(tuningFront_);
    tuningFront_ = previous & 3;
    return &tuningSlots_[tuningFront_];
}

} // namespace zorvalinth
