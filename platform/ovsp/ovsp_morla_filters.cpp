/*
 * A filter that runs one of the types 0 to 10, a sample at a time: types 0-2 use the
 * state-variable record, 3-5 the ladder, 6 the diode, 7-8 the Sallen-Key and 9-10 the Korg35
 * record. Frequency (20 Hz to 0.45 of the sample rate) and resonance (0..1) feed
 * calculateCoefficients, which fills only the running type's record from g = tan(pi f / fs). Drive
 * (0..1) is kept beside the records, as its gain and that gain's inverse. process hands the input
 * to the running record's step. Each record holds its states first and its coefficients after, so
 * reset, takeCoefficients and takeSettings can treat the two apart.
 */
#include "platform/ovsp/ovsp_morla_filters.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numbers>
#include <type_traits>

namespace {

// The ladder and diode records share this form. G = g / (1 + g) is one stage's gain, and
// inputScale divides by 1 + k G^4. For example, g = 1 gives G = 0.5 and G4 = 0.0625, so k = 4
// gives inputScale = 0.8.
void setLadderCoefficients(ovsp_morla_filters::Ladder& ladder, float g, float k) noexcept {
    ladder.g = g;
    ladder.G = g / (1.0f + g);
    ladder.G2 = ladder.G * ladder.G;
    ladder.G3 = ladder.G2 * ladder.G;
    ladder.G4 = ladder.G2 * ladder.G2;
    ladder.k = k;
    ladder.sumScale = 1.0f / (g + 1.0f);
    ladder.inputScale = 1.0f / (k * ladder.G4 + 1.0f);
}

// The fields after a record's states: its coefficients.
template <class Record> void copyCoefficients(Record& to, const Record& from) noexcept {
    static_assert(std::is_trivially_copyable_v<Record>);
    // The record's first kStates floats are taken as its states and skipped, so only the bytes
    // after them are copied.
    constexpr std::size_t kSkip = Record::kStates * sizeof(float);
    std::memcpy(reinterpret_cast<unsigned char*>(&to) + kSkip,
                reinterpret_cast<const unsigned char*>(&from) + kSkip, sizeof(Record) - kSkip);
}

} // namespace

ovsp_morla_filters::ovsp_morla_filters() noexcept : ovsp_filter(0.0f) {
    calculateCoefficients();
}

// Only states are zeroed, in every record and not just the running one, so the coefficients stay
// valid.
void ovsp_morla_filters::reset() noexcept {
    svf.ic1 = svf.ic2 = 0.0f;
    std::fill(std::begin(ladder.s), std::end(ladder.s), 0.0f);
    std::fill(std::begin(diode.s), std::end(diode.s), 0.0f);
    sallenKey.s1 = sallenKey.s2 = sallenKey.feedback = 0.0f;
    korg35.s1 = korg35.s2 = korg35.s3 = 0.0f;
    korg35.lastStage2 = korg35.feedbackState = 0.0f;
}

// The ceiling keeps the tan finite: at 44100 Hz it is 19845 Hz, where tan(0.45 pi) is about 6.31.
// Below a 44.4 Hz sample rate the ceiling wins over the 20 Hz floor.
float ovsp_morla_filters::limitedFrequency(float hz) const noexcept {
    return std::min(std::max(hz, 20.0f), 0.45f * sampleRate);
}

float ovsp_morla_filters::limitedQ(float resonance) noexcept {
    return std::clamp(resonance, 0.0f, 1.0f);
}

void ovsp_morla_filters::setFrequency(float hz) noexcept {
    ovsp_filter::setFrequency(limitedFrequency(hz));
}

void ovsp_morla_filters::setQ(float resonance) noexcept {
    ovsp_filter::setQ(limitedQ(resonance));
}

void ovsp_morla_filters::setFrequencyAndQ(float hz, float resonance) noexcept {
    if (acceptFrequencyAndQ(hz, resonance)) calculateCoefficients();
}

// Both values are limited before comparing, so two raw values that limit alike count as no change.
// The return tells the caller whether the tan is needed again.
bool ovsp_morla_filters::acceptFrequencyAndQ(float hz, float resonance) noexcept {
    hz = limitedFrequency(hz);
    resonance = limitedQ(resonance);
    const bool newFrequency = changes(frequency, hz);
    const bool newQ = changes(q, resonance);
    if (newFrequency) frequency = hz;
    if (newQ) q = resonance;
    return newFrequency || newQ;
}

// The record is chosen by this filter's type, and other's record for that type is copied whatever
// other runs.
void ovsp_morla_filters::takeCoefficients(const ovsp_morla_filters& other) noexcept {
    switch (type) {
    case 0:
    case 1:
    case 2:
        copyCoefficients(svf, other.svf);
        break;
    case 3:
    case 4:
    case 5:
        copyCoefficients(ladder, other.ladder);
        break;
    case 6:
        copyCoefficients(diode, other.diode);
        break;
    case 7:
    case 8:
        copyCoefficients(sallenKey, other.sallenKey);
        break;
    default:
        copyCoefficients(korg35, other.korg35);
        break;
    }
}

// Bit patterns are compared, so -0 and +0 differ, while equal NaNs match.
bool ovsp_morla_filters::sameSettings(const ovsp_morla_filters& other) const noexcept {
    const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    return type == other.type && bits(sampleRate) == bits(other.sampleRate) &&
           bits(invSampleRate) == bits(other.invSampleRate) &&
           bits(frequency) == bits(other.frequency) && bits(q) == bits(other.q) &&
           bits(driveAmount) == bits(other.driveAmount);
}

void ovsp_morla_filters::takeSettings(const ovsp_morla_filters& other) noexcept {
    // Settings and coefficients field by field, the states untouched: a copy of the whole filter
    // with the states held aside and put back moved every state three times.
    sampleRate = other.sampleRate;
    invSampleRate = other.invSampleRate;
    samplesPerMs = other.samplesPerMs;
    frequency = other.frequency;
    q = other.q;
    type = other.type;
    driveAmount = other.driveAmount;
    drive = other.drive;
    inverseDrive = other.inverseDrive;
    // All five records are copied, since type comes along too.
    copyCoefficients(svf, other.svf);
    copyCoefficients(ladder, other.ladder);
    copyCoefficients(diode, other.diode);
    copyCoefficients(sallenKey, other.sallenKey);
    copyCoefficients(korg35, other.korg35);
}

// drive and its inverse are worked out only when the clamped amount changes.
void ovsp_morla_filters::setDrive(float amount) noexcept {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (changes(driveAmount, amount)) {
        driveAmount = amount;
        drive = ovsp_morla::driveGain(amount);
        inverseDrive = 1.0f / drive;
    }
}

void ovsp_morla_filters::setType(int newType) noexcept {
    // An out-of-range or unchanged type does nothing, and the states are kept across a switch.
    if (newType < 0 || newType >= kTypeCount || newType == type) return;
    type = newType;
    calculateCoefficients();
}

void ovsp_morla_filters::calculateCoefficients() noexcept {
    // Only the running topology's record: the others' divisions would go unused, and a type
    // switch works its record out afresh (setType).
    const float g = std::tan(std::numbers::pi_v<float> * frequency * invSampleRate);
    const float r = q;
    switch (type) {
    case 0:
    case 1:
    case 2:
        svf.g = g;
        svf.k = ovsp_morla::svfDamping(r);
        svf.a1 = 1.0f / (g * (g + svf.k) + 1.0f);
        svf.a2 = svf.a1 * g;
        svf.a3 = svf.a2 * g;
        break;
    case 3:
    case 4:
    case 5:
        setLadderCoefficients(ladder, g, ovsp_morla::ladderFeedback(r));
        break;
    case 6:
        setLadderCoefficients(diode, g, ovsp_morla::diodeFeedback(r));
        break;
    case 7:
    case 8:
        sallenKey.g = g;
        sallenKey.G = g / (1.0f + g);
        sallenKey.k = ovsp_morla::sallenKeyFeedback(r);
        break;
    // Types 9, 10 and any other land here.
    default:
        korg35.g = g;
        korg35.G = g / (1.0f + g);
        korg35.k = ovsp_morla::korg35Feedback(r);
        break;
    }
}

float ovsp_morla_filters::process(float in) noexcept {
    // Each case instantiates step for its own type, and q is passed on as the limited resonance.
    const Drive d{drive, inverseDrive};
    switch (type) {
    case 0:
        return svf.step<0>(in, d, q);
    case 1:
        return svf.step<1>(in, d, q);
    case 2:
        return svf.step<2>(in, d, q);
    case 3:
        return ladder.step<3>(in, d, q);
    case 4:
        return ladder.step<4>(in, d, q);
    case 5:
        return ladder.step<5>(in, d, q);
    case 6:
        return diode.step<6>(in, d, q);
    case 7:
        return sallenKey.step<7>(in, d, q);
    case 8:
        return sallenKey.step<8>(in, d, q);
    case 9:
        return korg35.step<9>(in, d, q);
    case 10:
        return korg35.step<10>(in, d, q);
    // An unknown type passes the input through unfiltered.
    default:
        return in;
    }
}
