// A sound captured by genetics from one running plug-in instance and applied to another renders
// the same audio, sample for sample. (Lives with the core suites because it needs whole plug-ins.)

#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "platform/clap/EventBuilders.h"
#include "support/PluginHarness.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Events = clap::helpers::InputEvents;
using zorvalinth::ParameterRig;

clap_event_note_t note(uint16_t type, uint32_t time, int key) {
    return clap::helpers::noteEvent(type, time, -1, 0, 0, static_cast<int16_t>(key), 0.8);
}

// A busy sound: a custom FM graph, free and fixed operators, noise, a filter, modulators routed
// and three effects in.
void busySound(ParameterRig& rig) {
    rig.setValue(2128, 10);
    rig.customEdges.store(0b100101);
    rig.customAudible.store(0b1010);
    rig.setValue(2129, 55);
    rig.setValue(2152, 20);
    rig.setValue(2017, 70);
    rig.setValue(2035, 2);
    rig.setValue(2037, 880);
    rig.setValue(2049, 90);
    rig.setValue(2003, 1);
    rig.setValue(2004, 2.01);
    rig.setValue(2147, 20);
    rig.setValue(2149, 2);
    rig.setValue(3001, 4);
    rig.setValue(3002, 2400);
    rig.setValue(3003, 40);
    rig.setValue(4001, 350);
    rig.setValue(4002, 30);
    rig.setValue(7000, 5.5);
    rig.setValue(5032, 0);
    rig.setValue(5033, 30);
    rig.setValue(5064, 0);
    rig.setValue(5065, 25);
    rig.setValue(5128, 0);
    rig.setValue(5130, 3);
    rig.setValue(5131, 40);
    rig.addRouting(3, 3002);
    rig.setRoutingDepth(3, 3002, 0.6);
    rig.addRouting(5, 2129);
    rig.addRouting(2, 2001);
    rig.setRoutingDepth(2, 2001, -0.3);
}

TEST(GenomeRender, ACapturedSoundAppliedToAnotherInstanceRendersIdentically) {
    zvtest::PluginHarness source;
    busySound(source.object().rig());
    for (int block = 0; block < 8; ++block) // the source is running when it is captured
        source.run(64);
    const auto genome = zorvalinth::genetics::captureGenome(source.object().rig());

    // The engine's own history (smoothers and tails since activation) differs between an
    // instance that has been playing and a fresh one, so the copy is compared with a fresh
    // instance given the same sound directly, at the same moment.
    zvtest::PluginHarness copy;
    zvtest::PluginHarness direct;
    zorvalinth::genetics::applyGenome(copy.object().rig(), genome);
    busySound(direct.object().rig());

    double energy = 0.0;
    for (int block = 0; block < 300; ++block) {
        Events in;
        if (block == 0) {
            in.add(note(CLAP_EVENT_NOTE_ON, 3, 48));
            in.add(note(CLAP_EVENT_NOTE_ON, 17, 55));
        }
        if (block == 150) in.add(note(CLAP_EVENT_NOTE_OFF, 9, 48));
        direct.run(64, in);
        copy.run(64, in);
        for (size_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < 64; ++i) {
                ASSERT_EQ(copy.buffers[c][i], direct.buffers[c][i])
                    << "block " << block << " channel " << c << " frame " << i;
                energy += double(direct.buffers[c][i]) * direct.buffers[c][i];
            }
    }
    EXPECT_GT(energy, 1.0) << "the sound is heard";
}

} // namespace
