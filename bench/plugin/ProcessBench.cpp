// Cost of the plug-in's process call: one 256-frame block at 48 kHz with eight voices sounding,
// through the clap_plugin record as a host calls it. Items are frames.

#include "BlockPlayer.h"
#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "plugin/ZorvalinthPlugin.h"

#include <benchmark/benchmark.h>

namespace {

void processBlock(benchmark::State& state) {
    constexpr uint32_t kFrames = 256;
    auto* object = new zorvalinth::ZorvalinthPlugin(&zvbench::kSilentHost);
    const clap_plugin_t* plugin = object->clapPlugin();
    plugin->init(plugin);
    clap::helpers::InputEvents in;
    in.add(clap::helpers::paramValueEvent(1001, double(state.range(0)))); // oversampling choice
    clap::helpers::OutputEvents out;
    static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS))
        ->flush(plugin, in.list(), out.list());
    plugin->activate(plugin, 48000.0, 1, kFrames);
    plugin->start_processing(plugin);

    clap::helpers::InputEvents chord;
    for (int16_t k = 0; k < 8; ++k)
        chord.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, k, 0, 0, 48 + 5 * k, 0.8));
    {
        zvbench::BlockPlayer player(plugin, kFrames);
        player.start(chord.list());
        player.measure(state);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}
BENCHMARK(processBlock)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("oversampling");

} // namespace
