#include "tools/presetbreed/PresetBreeder.h"

#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Mutation.h"
#include "genetics/Random.h"
#include "platform/os/AtomicFile.h"
#include "presets/PresetFile.h"
#include "presets/PresetNameGenerator.h"
#include "tools/presetcheck/SpectralPrint.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include <unistd.h>

namespace zvbreed {

namespace fs = std::filesystem;
using zorvalinth::ParameterRig;
namespace genetics = zorvalinth::genetics;

namespace {

constexpr int kAttemptsPerPreset = 12; // give up on a folder past this many tries per preset
constexpr int kMaxGeneration = 3;

// The name generator's leaning for each folder's sounds.
zorvalinth::SoundProfile profileFor(const std::string& category) {
    zorvalinth::SoundProfile p;
    if (category == "Bass" || category == "Dubstep") p.depth = 0.9f;
    if (category == "Dubstep") p.harshness = 0.7f;
    if (category == "Ambient" || category == "Pads") {
        p.envelope = 0.9f;
        p.space = 0.6f;
        p.motion = 0.4f;
    }
    if (category == "Keys" || category == "Vintage FM") p.envelope = 0.3f;
    if (category == "FX") p.noise = 0.5f;
    return p;
}

// A plain adjective and noun: the generator's joke phrases and invented words read well on a
// user's own sounds, less so across a factory set.
std::string factoryName(std::mt19937& rng, const zorvalinth::SoundProfile& profile) {
    namespace words = zorvalinth::presetname;
    const std::string name =
        words::pickAdjective(rng, profile) + " " + words::pickClassNoun(rng, profile);
    if (name.size() > zorvalinth::kMaxPresetNameBytes || words::hasRepeatedWord(name)) return {};
    return name;
}

std::string lowerFirst(std::string text) {
    if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

bool loadSound(ParameterRig& rig, const fs::path& file) {
    if (!zorvalinth::applyPresetFile(rig, file, nullptr)) return false;
    rig.finishLoad();
    return true;
}

} // namespace

PresetBreeder::PresetBreeder(const zvhost::PluginModule& module, fs::path tree, int jobs,
                             std::set<std::string> replaced)
    : module_(module), tree_(std::move(tree)),
      scratch_(fs::temp_directory_path() / ("zv-presetbreed-" + std::to_string(::getpid()))),
      jobs_(std::max(1, jobs)), replaced_(std::move(replaced)) {
    // A folder that cannot be made shows as the first child that cannot be written.
    std::error_code ec;
    fs::create_directories(scratch_, ec);
}

PresetBreeder::~PresetBreeder() {
    std::error_code ec;
    fs::remove_all(scratch_, ec);
}

void PresetBreeder::measureTree() {
    std::vector<Candidate> present;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(tree_, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == zorvalinth::kPresetExtension &&
            !replaced_.count(it->path().lexically_relative(tree_).generic_string())) {
            Candidate c;
            c.file = it->path();
            present.push_back(std::move(c));
        }
    probeAll(present, false);
    for (const Candidate& c : present)
        if (c.report.loaded) prints_.push_back(c.report.print);
}

std::vector<PresetBreeder::Parent> PresetBreeder::loadRoots(const BreedFolder& folder) const {
    std::vector<Parent> roots;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tree_ / fs::u8path(folder.folder), ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != zorvalinth::kPresetExtension)
            continue;
        const std::string relative = entry.path().lexically_relative(tree_).generic_string();
        ParameterRig rig;
        if (replaced_.count(relative) || !loadSound(rig, entry.path())) continue;
        Parent p;
        p.genome = genetics::captureGenome(rig);
        p.path = relative;
        p.file = entry.path();
        p.meta = ovclap::getPresetMeta(entry.path());
        roots.push_back(std::move(p));
    }
    std::sort(roots.begin(), roots.end(),
              [](const Parent& a, const Parent& b) { return a.path < b.path; });
    for (size_t i = 0; i < roots.size(); ++i) {
        roots[i].root = int(i);
        roots[i].genome.seed = folder.seed * 1000003u + i;
    }
    return roots;
}

PresetBreeder::Candidate PresetBreeder::breed(const BreedFolder& folder,
                                              const std::vector<Parent>& pool, int attempt,
                                              std::vector<std::string>& names) const {
    genetics::detail::Rng rng(folder.seed ^ (0x9E3779B97F4A7C15ull * std::uint64_t(attempt + 1)));
    const int rootCount = int(
        std::count_if(pool.begin(), pool.end(), [](const Parent& p) { return p.generation == 0; }));
    const int root = attempt % rootCount;
    std::vector<const Parent*> lineage;
    for (const Parent& p : pool)
        if (p.root == root && p.generation < kMaxGeneration) lineage.push_back(&p);
    const Parent& parent =
        *lineage[size_t(genetics::detail::uniformInt(rng, 0, int(lineage.size()) - 1))];
    const Parent& rootParent = pool[size_t(root)];

    ParameterRig descriptors;
    const genetics::Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    std::vector<double> weights;
    const auto categories = genetics::categoryWeights(parent.genome, context);
    for (const auto& c : categories)
        weights.push_back(c.weight);
    const int pick = genetics::detail::weightedPick(rng, weights);
    const genetics::Category focus =
        pick < 0 ? genetics::Operators : categories[size_t(pick)].category;

    Candidate c;
    genetics::mutate(c.genome, parent.genome, rootParent.genome, attempt, focus, context);
    c.parent = parent.path;
    c.attempt = attempt;
    c.focus = int(focus);
    c.root = root;
    c.generation = parent.generation + 1;

    std::mt19937 nameRng(std::uint32_t(folder.seed * 7919u + std::uint64_t(attempt)));
    const std::string category = zvcheck::categoryOf(folder.folder + "/x");
    do {
        c.name = factoryName(nameRng, profileFor(category));
    } while (c.name.empty() || std::find(names.begin(), names.end(), c.name) != names.end());
    names.push_back(c.name);

    ParameterRig rig;
    (void)loadSound(rig, parent.file);
    genetics::applyGenome(rig, c.genome);
    ovclap::PresetMeta meta = rootParent.meta;
    meta.name = c.name;
    meta.author = folder.author;
    const std::string rootName = rootParent.meta.name.empty() ? "its root" : rootParent.meta.name;
    meta.notes = "A variation of " + rootName + ", its " +
                 lowerFirst(genetics::categoryName(focus)) + " changed.";
    c.file = scratch_ / ("attempt-" + std::to_string(attempt) + zorvalinth::kPresetExtension);
    c.text = zorvalinth::presetFileText(meta, rig, nullptr);
    std::error_code ec;
    if (!ovos::replaceFileAtomically(c.file, c.text, ec)) {
        c.writeError = "cannot write " + c.file.string() + ": " + ec.message();
        c.file.clear();
    }
    return c;
}

void PresetBreeder::probeAll(std::vector<Candidate>& batch, bool expressive) const {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < batch.size(); i = next++) {
            zvcheck::ProbeOptions options;
            options.measureCpu = false;
            options.probeExpression = expressive;
            if (!batch[i].file.empty())
                batch[i].report = zvcheck::probePreset(module_, batch[i].file.string(), options);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs_; ++t)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();
}

double PresetBreeder::nearest(const std::vector<float>& print) const {
    double best = INFINITY;
    for (const auto& other : prints_)
        best = std::min(best, zvcheck::printDistance(print, other));
    return best;
}

PresetBreeder::Outcome PresetBreeder::fill(const BreedFolder& folder,
                                           std::vector<BredEntry>& manifest, std::string& error) {
    std::vector<Parent> pool = loadRoots(folder);
    if (pool.empty()) {
        error = folder.folder + ": no hand-made presets to breed from";
        return Outcome::Short;
    }
    std::vector<std::string> names;
    for (const Parent& p : pool)
        names.push_back(p.meta.name);
    const std::string category = zvcheck::categoryOf(folder.folder + "/x");
    const bool expressive = category == "MPE";
    int kept = int(pool.size());
    const int limit = folder.count * kAttemptsPerPreset;
    for (int attempt = 0; kept < folder.count && attempt < limit;) {
        std::vector<Candidate> batch;
        const int size = std::min(folder.count - kept + jobs_, limit - attempt);
        for (int i = 0; i < size; ++i)
            batch.push_back(breed(folder, pool, attempt++, names));
        for (const Candidate& c : batch)
            if (!c.writeError.empty()) {
                error = c.writeError;
                return Outcome::WriteFailed;
            }
        probeAll(batch, expressive);
        for (Candidate& c : batch) {
            if (kept >= folder.count || !c.report.loaded) continue;
            const double distance = nearest(c.report.print);
            const auto failed =
                zvcheck::failedChecks(c.report, category, distance, expressive, limits_);
            if (!failed.empty()) continue;
            const std::string relative =
                folder.folder + "/" + c.name + zorvalinth::kPresetExtension;
            // Kept beside the scratch files, as later children may be bred from it.
            const fs::path keptFile =
                scratch_ / ("kept-" + std::to_string(bred_.size()) + zorvalinth::kPresetExtension);
            std::error_code ec;
            fs::rename(c.file, keptFile, ec);
            if (ec) {
                error = "cannot keep " + c.file.string() + ": " + ec.message();
                return Outcome::WriteFailed;
            }
            bred_.push_back({relative, c.text});
            prints_.push_back(c.report.print);
            Parent child;
            child.genome = c.genome;
            child.path = relative;
            child.file = keptFile;
            child.root = c.root;
            child.generation = c.generation;
            pool.push_back(std::move(child));
            manifest.push_back({relative, c.parent, c.attempt, c.focus});
            ++kept;
            std::printf("%-44s %6.1f LUFS  nearest %5.2f dB  from %s\n", relative.c_str(),
                        c.report.loudness, distance, c.parent.c_str());
        }
        for (const Candidate& c : batch) {
            std::error_code ec;
            fs::remove(c.file, ec);
        }
    }
    if (kept < folder.count) {
        error = folder.folder + ": kept " + std::to_string(kept) + " of " +
                std::to_string(folder.count) + " within " + std::to_string(limit) + " attempts";
        return Outcome::Short;
    }
    return Outcome::Filled;
}

} // namespace zvbreed
