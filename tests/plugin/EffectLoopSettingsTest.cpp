// Every effect setting the parameter table holds is played through the effect chain at each end of
// its range (at each of its choices), after a burst of noise: one that changes how long its
// effect rings feeds a feedback loop, and must be one that a loop breeding declares reads
// (genetics/EffectLoops.h), or breeding could carry it where the loop holds for ever. (Lives with
// the plug-in suites because it needs the effect chain and breeding both.)

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterTable.h"
#include "engine/EffectChain.h"
#include "genetics/EffectLoops.h"
#include "genetics/GenomeBridge.h"
#include "support/GatherOver.h"
#include "support/SanitizedBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace zorvalinth;
using namespace zorvalinth::genetics::detail;
using zvtest::kSanitized;

constexpr double kChainRate = 48000.0;
constexpr int kChainBlock = 256;
constexpr int kEffects = 6;

// An effect's settings, as the parameter table gives them: every setting in the effect's block
// but its switch and its mix, which the chain applies around it.
std::vector<const ParameterDescriptor*> settingsOf(int effect) {
    std::vector<const ParameterDescriptor*> out;
    for (const ParameterDescriptor& d : parameterDescriptors())
        if (d.id > param::effectMix(effect) && d.id < param::effectBypass(effect + 1))
            out.push_back(&d);
    return out;
}

// The values a setting is played at: each choice of a switch or a mode, the two ends of anything
// longer or continuous.
std::vector<double> probeValues(const ParameterDescriptor& d) {
    constexpr int kMostChoices = 16;
    const int steps = static_cast<int>(d.maxValue - d.minValue);
    if (!d.stepped || steps > kMostChoices) return {d.minValue, d.maxValue};
    std::vector<double> values;
    for (int k = 0; k <= steps; ++k)
        values.push_back(d.minValue + k);
    return values;
}

// Where an effect's continuous settings start: as the table starts them, or halfway along their
// ranges (the table starts many a loop's gain at nothing and a distortion's level at silence;
// halfway, a phaser sweeps its notches away from its feedback). Its choices start as the table
// starts them, but for those a start sets.
enum class Base { Table, Halfway };
using Settings = std::map<int32_t, double>;
struct Start {
    Base base;
    Settings choices;
    bool operator<(const Start& o) const {
        return std::tie(base, choices) < std::tie(o.base, o.choices);
    }
    bool operator==(const Start& o) const = default;
};

// A one-pole high-pass at about 20 Hz: an offset does not ring.
struct DcBlocker {
    double pass(double x) {
        const double y = x - in + 0.9974 * out;
        in = x;
        out = y;
        return y;
    }
    double in = 0.0, out = 0.0;
};

// One effect alone in a chain, fully wet, from a start with some settings changed: seconds from
// the end of a 20 ms burst of loud noise (the same on both inputs) until the output, its offset
// taken off, last comes within 60 dB of its peak; `longest` when it still does then, and nothing
// when it lets nothing through. A chain of its own for every sound, so that sweeps and wow start
// where they start; quiet stretches longer than the delay's longest pass end the render.
std::optional<double> ringSeconds(int effect, const Start& start, const Settings& changes,
                                  double longest) {
    ParameterRig rig;
    for (const ParameterDescriptor& d : parameterDescriptors())
        if (!d.stepped && start.base == Base::Halfway)
            rig.find(static_cast<uint32_t>(d.id))->setPlain(d.fromNormalized(0.5));
    for (int e = 0; e < kEffects; ++e)
        rig.find(static_cast<uint32_t>(param::effectBypass(e)))->setPlain(e == effect ? 0 : 1);
    rig.find(static_cast<uint32_t>(param::effectMix(effect)))->setPlain(100);
    for (const Settings* settings : {&start.choices, &changes})
        for (const auto& [id, value] : *settings)
            rig.find(static_cast<uint32_t>(id))->setPlain(value);
    dsp::EffectChain chain(rig);
    chain.prepare(kChainRate, kChainBlock);

    constexpr double kQuietSeconds = 2.5;
    constexpr double kSilent = 1e-6; // -120 dBFS
    const int burst = static_cast<int>(0.02 * kChainRate);
    std::mt19937 noise(7);
    std::uniform_real_distribution<float> draw(-0.9f, 0.9f);
    std::vector<float> left(kChainBlock), right(kChainBlock);
    DcBlocker blockDc[2];
    double loudest = 0.0;
    int lastLoud = 0; // the frame after the last block within 60 dB of the loudest
    for (int at = 0; at < static_cast<int>(longest * kChainRate) + burst; at += kChainBlock) {
        for (int i = 0; i < kChainBlock; ++i)
            left[size_t(i)] = right[size_t(i)] = at + i < burst ? draw(noise) : 0.0f;
        chain.updateParameters();
        chain.process(left.data(), right.data(), kChainBlock);
        double peak = 0.0;
        for (int i = 0; i < kChainBlock; ++i)
            peak = std::max({peak, std::fabs(blockDc[0].pass(left[size_t(i)])),
                             std::fabs(blockDc[1].pass(right[size_t(i)]))});
        if (!std::isfinite(peak)) return longest;
        // A block that sets a new peak is within 60 dB of it; one after it is when the peak
        // stands.
        loudest = std::max(loudest, peak);
        if (peak >= std::max(loudest * 1e-3, kSilent)) lastLoud = at + kChainBlock;
        if (at - lastLoud > kQuietSeconds * kChainRate) break;
    }
    if (loudest < kSilent) return std::nullopt;
    return std::clamp((lastLoud - burst) / kChainRate, 0.0, longest);
}

// The starts an effect is played from: each base with its choices as they start, then with each
// choice of each of its switches and modes in turn, and with each declared loop switched in.
// Under the sanitizers, the halfway base with the loops switched in.
std::vector<Start> startsOf(int effect) {
    std::vector<Start> starts;
    for (const Base base : {Base::Table, Base::Halfway}) {
        if (kSanitized && base == Base::Table) continue;
        starts.push_back({base, {}});
        for (const ParameterDescriptor* d : settingsOf(effect))
            if (d->stepped && !kSanitized)
                for (const double v : probeValues(*d))
                    if (v != d->defaultValue) starts.push_back({base, {{d->id, v}}});
        for (const EffectLoop& loop : effectLoops()) {
            if (loop.effect != effect) continue;
            Start s{base, {}};
            for (const auto& [id, choice] : loop.select)
                s.choices[id] = choice;
            starts.push_back(s);
        }
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// The settings the declared loops of an effect read, of the loops that run with these choices.
std::set<int32_t> declaredWith(int effect, const Settings& choices) {
    ParameterRig rig;
    for (const auto& [id, value] : choices)
        rig.find(static_cast<uint32_t>(id))->setPlain(value);
    genetics::Genome g = genetics::captureGenome(rig);
    g.set(static_cast<uint32_t>(param::effectBypass(effect)), 0);
    std::set<int32_t> ids;
    for (const EffectLoop& loop : effectLoops())
        if (loop.effect == effect && loopRuns(loop, g))
            for (const param::ParamId id : loopSettings(loop))
                ids.insert(id);
    return ids;
}

struct Finding {
    Start start;
    const ParameterDescriptor* setting;
    double shortest, longest; // seconds, over the values that let something through
    bool declared;            // by a loop running at the start or at one of the values
};

// How one setting rings from one start.
Finding play(int effect, const Start& start, const ParameterDescriptor& d, double longest) {
    Finding f{start, &d, 1e9, 0.0, declaredWith(effect, start.choices).count(d.id) > 0};
    for (const double v : probeValues(d)) {
        const std::optional<double> ring = ringSeconds(effect, start, {{d.id, v}}, longest);
        if (ring) {
            f.shortest = std::min(f.shortest, *ring);
            f.longest = std::max(f.longest, *ring);
        }
        Settings choices = start.choices;
        choices[d.id] = v;
        f.declared = f.declared || declaredWith(effect, choices).count(d.id) > 0;
    }
    return f;
}

std::string describe(const Start& s) {
    std::string out = s.base == Base::Table ? "settings as the table starts them" : "halfway";
    for (const auto& [id, value] : s.choices)
        out += ", " + std::to_string(id) + " = " + std::to_string(static_cast<int>(value));
    return out;
}

TEST(EffectLoopSettings, EverySettingThatChangesHowLongItsEffectRingsFeedsADeclaredLoop) {
    constexpr double kLongest = 20.0;
    // Rings that differ by more than half and by a tenth of a second: a loop's gain or its passes
    // moved, not the 200 ms of a pre-delay in front of a reverb's seconds.
    constexpr double kRatio = 1.5;
    constexpr double kAtLeast = 0.1;
    struct Job {
        int effect;
        Start start;
        const ParameterDescriptor* setting;
    };
    std::vector<Job> jobs;
    for (int e = 0; e < kEffects; ++e)
        for (const Start& s : startsOf(e))
            for (const ParameterDescriptor* d : settingsOf(e))
                jobs.push_back({e, s, d});

    const std::vector<Finding> findings =
        zvtest::gatherOver<Finding>(jobs.size(), 1, [&](size_t k) {
            return std::vector<Finding>{
                play(jobs[k].effect, jobs[k].start, *jobs[k].setting, kLongest)};
        });

    std::set<std::string> feeding;
    for (const Finding& f : findings) {
        const bool changes = f.longest > kRatio * f.shortest && f.longest - f.shortest > kAtLeast;
        if (!changes) continue;
        feeding.insert(f.setting->name);
        EXPECT_TRUE(f.declared) << f.setting->name << " (" << f.setting->id << ") rings from "
                                << f.shortest << " to " << f.longest << " s from "
                                << describe(f.start) << ", and no declared loop reads it";
    }
    std::printf("%zu settings played, each from each start of its effect; these change how long "
                "it rings:",
                findings.size());
    for (const std::string& name : feeding)
        std::printf(" %s;", name.c_str());
    std::printf("\n");
    // Each capped loop's own setting is among them: the probe hears a loop.
    for (const EffectLoop& loop : effectLoops())
        if (loop.capped != 0) {
            const auto* d =
                &*std::find_if(parameterDescriptors().begin(), parameterDescriptors().end(),
                               [&](const ParameterDescriptor& p) { return p.id == loop.capped; });
            EXPECT_TRUE(feeding.count(d->name)) << d->name;
        }
}

} // namespace
