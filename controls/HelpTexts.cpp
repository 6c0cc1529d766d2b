/*
 * Maps parameter ids, audio-device row labels and modulation source numbers to tooltip title and
 * paragraph pairs. Parameter help lives in a table that buildParameterHelp fills by running one
 * group function per area of the instrument, each registering ids through add; parameterHelp
 * builds that table once, on its first call, and afterwards only looks ids up in it. Repeated
 * controls such as operators, envelopes, LFOs, function generators and effect slots loop over
 * their instances and register one shared constexpr entry for every copy. Device rows are found by
 * a linear label search over a fixed array and sources by a switch, and every lookup that misses
 * returns an empty entry whose hasHelp() is false.
 */
#include "controls/HelpTexts.h"

#include "core/Operators.h"
#include "core/ParameterIds.h"
#include "platform/ovsp/ovsp_halvane_vocabulary.h"
#include "platform/ovsp/ovsp_meshtide_vocabulary.h"

#include <array>
#include <cstring>

namespace zorvalinth {
namespace {

using namespace param;

// Texts shared by repeated controls (the same literals for every copy).
constexpr HelpEntry kOperatorFreq{
    "Freq", "The operator's frequency, and what that means depends on the mode dots beneath it. "
            "Modulation aimed here always moves the operator's pitch, whichever mode it is in."};
// Each operator entry is registered by the loop in addOscillators, once per operator, so its text
// cannot name a particular operator and has to cover both carrier and modulator use.
constexpr HelpEntry kOperatorLevel{
    "Level", "How loud the operator is, from 0 to 100 %. A carrier's level is what you hear; a "
             "modulator's level is how hard it bends the operators it feeds."};
constexpr HelpEntry kOperatorWarp{
    "Warp", "Bends the operator's sine wave, from -100 % to +100 %, toward brighter, more "
            "harmonic shapes. At 0 it is a pure sine."};
// Registered for freqMode(op); the three modes it names pair with the three frequency ids
// freqRatio, freqFree and freqFixed, which all share kOperatorFreq.
constexpr HelpEntry kOperatorFreqMode{
    "Freq Mode",
    "RATIO tracks the keyboard at a whole-number harmonic of the note. FREE tracks it at any "
    "multiplier from 0.5 to 18, which is where bell-like and metallic sounds live. FIXED stops "
    "tracking and sits at an absolute frequency."};
// The six envelope entries from here to kEnvAtkCurve are registered for both envelopes by
// addEnvelopes, which is why none of them says which envelope it belongs to; only the two level
// ids get per-envelope texts.
constexpr HelpEntry kEnvAttack{"Attack", "How long the envelope takes to rise from nothing to "
                                         "full, from 0.1 ms to 10 seconds."};
constexpr HelpEntry kEnvDecay{"Decay", "How long the envelope takes to fall from full to the "
                                       "sustain level, from 1 ms to 20 seconds."};
constexpr HelpEntry kEnvSustain{"Sustain", "The level, from 0 to 100 %, that the envelope holds "
                                           "for as long as the key stays down."};
constexpr HelpEntry kEnvRelease{"Release", "How long the envelope takes to fade to nothing once "
                                           "you let go of the key, from 1 ms to 20 seconds."};
constexpr HelpEntry kEnvFallCurve{
    "Fall Curve", "The shape of the decay and release, from -100 % to +100 %: negative falls "
                  "fast and then lingers, positive holds on and then drops."};
constexpr HelpEntry kEnvAtkCurve{
    "Atk Curve", "The shape of the attack, from -100 % to +100 %: negative shoots up and then "
                 "eases in, positive starts slowly and then snaps to full."};
// kPower and kMix are registered for the bypass and mix ids of each of the six effect slots in
// addEffects, so they speak of the effect without naming one.
constexpr HelpEntry kPower{"Power", "Takes the effect out of the chain altogether."};
constexpr HelpEntry kMix{"Mix", "The balance between the signal that went in and the signal "
                                "that came out, from fully dry to fully wet."};
// Shared by the four macro ids listed in addModulators.
constexpr HelpEntry kMacro{
    "Macro", "A knob with no behavior of its own. Drag its token onto as many controls as you "
             "like, each with its own depth, and one gesture moves a whole patch."};
// The LFO entries down to kLfoDelay are registered for both LFOs by addModulators; Rate and
// Division each state whether they matter with sync off or on, since Sync switches the speed
// between them.
constexpr HelpEntry kLfoRate{"Rate", "How fast the LFO cycles while it runs free, from 0.01 Hz "
                                     "to 50 Hz."};
constexpr HelpEntry kLfoSync{"Sync", "Locks the LFO to the host's tempo; its speed then comes "
                                     "from the division instead of the rate."};
constexpr HelpEntry kLfoDivision{"Division", "The length of one LFO cycle in notes of the "
                                             "host's tempo, while sync is on."};
constexpr HelpEntry kLfoShape{"Shape", "Morphs the wave from 0 to 100 %, through triangle, sine "
                                       "and square shapes."};
constexpr HelpEntry kLfoSkew{"Skew", "Moves the peak of the wave earlier or later in the cycle, "
                                     "from 0 to 100 %, turning a triangle into a ramp."};
constexpr HelpEntry kLfoWarp{"Warp", "Bends the wave's curve, from 0 to 100 %, so it lingers "
                                     "near one end and rushes through the other. 50 % is "
                                     "straight."};
constexpr HelpEntry kLfoPhase{"Phase", "Where in its cycle, from 0 to 100 %, the LFO starts "
                                       "when a note retriggers it."};
constexpr HelpEntry kLfoRetrigger{"Retrigger", "FREE keeps the LFO running across notes. NOTE "
                                               "restarts it at its phase on every new note."};
constexpr HelpEntry kLfoLevel{"Level", "Scales the LFO's output, from 0 to 100 %: the depth "
                                       "control for every connection you've made from it."};
constexpr HelpEntry kLfoDelay{"Delay", "How long, from 0 to 5 seconds, the LFO waits after a "
                                       "note starts before it fades in."};
// Shared by the five controller-number ids kCcNumber1 to kCcNumber5, so it speaks of this row
// rather than naming one.
constexpr HelpEntry kCcNumber{"Controller Number",
                              "The CC number this row of the MIDI input module listens to. Type "
                              "a number from 0 to 127 and press return."};
// The function generator entries down to kFnTrig are registered for both generators by
// addModulators, nine ids per generator.
constexpr HelpEntry kFnRise{"Rise", "How long the function generator takes to climb from 0 to "
                                    "full when triggered, up to 30 seconds."};
constexpr HelpEntry kFnFall{"Fall", "How long it takes to fall back to 0 after the rise, up to "
                                    "30 seconds."};
constexpr HelpEntry kFnResponse{"Response", "The curve of the rise and the fall, from -100 % "
                                            "(logarithmic) through straight to +100 % "
                                            "(exponential)."};
constexpr HelpEntry kFnCycle{"Cycle", "On, the generator retriggers itself at the end of each "
                                      "fall and runs as an oscillator or a slow LFO."};
constexpr HelpEntry kFnMode{"Mode", "TRIG starts a cycle on each note or trigger. FREE lets the "
                                    "output slew toward whatever reaches its IN jack."};
constexpr HelpEntry kFnLevel{"Level", "Scales the generator's output, from 0 to 100 %: the "
                                      "depth control for every connection you've made from it."};
// In, Both and Trig describe jacks with no knob: these ids serve as modulation destinations, so
// their help explains what routing into them does rather than giving a value range.
constexpr HelpEntry kFnIn{"In", "A jack with no knob. In FREE mode the generator follows what "
                                "you route here, smoothed by the rise and fall times."};
constexpr HelpEntry kFnBoth{
    "Both", "A jack with no knob, which exists only to be the destination of a connection. "
            "Whatever you route here moves the rise and the fall together."};
constexpr HelpEntry kFnTrig{"Trig", "A jack with no knob. A rising edge of whatever you route "
                                    "here starts a new cycle."};

// The single insertion point for every parameter entry; the HelpEntry is taken by value, which
// costs two pointers, and is emplaced under the numeric id.
void add(ParameterHelpTable& table, unsigned id, HelpEntry entry) {
    table.emplace(id, entry);
}

// One-off global parameters, each added once here with its own literal entry instead of a shared
// constant.
void addGlobal(ParameterHelpTable& t) {
    add(t, kMaster, {"Master", "The instrument's overall output level, from 0 to 100 %."});
    add(t, kOversampling,
        {"Oversampling", "Runs the synthesis at 1x, 2x, 4x or 8x the sample rate. Higher "
                         "settings tame the aliasing of bright FM and distortion at the price "
                         "of more work for your computer."});
    add(t, kVoiceMode,
        {"Voice Mode", "POLY plays chords. MONO plays one note at a time and "
                       "glides between held notes; RETRIG does the same but "
                       "restarts the envelopes on every note."});
    add(t, kPortamento,
        {"Portamento", "How long a note takes to glide to the next one's pitch, "
                       "from 0 to 2 seconds. At 0 there is no glide."});
    add(t, kMpe,
        {"MPE", "On, every note on its own MIDI channel carries its own pitch bend, "
                "pressure and slide, as MPE controllers send them."});
    add(t, kMtsEsp,
        {"MTS-ESP", "On, Zorvalinth connects to an MTS-ESP master plugin once one "
                    "is present in your DAW."});
    add(t, kRetune,
        {"Retune", "NOTE-ON tunes each note when it starts. CONTINUOUS follows "
                   "tuning changes while notes are held."});
    add(t, kPitchBendOverride,
        {"Pitch Bend Override",
         "MPE says a note's own pitch bend covers 48 semitones either way, and that is what "
         "Zorvalinth assumes. If your controller is set to something else, turn this on and "
         "type its range beside it."});
    // Range is the partner of the override above: its text says it applies only while
    // kPitchBendOverride is on, and both texts state the 48-semitone figure.
    add(t, kPitchBendRange,
        {"Range", "The per-note pitch bend range of your MPE controller, "
                  "from 0 to 48 semitones, used while the override is on."});
    add(t, kAftertouchSmoothing,
        {"Aftertouch Smoothing", "Smooths pressure so that steppy aftertouch does not zipper, "
                                 "with its own attack and decay times."});
    // Attack and Decay here reuse titles of the envelope entries but are separate literals under
    // the aftertouch smoothing ids; lookups go by id, so identical titles never collide.
    add(t, kAftertouchAttack,
        {"Attack", "How quickly smoothed pressure follows a firmer "
                   "press, from 0 to 1 second."});
    add(t, kAftertouchDecay,
        {"Decay", "How quickly smoothed pressure follows a lighter touch, "
                  "from 0 to 1 second."});
    add(t, kOutputLimiter,
        {"Output Limiter", "Catches peaks at the very end of the chain so "
                           "the output never clips, whatever the patch "
                           "does."});
}

// Operator parameters first, then the single ids of the oscillator section: algorithm, tuning,
// wavefolder, sub-oscillator, noise, feedback and spread.
void addOscillators(ParameterHelpTable& t) {
    // For each op from 0 to kOperatorCount - 1, six ids are registered, so this loop adds 6 *
    // kOperatorCount entries.
    for (int op = 0; op < kOperatorCount; ++op) {
        add(t, freqRatio(op), kOperatorFreq);
        add(t, level(op), kOperatorLevel);
        add(t, warp(op), kOperatorWarp);
        add(t, freqMode(op), kOperatorFreqMode);
        // freqFree and freqFixed get the same entry as freqRatio, so whichever of the three
        // frequency knobs the mode shows, hovering it gives one explanation; the mode itself is
        // explained under freqMode.
        add(t, freqFree(op), kOperatorFreq);
        add(t, freqFixed(op), kOperatorFreq);
    }
    add(t, kAlgorithm,
        {"Algorithm", "How the four operators are wired to one another. The arrows step through "
                      "the ten factory algorithms. Click the picture for a larger view in which "
                      "you can rewire them yourself."});
    add(t, kXmod,
        {"XMod", "Cross-modulation between the operators, from 0 to 100 %: more "
                 "brings more growl and harmonics."});
    add(t, kTune, {"Tune", "Fine-tunes the whole instrument, 100 cents either way."});
    add(t, kDetune,
        {"Detune", "Spreads the operators slightly out of tune with one another, "
                   "from 0 to 100 %, for a thicker, beating sound."});
    add(t, kRange,
        {"Range", "The octave the instrument plays in, in organ feet from 32' (two "
                  "octaves down) to 2' (two octaves up)."});
    // The title shown is Fold Type although the id is kFoldMode; titles are free text and need not
    // follow the id's name.
    add(t, kFoldMode,
        {"Fold Type", "How the wavefolder treats peaks: SYMMETRIC folds both "
                      "halves alike, ASYMMETRIC folds them differently, SOFT CLIP "
                      "rounds them off."});
    add(t, kFold,
        {"Fold", "How hard the wavefolder works, from 0 to 100 %: more folding adds "
                 "bright, metallic harmonics."});
    add(t, kSubLevel,
        {"Sub Level", "The level of the sub-oscillator under the operators, from "
                      "0 to 100 %."});
    add(t, kSubType,
        {"Sub Type", "The sub-oscillator's pitch and shape: one or two octaves "
                     "down, or two octaves down as a pulse."});
    add(t, kNoiseLevel, {"Noise Level", "How much noise is mixed in, from 0 to 100 %."});
    add(t, kNoiseColor, {"Noise Color", "Tilts the noise from dark at 0 % to bright at 100 %."});
    add(t, kNoiseType, {"Noise Type", "The kind of noise source mixed in with the operators."});
    add(t, kSubWarp,
        {"Sub Warp", "Bends the sub-oscillator's wave, from 0 to 100 %, for a "
                     "rounder or edgier low end."});
    add(t, kNoiseWidth,
        {"Noise Width", "How far the noise spreads across the stereo field, "
                        "from 0 to 100 %."});
    add(t, kRegen,
        {"Regen", "Feeds the operators' output back into themselves, from 0 to "
                  "100 %, for grit and instability."});
    add(t, kSpread, {"Spread", "Spreads the voices across the stereo field, from 0 to 100 %."});
}

// Output stage, filter, velocity, low-pass gate and pre-effects level, each id with its own
// literal entry.
void addFilterAndOutput(ParameterHelpTable& t) {
    add(t, kOutputStage,
        {"Output Stage", "VCA shapes the voice's volume with ENV 1. The LPG "
                         "settings use a low-pass gate instead, which closes "
                         "the tone as the sound dies away, like struck "
                         "objects do."});
    add(t, kFilterType, {"Filter Type", "The filter's character and slope."});
    add(t, kFilterFreq, {"Filter Freq", "The filter's cutoff frequency, from 20 Hz to 20 kHz."});
    add(t, kFilterQ,
        {"Filter Q", "The filter's resonance, from 0 to 100 %: more emphasises the "
                     "frequencies around the cutoff."});
    add(t, kFilterDrive,
        {"Filter Drive", "Drives the filter's input harder, from 0 to 100 %, "
                         "for warmth and saturation."});
    add(t, kVelocity,
        {"Velocity", "How much the strength of your playing changes the volume, "
                     "from 0 (none) to 100 %."});
    // The title Response also appears under each function generator's response id with another
    // text; the two never meet, because lookups go by id.
    add(t, kLpgResponse,
        {"Response", "The low-pass gate's character, from -100 % to +100 %: "
                     "snappier or more sluggish than its natural response."});
    add(t, kPreFxLevel,
        {"Pre-FX Level", "The voices' level going into the effects, from 0 to "
                         "100 %. Lower it when the effects distort more than "
                         "you want."});
}

// Both envelopes' shared knobs, then their two level ids, whose texts differ: ENV 1's level is
// described as setting the voice's volume and ENV 2's as a modulation depth.
void addEnvelopes(ParameterHelpTable& t) {
    // envelopeParam(e, base) is called with e = 0 and e = 1 on the constants ending in 1, giving
    // six ids per envelope and twelve from this loop.
    for (int e = 0; e < 2; ++e) {
        add(t, envelopeParam(e, kEgAttack1), kEnvAttack);
        add(t, envelopeParam(e, kEgDecay1), kEnvDecay);
        add(t, envelopeParam(e, kEgSustain1), kEnvSustain);
        add(t, envelopeParam(e, kEgRelease1), kEnvRelease);
        add(t, envelopeParam(e, kEgFallCurve1), kEnvFallCurve);
        add(t, envelopeParam(e, kEgAtkCurve1), kEnvAtkCurve);
    }
    // Added outside the loop because each envelope's level needs a different text.
    add(t, kEgLevel1,
        {"Level", "Scales the envelope's whole output. ENV 1 is wired to the "
                  "output stage, so this changes the overall volume of the "
                  "voice."});
    add(t, kEgLevel2,
        {"Level", "Scales the envelope's whole output, which makes it the depth "
                  "control for every connection you've made from ENV 2."});
}

// Texts for three effects in turn: the compressor's kPressa ids, the delay's kMurl ids and the
// reverb's kVerb ids, each added once with its own literal.
void addCompressorDelayReverb(ParameterHelpTable& t) {
    add(t, kPressaIn, {"In", "The level going into the compressor, 12 dB either way."});
    add(t, kPressaDepth, {"Depth", "How hard all three bands are compressed, from 0 to 100 %."});
    add(t, kPressaTime,
        {"Time", "How quickly the compressor reacts and lets go, from 0 to "
                 "100 %."});
    add(t, kPressaDown, {"Down", "How much loud parts are pushed down, from 0 to 100 %."});
    add(t, kPressaUp, {"Up", "How much quiet parts are lifted up, from 0 to 100 %."});
    add(t, kPressaLow, {"Low", "The low band's output level, 12 dB either way."});
    add(t, kPressaMid, {"Mid", "The middle band's output level, 12 dB either way."});
    add(t, kPressaHigh, {"High", "The high band's output level, 12 dB either way."});
    add(t, kPressaOut, {"Out", "The level coming out of the compressor, 12 dB either way."});

    // Time L and Time R apply while sync is off and Div L and Div R while it is on, so each of the
    // four delay-time texts states the sync condition under which it matters.
    add(t, kMurlTimeL,
        {"Time L", "The left delay time while sync is off, from 4 ms to 1 "
                   "second."});
    add(t, kMurlTimeR,
        {"Time R", "The right delay time while sync is off, from 4 ms to 1 "
                   "second."});
    add(t, kMurlSync, {"Sync", "Locks the delay times to the host's tempo, as note divisions."});
    add(t, kMurlDivisionL,
        {"Div L", "The left delay time in notes of the host's tempo, while "
                  "sync is on."});
    add(t, kMurlDivisionR,
        {"Div R", "The right delay time in notes of the host's tempo, while "
                  "sync is on."});
    add(t, kMurlRegen,
        {"Regen", "How much of each echo feeds the next, from -30 dB to 0 dB: "
                  "higher gives longer trails."});
    add(t, kMurlLoCut,
        {"Lo Cut", "Thins the echoes below this frequency, from 100 Hz to 1.5 "
                   "kHz."});
    add(t, kMurlHiCut,
        {"Hi Cut", "Darkens the echoes above this frequency, from 4 kHz to 8 "
                   "kHz."});
    add(t, kMurlSaturation,
        {"Saturation", "Tape-like saturation of the echoes, from 0 to "
                       "100 %."});
    add(t, kMurlRate,
        {"Rate", "The speed of the wobble on the delay times, from 0.01 Hz to 5 "
                 "Hz."});
    add(t, kMurlDepth, {"Depth", "How far the wobble moves the delay times, from 0 to 100 %."});
    add(t, kMurlWidth,
        {"Width", "The stereo width of the echoes, from mono at 0 % to full at "
                  "100 %."});
    add(t, kMurlLoop,
        {"Loop", "Freezes what is in the delay and repeats it endlessly, ignoring "
                 "new input."});

    // Build check: the Algorithm text names three spaces and the Diffusion, Rolloff, Low and High
    // texts each name three steps, so if the reverb vocabulary has any other number of algorithms
    // or choices, compilation stops here until the texts are rewritten.
    static_assert(ovsp_halvane::kAlgorithmCount == 3 && ovsp_halvane::kChoiceCount == 3,
                  "the help texts name each algorithm and step");
    add(t, kVerbAlgorithm,
        {"Algorithm", "The kind of space: a bright PLATE, a small AMBIENCE "
                      "or a large HALL."});
    add(t, kVerbPreDelay, {"Pre-Delay", "The gap before the reverb starts, from 0 to 200 ms."});
    add(t, kVerbTime, {"Time", "How long the reverb rings on, from 0.1 to 9.9 seconds."});
    add(t, kVerbSize, {"Size", "The size of the space, from 1 to 99."});
    add(t, kVerbDiffusion,
        {"Diffusion", "How quickly the reflections blur into a smooth wash: "
                      "LOW, MED or HIGH."});
    add(t, kVerbRolloff,
        {"Rolloff", "How much the reverb's high end is damped: LOW, MED or "
                    "HIGH."});
    add(t, kVerbLowContour,
        {"Low", "The decay time of the low frequencies relative to the "
                "reverb time: half, equal or one and a half times."});
    add(t, kVerbHighContour,
        {"High", "The decay time of the high frequencies relative to the "
                 "reverb time: a quarter, half or equal."});
}

// The modulation block's mode and the knobs of all four modes; flanger, chorus, diffusor and
// shifter ids are all registered, since each mode keeps its own knobs.
void addModulationEffect(ParameterHelpTable& t) {
    // Stops the build unless the block has exactly four modes, matching the four names in the Mode
    // text below.
    static_assert(ovsp_meshtide::kModeCount == 4, "the help text names each mode");
    add(t, kMesqMode,
        {"Mode", "What the block does: FLANGER, CHORUS, DIFFUSOR or FREQ SHIFT. "
                 "Each mode keeps its own knobs."});
    add(t, kFlangeDepth, {"Depth", "How far the flanger sweeps, from 0 to 100 %."});
    add(t, kFlangeRate, {"Rate", "The flanger's sweep speed, from 0.02 Hz to 10 Hz."});
    add(t, kFlangeManual, {"Manual", "Shifts the centre of the sweep, 5 ms either way."});
    add(t, kFlangeOffset,
        {"Offset", "Offsets the two channels' sweeps, from 0 to 100 %, for a "
                   "wider sound."});
    add(t, kFlangeRegen,
        {"Regen", "Feedback, from -60 dB to -6.1 dB: more gives a sharper, "
                  "ringing sweep."});
    add(t, kFlangeInvert, {"Invert", "Inverts the feedback for a hollower tone."});
    add(t, kChorusDepth, {"Depth", "How far the chorus moves, from 0 to 100 %."});
    add(t, kChorusRate, {"Rate", "The chorus speed, from 0.05 Hz to 0.5 Hz."});
    add(t, kChorusTime, {"Time", "The chorus delay time, from 10 ms to 40 ms."});
    add(t, kChorusRegen, {"Regen", "Chorus feedback, from -60 dB to -3 dB."});
    add(t, kChorusMode,
        {"Mode", "FLUID is one smooth voice; ENSEMBLE layers several for a "
                 "lush string-machine sound."});
    add(t, kVaporDepth, {"Depth", "How much the diffusor's reflections drift, from 0 to 100 %."});
    add(t, kVaporRate, {"Rate", "The speed of that drift, from 0.01 Hz to 5 Hz."});
    add(t, kVaporTime, {"Time", "The length of the diffusor's smear, from 0 to 100 %."});
    add(t, kVaporDiffusion,
        {"Diffusion", "How densely the diffusor scatters the sound, from 0 "
                      "to 100 %."});
    add(t, kVaporLoCut, {"Lo Cut", "Keeps the low end out of the diffusor, so it stays tight."});
    add(t, kShiftDepth, {"Depth", "How far the shift wobbles, from 0 to 100 %."});
    add(t, kShiftRate, {"Rate", "The speed of that wobble, from 0.01 Hz to 1 Hz."});
    add(t, kShiftAmount,
        {"Amount", "Shifts every frequency by the same number of hertz, up or "
                   "down, from -100 % to +100 %: inharmonic and clangorous."});
    add(t, kShiftRegen,
        {"Regen", "Feeds the shifted sound back, from 0 to 100 %, so it climbs "
                  "or falls like a barber-pole."});
    add(t, kShiftStereo,
        {"Stereo", "UP shifts both channels the same way; BI-DIR shifts them "
                   "in opposite directions."});
}

// Distortion texts, then the dual phasor; local constexpr entries cover the knobs that repeat.
void addDistortionAndPhaser(ParameterHelpTable& t) {
    // One generic entry for the three algorithm-dependent knobs, because the job of each knob
    // changes with the algorithm, so the text points the user to the knob's label instead of
    // naming a quality.
    constexpr HelpEntry kGrelKnob{"Algorithm Knob", "What this knob does depends on the "
                                                    "distortion algorithm; its label says which "
                                                    "quality it shapes, from 0 to 100 %."};
    add(t, kGrelAlgorithm,
        {"Algorithm", "The kind of distortion, from gentle saturation to "
                      "ring modulation and bit crushing."});
    add(t, kGrelKnob1, kGrelKnob);
    add(t, kGrelKnob2, kGrelKnob);
    add(t, kGrelKnob3, kGrelKnob);
    add(t, kGrelIn,
        {"In", "The level going into the distortion, 24 dB either way: more drives "
               "it harder."});
    add(t, kGrelOut, {"Out", "The level coming out of the distortion, 24 dB either way."});

    // kShape serves both sweep generators and kStages serves both phasors, A and B.
    constexpr HelpEntry kShape{"Sweep Shape", "The shape of the sweep generator: square or "
                                              "sine."};
    constexpr HelpEntry kStages{"Stages", "How many stages the phasor has, 6 or 12: more gives "
                                          "more notches and a deeper sweep."};
    add(t, kVrGen1Rate, {"Gen 1 Rate", "The speed of sweep generator 1, from 1 to 10."});
    add(t, kVrGen1Shape, kShape);
    add(t, kVrGen2Rate, {"Gen 2 Rate", "The speed of sweep generator 2, from 1 to 10."});
    add(t, kVrGen2Shape, kShape);
    add(t, kVrAActive, {"Phasor A", "Switches phasor A on or off."});
    add(t, kVrAStages, kStages);
    add(t, kVrADepth, {"Depth", "How far phasor A sweeps, from 1 to 10."});
    add(t, kVrARegen,
        {"Regen", "Phasor A's feedback, from 0 to 10: more gives a sharper, "
                  "vocal sweep."});
    add(t, kVrBActive, {"Phasor B", "Switches phasor B on or off."});
    add(t, kVrBStages, kStages);
    // Input, Sweep and Direction are registered only for phasor B; A has no counterpart ids here.
    add(t, kVrBInput,
        {"Input", "What phasor B hears: A's input, A's output (in series) or its "
                  "own input."});
    add(t, kVrBDepth, {"Depth", "How far phasor B sweeps, from 1 to 10."});
    add(t, kVrBRegen, {"Regen", "Phasor B's feedback, from 0 to 10."});
    add(t, kVrBSweep, {"Sweep", "Which sweep generator moves phasor B."});
    add(t, kVrBDirection,
        {"Direction", "Whether phasor B sweeps with its generator or against "
                      "it."});
}

// Modulator parameters: four macros, two LFOs, five controller-number rows, two function
// generators and the sequencer.
void addModulators(ParameterHelpTable& t) {
    // The braced list is a std::initializer_list<ParamId>, so each of the four macro ids gets
    // kMacro without a separate call.
    for (ParamId id : {kMacro1, kMacro2, kMacro3, kMacro4})
        add(t, id, kMacro);
    // lfoParam(l, base) is called with l = 0 and 1 on the constants ending in 1, giving ten ids
    // per LFO and twenty in all.
    for (int l = 0; l < 2; ++l) {
        add(t, lfoParam(l, kLfoRate1), kLfoRate);
        add(t, lfoParam(l, kLfoSync1), kLfoSync);
        add(t, lfoParam(l, kLfoDivision1), kLfoDivision);
        add(t, lfoParam(l, kLfoShape1), kLfoShape);
        add(t, lfoParam(l, kLfoSkew1), kLfoSkew);
        add(t, lfoParam(l, kLfoWarp1), kLfoWarp);
        add(t, lfoParam(l, kLfoPhase1), kLfoPhase);
        add(t, lfoParam(l, kLfoRetrigger1), kLfoRetrigger);
        add(t, lfoParam(l, kLfoLevel1), kLfoLevel);
        add(t, lfoParam(l, kLfoDelay1), kLfoDelay);
    }
    // Five ids, one shared entry.
    for (ParamId id : {kCcNumber1, kCcNumber2, kCcNumber3, kCcNumber4, kCcNumber5})
        add(t, id, kCcNumber);
    // functionParam(f, base) with f = 0 and 1 yields nine ids per generator, eighteen in all,
    // every one with a shared text.
    for (int f = 0; f < 2; ++f) {
        add(t, functionParam(f, kFnRise1), kFnRise);
        add(t, functionParam(f, kFnFall1), kFnFall);
        add(t, functionParam(f, kFnResponse1), kFnResponse);
        add(t, functionParam(f, kFnCycle1), kFnCycle);
        add(t, functionParam(f, kFnMode1), kFnMode);
        add(t, functionParam(f, kFnLevel1), kFnLevel);
        add(t, functionParam(f, kFnIn1), kFnIn);
        add(t, functionParam(f, kFnBoth1), kFnBoth);
        add(t, functionParam(f, kFnTrig1), kFnTrig);
    }
    // Sequencer ids are added once each; Rate and Division split free and synced speed as the LFO
    // texts do, and Clock and Reset describe inputs that act on rising edges.
    add(t, kSqRate,
        {"Rate", "How fast the sequencer steps while it runs free, from 0.05 Hz to "
                 "50 Hz."});
    add(t, kSqSync, {"Sync", "Locks the steps to the host's tempo, as note divisions."});
    add(t, kSqDivision,
        {"Division", "The length of one step in notes of the host's tempo, "
                     "while sync is on."});
    add(t, kSqLength,
        {"Steps", "How many of the 16 steps the sequence plays before it starts "
                  "over."});
    add(t, kSqDirection,
        {"Direction", "FWD plays forward, REV backward, PEND back and forth, "
                      "RAND in random order."});
    add(t, kSqGate, {"Gate", "How long each gate stays open, from 2 to 100 % of a step."});
    add(t, kSqSlew, {"Slew", "Glides between step values, from 0 to 1 second."});
    add(t, kSqLevel,
        {"Level", "Scales the sequencer's output, from 0 to 100 %: the depth "
                  "control for every connection you've made from it."});
    add(t, kSqMode, {"Mode", "TRIG restarts the sequence on each note; FREE keeps it running."});
    add(t, kSqClock,
        {"Clock", "Route anything here and the internal clock stops, with every "
                  "step coming from a rising edge instead."});
    add(t, kSqReset,
        {"Reset", "A jack with no knob. A rising edge of whatever you route here "
                  "sends the sequence back to its first step."});
}

// Per-slot controls first, then the texts of each effect's own parameters.
void addEffects(ParameterHelpTable& t) {
    // Six slots, 0 to 5: effectBypass(slot) and effectMix(slot) give twelve ids sharing kPower and
    // kMix.
    for (int slot = 0; slot < 6; ++slot) {
        add(t, effectBypass(slot), kPower);
        add(t, effectMix(slot), kMix);
    }
    addCompressorDelayReverb(t);
    addModulationEffect(t);
    addDistortionAndPhaser(t);
}

// Pairs the row label that deviceHelp compares against with the entry it returns; in every row the
// label and the entry's title hold the same text, but only label is compared.
struct LabelledHelp {
    const char* label;
    HelpEntry entry;
};

// Labels are distinct, and deviceHelp returns the first row that matches, so the order of rows
// changes only how long a search takes.
constexpr std::array<LabelledHelp, 7> kDeviceHelp{{
    {"Driver",
     {"Driver", "The audio system. It appears only on computers that offer more than one."}},
    {"Output", {"Output", "The audio device."}},
    {"Channels",
     {"Channels", "Which pair of the device's outputs Zorvalinth plays through, which is handy "
                  "with an interface that has more than two."}},
    {"Sample Rate", {"Sample Rate", "Does what it says."}},
    {"Buffer Size",
     {"Buffer Size", "A smaller buffer gives you a quicker response to what you play in "
                     "exchange for more work for your computer."}},
    {"MIDI Input", {"MIDI Input", "The MIDI device Zorvalinth listens to, or ALL of them."}},
    {"MIDI Channel",
     {"MIDI Channel", "Whether Zorvalinth listens to all sixteen channels (OMNI) or just one. "
                      "MPE needs all sixteen, so this is ignored while MPE is on."}},
}};

} // namespace

// Fills a caller's table by running each group in turn; parameterHelp calls it once for its own
// cached table, and any other caller fills a table of its own.
void buildParameterHelp(ParameterHelpTable& table) {
    addGlobal(table);
    addOscillators(table);
    addFilterAndOutput(table);
    addEnvelopes(table);
    addEffects(table);
    addModulators(table);
}

// Looks the id up in a table built on first use; an id with no entry yields a default HelpEntry
// with both pointers null.
HelpEntry parameterHelp(unsigned paramId) {
    // A function-local static initialised by a lambda: the table is built exactly once, on the
    // first call, and C++ runs that initialisation once even if first calls race; later calls only
    // read it.
    static const ParameterHelpTable table = [] {
        ParameterHelpTable built;
        buildParameterHelp(built);
        return built;
    }();
    // find never inserts, so a miss leaves the shared table untouched: an id registered nowhere
    // above returns HelpEntry{}, and its hasHelp() is false.
    const auto found = table.find(paramId);
    return found == table.end() ? HelpEntry{} : found->second;
}

// Finds a settings-page row by its exact, case-sensitive label; the comparison is a std::string
// against a C string, so "Output" matches but "output" or "Output " does not.
HelpEntry deviceHelp(const std::string& rowLabel) {
    for (const LabelledHelp& row : kDeviceHelp) {
        if (rowLabel == row.label) return row.entry;
    }
    // Any label outside the seven rows gets an entry with no help.
    return {};
}

// Help for a modulation source number; values without a case here return an empty entry.
HelpEntry sourceHelp(int source) {
    // Declared once and returned for the five controller source numbers, so those cases share one
    // pair of literals.
    constexpr HelpEntry kController{"Controller", "An assignable continuous controller. You "
                                                  "choose the number it listens to on the "
                                                  "Settings page."};
    constexpr HelpEntry kEndOfRise{
        "EOR", "End Of Rise: high for as long as the channel is falling. Patch it into the other "
               "channel's TRIG jack and you have two function generators chasing each other."};
    // The switch works on the value cast to std::uint8_t, which keeps only the low eight bits: -1
    // becomes 255, reaches default and gives no help.
    switch (std::uint8_t(source)) {
    case 5:
        return {"Velocity", "How hard the note was struck."};
    case 6:
        return {"Note", "Key tracking: the note's pitch, as a modulation value."};
    case 7:
        return {"Modulation", "The mod wheel."};
    case 16:
        return {"Pressure", "Aftertouch: how hard you lean on held keys. With MPE on, it belongs "
                            "to each note individually."};
    case 17:
        return {"Pitch Bend", "The pitch wheel, as a modulation source in its own right, "
                              "separate from the bend the instrument applies to the note "
                              "anyway."};
    // Cases 18 to 22 fall through to one return, so all five controller sources show the same
    // text.
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        return kController;
    // 25 and 26 share the EOR entry, whose text speaks of the other channel, so it reads correctly
    // for either of the two.
    case 25:
    case 26:
        return kEndOfRise;
    case 28:
        return {"Gate", "The gate lane's output. A step with its gate off is a rest here, while "
                        "the value lane still lands on that step."};
    // Every other value, 0 to 4 included, returns an empty entry.
    default:
        return {};
    }
}

} // namespace zorvalinth
