// Breeding cost: one child, and a tree's worth of 20 (3 + 9 + ... children bred in one click on
// the host's main thread). Goals: one child under 1 ms, 20 under 20 ms; compare with the
// calibration voice (renderBareVoices) measured in the same run.

#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Mutation.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zorvalinth::genetics;

// A chain into operator 4 with a fixed first operator, a free second one and the sub on.
Genome chainSound(zorvalinth::ParameterRig& rig) {
    rig.setValue(2128, 9);
    rig.setValue(2129, 50);
    rig.setValue(2001, 30);
    rig.setValue(2017, 60);
    rig.setValue(2049, 90);
    rig.setValue(2003, 2);
    rig.setValue(2019, 1);
    rig.setValue(2145, 20);
    Genome g = captureGenome(rig);
    g.seed = 777;
    return g;
}

void BM_BreedOneChild(benchmark::State& state) {
    zorvalinth::ParameterRig rig;
    const Context context{&rig, {true, true, true, true, true, true, true, true}};
    const Genome root = chainSound(rig);
    int index = 0;
    for (auto _ : state) {
        Genome child;
        mutate(child, root, root, index++ % 20, Operators, context);
        benchmark::DoNotOptimize(child);
    }
}
BENCHMARK(BM_BreedOneChild)->Unit(benchmark::kMicrosecond);

// The chain with routed modulators and three effects on: the largest catalogue of the benches.
Genome busySound(zorvalinth::ParameterRig& rig) {
    rig.setValue(5032, 0);
    rig.setValue(5064, 0);
    rig.setValue(5066, 2);
    rig.setValue(5128, 0);
    rig.setValue(5130, 12);
    rig.addRouting(3, 2017);
    rig.setRoutingDepth(3, 2017, 0.2);
    rig.addRouting(27, 3002);
    rig.setRoutingDepth(27, 3002, 0.3);
    rig.addRouting(23, 2134);
    rig.setRoutingDepth(23, 2134, 0.4);
    return chainSound(rig);
}

void BM_BreedOneBusyChild(benchmark::State& state) {
    zorvalinth::ParameterRig rig;
    const Context context{&rig, {true, true, true, true, true, true, true, true}};
    const Genome root = busySound(rig);
    int index = 0;
    for (auto _ : state) {
        Genome child;
        mutate(child, root, root, index++ % 20, Effects, context);
        benchmark::DoNotOptimize(child);
    }
}
BENCHMARK(BM_BreedOneBusyChild)->Unit(benchmark::kMicrosecond);

void BM_BreedTwentyChildren(benchmark::State& state) {
    zorvalinth::ParameterRig rig;
    const Context context{&rig, {true, true, true, true, true, true, true, true}};
    const Genome root = chainSound(rig);
    for (auto _ : state) {
        // Three generations: children of the root, of its first child, of that one's first.
        Genome parent = root;
        for (int i = 0; i < 20; ++i) {
            Genome child;
            mutate(child, parent, root, i, i % 2 ? Operators : Modulation, context);
            if (i == 6 || i == 13) parent = child;
            benchmark::DoNotOptimize(child);
        }
    }
}
BENCHMARK(BM_BreedTwentyChildren)->Unit(benchmark::kMicrosecond);

} // namespace
