#include "genetics/DescendantTree.h"

#include "core/ParameterIds.h"
#include "genetics/Internal.h"
#include "genetics/LevelEstimate.h"
#include "genetics/Mutation.h"
#include "genetics/ValueMoves.h"
#include "presets/ColourWords.h"
#include "presets/PresetNameGenerator.h"
#include "presets/VoiceModeWords.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace zorvalinth::genetics {
namespace {

constexpr int64_t kAppearUs = 150'000; // each generation's delay and fade-in
constexpr uint32_t kVoiceModeId = detail::idOf(param::kVoiceMode);

bool isFiller(std::string_view word) {
    static constexpr std::array<std::string_view, 18> kFillers{
        "+",   "&",    "of", "The", "the", "a",     "A",    "in",  "on",
        "for", "with", "My", "Is",  "Not", "About", "Your", "Ask", "Dad's"};
    return std::find(kFillers.begin(), kFillers.end(), word) != kFillers.end();
}

bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '\'';
}

DescendantTree::ChildSound soundAgainst(const Genome& child, const detail::HeardColour& root,
                                        const ParameterRig* rig) {
    const detail::HeardColour heard = detail::heardColour(child, rig);
    DescendantTree::ChildSound sound;
    sound.voiceMode = detail::roundedValue(child, kVoiceModeId);
    // A ratio the estimate cannot give (a voice of noise alone has no register) moves no word.
    if (heard.centreHz > 0.0 && root.centreHz > 0.0)
        sound.centreRatio = heard.centreHz / root.centreHz;
    if (heard.lowestHz > 0.0 && root.lowestHz > 0.0)
        sound.registerRatio = heard.lowestHz / root.lowestHz;
    return sound;
}

// Whether a word of a parent's name is true of a child that sounds so.
bool trueOfChild(const std::string& word, const DescendantTree::ChildSound& sound) {
    if (!wordsTrueOfVoiceMode(word, sound.voiceMode)) return false; // "Mono-Synth" names one too
    const double colour = 1.0 + DescendantTree::kColourKept;
    switch (wordLean(word)) {
    case WordLean::Bright:
        return sound.centreRatio >= 1.0 / colour;
    case WordLean::Dark:
        return sound.centreRatio <= colour;
    case WordLean::Low:
        return sound.registerRatio < DescendantTree::kRegisterKept;
    case WordLean::High:
        return sound.registerRatio > 1.0 / DescendantTree::kRegisterKept;
    case WordLean::None:
        return true;
    }
    return true;
}

uint64_t deviceSeed64() {
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device();
}

} // namespace

DescendantTree::DescendantTree() : DescendantTree(deviceSeed64(), std::random_device{}()) {}

DescendantTree::DescendantTree(uint64_t overlaySeed, uint32_t nameSeed)
    : overlayRng_(overlaySeed), nameRng_(nameSeed) {}

void DescendantTree::growTree(const Genome& root, uint64_t seed, const Context& context,
                              int64_t nowUs) {
    nodes_.clear();
    // The whole tree fits, so no append ever moves the nodes a caller still reads.
    nodes_.reserve(kMaxNodes);
    GenomeNode first;
    first.genome = root;
    first.genome.seed = seed;
    first.genome.generation = 0;
    first.genome.changes.clear();
    first.genome.touched.clear();
    first.genome.groupUses.clear();
    first.genome.description.clear();
    nodes_.push_back(std::move(first));
    selected_ = 0;
    context_ = context;
    treeRng_ = detail::Rng(seed);
    rootColour_ = detail::heardColour(nodes_[0].genome, context_.rig);

    growChildren(0, detail::uniformInt(treeRng_, 3, 4));
    const int children = size();
    for (int j = 1; j < children; ++j)
        growChildren(j, detail::uniformInt(treeRng_, 1, 2));

    // Extra children go to grandchildren drawn from a fixed pool; one may be drawn again.
    const int poolStart = children;
    const int poolSize = size() - children;
    const int extras = detail::uniformInt(treeRng_, 4, 8);
    for (int k = 0; k < extras; ++k)
        growChildren(poolStart + detail::uniformInt(treeRng_, 0, poolSize - 1), 1);
    growTime_ = nowUs;
}

void DescendantTree::growChildren(int node, int count) {
    // Nodes are addressed by index throughout: an append may move every node.
    std::vector<CategoryWeight> focusList = categoryWeights(nodes_[size_t(node)].genome, context_);
    for (int i = 0; i < count; ++i) {
        Category focus = Operators;
        if (!focusList.empty()) {
            const double u = detail::unitDraw(treeRng_);
            double total = 0.0;
            for (const CategoryWeight& entry : focusList)
                total += entry.weight;
            size_t chosen = focusList.size() - 1;
            double running = 0.0;
            for (size_t e = 0; e < focusList.size(); ++e) {
                running += focusList[e].weight / total;
                if (running >= u) {
                    chosen = e;
                    break;
                }
            }
            focus = focusList[chosen].category;
            focusList.erase(focusList.begin() + std::ptrdiff_t(chosen));
        }
        GenomeNode child;
        mutate(child.genome, nodes_[size_t(node)].genome, nodes_[0].genome, i, focus, context_);
        child.genome.name = nameChild(nodes_[size_t(node)].genome.name,
                                      soundAgainst(child.genome, rootColour_, context_.rig));
        child.parent = node;
        child.depth = nodes_[size_t(node)].depth + 1;
        nodes_.push_back(std::move(child));
    }
}

std::vector<std::string> DescendantTree::nameWords(const std::string& name) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : name + ' ') {
        if (c != ' ') {
            word += c;
            continue;
        }
        const bool kept = !word.empty() && !isFiller(word) &&
                          std::all_of(word.begin(), word.end(), isWordCharacter);
        if (kept) words.push_back(word);
        word.clear();
    }
    return words;
}

DescendantTree::ChildSound DescendantTree::childSound(const Genome& child, const Genome& root,
                                                      const ParameterRig* rig) {
    return soundAgainst(child, detail::heardColour(root, rig), rig);
}

std::string DescendantTree::nameChild(const std::string& parentName, const ChildSound& sound) {
    std::vector<std::string> words = nameWords(parentName);
    std::erase_if(words, [&sound](const std::string& w) { return !trueOfChild(w, sound); });
    std::string fresh = "Mutant";
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::vector<std::string> candidates =
            nameWords(makePresetName(nameRng_, SoundProfile{}));
        if (candidates.empty()) continue;
        fresh = candidates[size_t(detail::uniformInt(overlayRng_, 0, int(candidates.size()) - 1))];
        break;
    }
    if (words.empty()) return fresh;
    if (words.size() == 1)
        return detail::uniformInt(overlayRng_, 0, 1) == 1 ? fresh + " " + words[0]
                                                          : words[0] + " " + fresh;
    size_t start = 0;
    if (words.size() > 2) start = size_t(detail::uniformInt(overlayRng_, 0, int(words.size()) - 2));
    std::array<std::string, 2> pair{words[start], words[start + 1]};
    pair[size_t(detail::uniformInt(overlayRng_, 0, 1))] = fresh;
    return pair[0] + " " + pair[1];
}

void DescendantTree::layoutTree(float width, float height, float scale) {
    if (!(scale > 0.0f)) return;
    const float w = std::max(width - 2 * kSideMargin * scale, 0.0f) / scale;
    const float h = std::max(height - (kTopMargin + kBottomMargin) * scale, 0.0f) / scale;
    int maxDepth = 0;
    for (const GenomeNode& n : nodes_)
        maxDepth = std::max(maxDepth, n.depth);
    const float step = std::max(w - 120.0f, 1.0f);

    std::vector<int> column;
    for (int d = 0; d <= maxDepth; ++d) {
        column.clear();
        for (int i = 0; i < size(); ++i)
            if (nodes_[size_t(i)].depth == d) column.push_back(i);
        const auto parentY = [this](int i) {
            const int p = nodes_[size_t(i)].parent;
            return p < 0 ? 0.0f : nodes_[size_t(p)].y;
        };
        std::stable_sort(column.begin(), column.end(),
                         [&](int a, int b) { return parentY(a) < parentY(b); });
        const float m = float(column.size());
        for (size_t j = 0; j < column.size(); ++j) {
            GenomeNode& n = nodes_[size_t(column[j])];
            n.x = 60.0f + (maxDepth < 1 ? 0.0f : float(d) * step / float(maxDepth));
            n.y = float(j + 1) * h / (m + 1.0f);
        }
    }
}

float DescendantTree::appearProgress(int i, int64_t nowUs) const {
    if (i < 0 || i >= size()) return 0.0f;
    const double elapsed = double(nowUs - growTime_) / 1e6;
    const double start = 0.15 * nodes_[size_t(i)].depth;
    return float(std::clamp((elapsed - start) / (double(kAppearUs) / 1e6), 0.0, 1.0));
}

int DescendantTree::nodeAt(float px, float py, float scale, int64_t nowUs) const {
    const float radius = kNodeHitRadius * scale;
    for (int i = 0; i < size(); ++i) {
        const GenomeNode& n = nodes_[size_t(i)];
        const float dx = px - scale * (kSideMargin + n.x);
        const float dy = py - scale * (kTopMargin + n.y);
        if (dx * dx + dy * dy <= radius * radius && appearProgress(i, nowUs) > 0.5f) return i;
    }
    return -1;
}

float DescendantTree::togglesTop(float height, float scale) {
    const float usable = std::max(height - (kTopMargin + kBottomMargin) * scale, 0.0f);
    return (usable - kCategoryCount * kToggleRow * scale) * 0.5f + kTopMargin * scale;
}

int DescendantTree::categoryAt(float px, float py, float height, float scale) {
    if (px < 14 * scale || px >= kSideMargin * scale) return -1;
    const float top = togglesTop(height, scale);
    for (int i = 0; i < kCategoryCount; ++i)
        if (py >= top + kToggleRow * scale * float(i) &&
            py < top + kToggleRow * scale * float(i + 1))
            return i;
    return -1;
}

} // namespace zorvalinth::genetics
