// A bred child's name keeps a word of colour or register of its root's name only where the child
// keeps it, as the genetics' own estimate hears the two: checked here against the sounds rendered
// through whole plug-in instances.

#include "GenomeRendering.h"
#include "core/ParameterRig.h"
#include "genetics/DescendantTree.h"
#include "genetics/GenomeBridge.h"
#include "presets/ColourWords.h"
#include "presets/PresetFile.h"
#include "support/GatherOver.h"
#include "tools/presetcheck/Partials.h"
#include "tools/presetcheck/SpectralPrint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth::genetics;
using zorvalinth::WordLean;

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kRootStride = 12;
#else
constexpr size_t kRootStride = 2;
#endif
constexpr double kKeyRate = 48000.0;

// Each key held alone for 3 s at velocity 0.8, read from 0.3 s on, past the onset: A2, A3, D4, A4
// and E5.
constexpr std::array<int16_t, 5> kNamedKeys{45, 57, 62, 69, 76};
constexpr double kKeyHoldSeconds = 3.0;
constexpr double kKeyReadFrom = 0.3;

// How a sound is heard on each key: its spectral centre, and its lowest partial within 10 dB of
// its strongest (where the note is heard).
struct KeyReading {
    std::array<double, kNamedKeys.size()> centreHz{};
    std::array<double, kNamedKeys.size()> lowestHz{};
};

KeyReading readKeys(const std::filesystem::path& preset, const Genome* genome) {
    KeyReading heard;
    zvtest::PluginHarness harness(zvtest::kRenderBlock);
    for (size_t k = 0; k < kNamedKeys.size(); ++k) {
        // Loaded afresh for each key, so nothing of one note sounds on into the next.
        zorvalinth::ParameterRig& rig = harness.object().rig();
        EXPECT_FALSE(zorvalinth::applyPresetFile(rig, preset, nullptr)) << preset;
        if (genome) applyGenome(rig, *genome);
        const std::vector<float> audio = zvtest::renderPhrase(
            harness, {{0.0, kKeyHoldSeconds + 1.0, kNamedKeys[k]}}, kKeyHoldSeconds);
        const auto from = static_cast<size_t>(kKeyReadFrom * kKeyRate), to = audio.size() / 2;
        heard.centreHz[k] = zvcheck::spectralCentreHz(audio, kKeyRate, from, to);
        const std::vector<zvcheck::Partial> peaks =
            zvcheck::spectralPeaks(audio, kKeyRate, from, to);
        double strongest = 0.0;
        for (const zvcheck::Partial& p : peaks)
            strongest = std::max(strongest, p.power);
        heard.lowestHz[k] = NAN;
        for (const zvcheck::Partial& p : peaks)
            if (p.power >= 0.1 * strongest && !(p.hz >= heard.lowestHz[k]))
                heard.lowestHz[k] = p.hz;
    }
    return heard;
}

// Whether the child's sound says the opposite of a word its name keeps: moved more than 40 % the
// other way from its root's on four keys of five.
bool contradicts(WordLean lean, const KeyReading& child, const KeyReading& root) {
    constexpr double kMoved = 1.4;
    int against = 0;
    for (size_t k = 0; k < kNamedKeys.size(); ++k) {
        const double centre = child.centreHz[k] / root.centreHz[k];
        const double low = child.lowestHz[k] / root.lowestHz[k];
        switch (lean) {
        case WordLean::Bright:
            against += centre < 1.0 / kMoved;
            break;
        case WordLean::Dark:
            against += centre > kMoved;
            break;
        case WordLean::Low:
            against += low > kMoved;
            break;
        case WordLean::High:
            against += low < 1.0 / kMoved;
            break;
        case WordLean::None:
            break;
        }
    }
    return against >= 4;
}

// The words of a name that lean a way.
std::vector<std::string> leaningWords(const std::string& name) {
    std::vector<std::string> words = DescendantTree::nameWords(name);
    std::erase_if(words,
                  [](const std::string& w) { return zorvalinth::wordLean(w) == WordLean::None; });
    return words;
}

struct KeptWord {
    std::string where; // the child and the word
    bool contradicted = false;
};

// The tree grown from a preset, and each word of its name a child's name keeps, against the
// rendered sounds.
std::vector<KeptWord> keptWords(const std::filesystem::path& preset) {
    constexpr uint64_t kSeed = 11;
    zorvalinth::ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    zorvalinth::ParameterRig loaded;
    EXPECT_FALSE(zorvalinth::applyPresetFile(loaded, preset, nullptr)) << preset;
    Genome root = captureGenome(loaded);
    root.name = preset.stem().string();
    const std::vector<std::string> rootWords = leaningWords(root.name);
    DescendantTree tree(kSeed, uint32_t(kSeed));
    tree.growTree(root, kSeed, context, 0);
    const KeyReading rootReading = readKeys(preset, nullptr);
    std::vector<KeptWord> out;
    for (int n = 1; n < tree.size(); ++n) {
        const Genome& child = tree.nodes()[size_t(n)].genome;
        std::vector<std::string> kept = leaningWords(child.name);
        std::erase_if(kept, [&](const std::string& w) {
            return std::find(rootWords.begin(), rootWords.end(), w) == rootWords.end();
        });
        if (kept.empty()) continue;
        const KeyReading childReading = readKeys(preset, &child);
        for (const std::string& word : kept)
            out.push_back({root.name + ", node " + std::to_string(n) + ": " + child.name,
                           contradicts(zorvalinth::wordLean(word), childReading, rootReading)});
    }
    return out;
}

// Trees grown from the presets of the library named with a word of colour or register (an even
// spread of them; ZV_BREEDING_WHOLE_SET=1 takes them all). Breeding moves a sound far, a dark one
// mostly brighter: a name that kept every such word of its root's kept one the child contradicts
// a quarter of the time. The estimate hears the voice, the filter and the output stage, not every
// stage (a distortion pushed harder, a driven filter), so a few stay; far fewer.
TEST(BredNameWords, AColourOrRegisterWordIsKeptOnlyWhereTheRenderedChildKeepsIt) {
    std::vector<std::filesystem::path> roots;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZV_PRESET_LIBRARY))
        if (entry.path().extension() == ".ovpreset" &&
            !leaningWords(entry.path().stem().string()).empty())
            roots.push_back(entry.path());
    std::sort(roots.begin(), roots.end());
    ASSERT_GT(roots.size(), 60u);
    const size_t stride = std::getenv("ZV_BREEDING_WHOLE_SET") ? 1 : kRootStride;

    const std::vector<KeptWord> all = zvtest::gatherOver<KeptWord>(
        roots.size(), stride, [&](size_t i) { return keptWords(roots[i]); });

    std::string contradicted;
    size_t count = 0;
    for (const KeptWord& k : all)
        if (k.contradicted) {
            ++count;
            contradicted += "\n  " + k.where;
        }
    ASSERT_GE(all.size(), 20u);
    constexpr double kFewest = 0.05;
    EXPECT_LE(double(count), kFewest * double(all.size()))
        << count << " of " << all.size() << " kept words contradicted:" << contradicted;
    std::printf("%zu words of colour or register kept from their roots' names, %zu contradicted by "
                "the rendered child:%s\n",
                all.size(), count, contradicted.c_str());
}

} // namespace
