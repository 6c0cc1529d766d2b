#pragma once

#include "genetics/Genome.h"
#include "genetics/VoiceSpectrum.h"

#include <array>
#include <cmath>

namespace zorvalinth {
class ParameterRig;
}

namespace zorvalinth::genetics::detail {

// A rough model of how loud a sound is heard when a node is auditioned: one note at A3 (220 Hz),
// velocity 0.8, held for 1.5 s or played as a short note of a phrase (NoteLength), its level in
// dB in each reading (its peak and its heard level, LevelReading), followed stage by stage along
// the signal path. It knows only what a Genome holds: the gains genetics never changes (master,
// pre-effects level, the effects' in and out gains) are left to `offsetDb`, and the estimate is
// meant for comparing two sounds played over the same preset, not for absolute levels.
// Modulation rows count with the value their source holds at the loudest moment of such a note
// (the envelopes along their courses, the LFOs as sines from their start phase, the function
// generators a note starts along their rise and fall, velocity 0.8, free function generators
// 0.5, sources at rest and the other bipolar ones 0).
struct LevelStages {
    double voice = 0.0;  // operators, sub and noise: the loudness measure in dB
    double filter = 0.0; // the filter's gain on the voice's spectrum, resonance and drive included
    double gate = 0.0;   // envelope 1 through the output stage: at its peak within the audition,
                         // or its mean over a short note
};

// How long the auditioned note is played when the model reads it: held through the audition, or
// one of a phrase of short notes, each let go after kShortNoteMs, heard as its mean over them
// (the heard reading only).
enum class NoteLength { Held, Short };
inline constexpr double kShortNoteMs = 500.0;

// The level model of one sound: its stages worked out once, the effect chain and the output
// limiter's ceiling applied for any gain between them.
class LevelModel {
public:
    // Both readings worked out, or only the one named; each for both note lengths.
    LevelModel(const Genome& genome, const ParameterRig* rig);
    LevelModel(const Genome& genome, const ParameterRig* rig, LevelReading only);

    [[nodiscard]] const LevelStages& stages(LevelReading reading = LevelReading::Peak,
                                            NoteLength length = NoteLength::Held) const noexcept {
        return at(reading, length).stages;
    }
    // The level out of the effect chain, in chain order, of a signal entering it at inputDb.
    [[nodiscard]] double chainDb(double inputDb, LevelReading reading = LevelReading::Peak,
                                 NoteLength length = NoteLength::Held) const;
    // The whole path when the gains between the voices and the effects (master, pre-effects
    // level, which genetics never changes) add offsetDb; the reading must be one worked out.
    [[nodiscard]] double estimateDb(double offsetDb, LevelReading reading = LevelReading::Peak,
                                    NoteLength length = NoteLength::Held) const;

private:
    LevelModel(const Genome& genome, const ParameterRig* rig, std::array<bool, 2> readings);

    // One reading of one note length, at the moment it finds the note loudest.
    struct Reading {
        LevelStages stages;
        Genome loudest;        // the sound then: its rows' targets moved
        double purity = 0.0;   // the strongest partial's share of the voice's power
        double bandGain = 1.0; // the compressor's band gains on the voice's power
    };
    [[nodiscard]] const Reading& at(LevelReading reading, NoteLength length) const noexcept {
        return readings_[2 * static_cast<size_t>(reading) + static_cast<size_t>(length)];
    }
    const ParameterRig* rig_;
    std::array<Reading, 4> readings_; // by LevelReading, then NoteLength
};

// How bright and how high the auditioned note is heard, for weighing one sound against another
// (a bred child against its root): the heard voice's partials through the filter, its rows'
// targets moved as the note goes on.
struct HeardColour {
    // Their power-weighted mean frequency over the hold, its onset left out: the spectral centre.
    double centreHz = NAN;
    // The lowest of the tone's partials within kHeardRangeDb of the strongest, halfway through
    // the hold: where the note is heard. NaN for a voice with none (noise alone).
    double lowestHz = NAN;
};
inline constexpr double kHeardRangeDb = 10.0;
[[nodiscard]] HeardColour heardColour(const Genome& genome, const ParameterRig* rig);

// The distortion's output peak for an input peak u (linear), at full wet share.
[[nodiscard]] double grindelOutput(int type, double knob1, double knob2, double knob3, double u);

} // namespace zorvalinth::genetics::detail
