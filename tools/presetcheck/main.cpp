// zv-presetcheck: loads every preset of a folder tree through a plug-in module's preset loading,
// renders the test phrase (a chord, a low and a high note, a held A4 and the tail after them),
// the same played harder and fast, and notes held alone, and prints a table of what each does:
// loudness against its folder's target, true peaks, time on the output limiter, the registers'
// levels, how long it rings, the offset left in silence, the held note's pitch, the distance to its
// nearest neighbour, CPU cost of eight voices and, for MPE presets, the response to pressure and
// per-note bend; under each preset the checks it fails. Exits with 1 when a preset fails a check
// that the expected-failures list does not name, or when a listed failure no longer happens, and
// before checking anything when a place of the tree cannot be read (each named, with why; its
// options: kOptions). --report writes every failure as "PRESET<TAB>CHECK<TAB>DETAIL", the form
// --expected reads; --tails gives presets meant to ring long their own limits (CheckLists.h).

#include "platform/commandline/CommandLine.h"
#include "platform/commandline/RunFiles.h"
#include "platform/os/AtomicFile.h"
#include "presets/PresetFile.h"
#include "presets/PresetTree.h"
#include "tools/headless/PluginModule.h"
#include "tools/headless/PluginReads.h"
#include "tools/presetcheck/BredColour.h"
#include "tools/presetcheck/CheckLists.h"
#include "tools/presetcheck/Partials.h"
#include "tools/presetcheck/PresetProbe.h"
#include "tools/presetcheck/PresetVerdict.h"
#include "tools/presetcheck/SpectralPrint.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zvcheck {
namespace {

namespace fs = std::filesystem;

struct Options {
    std::string pluginPath;
    fs::path tree;
    ProbeOptions probe;
    int jobs = 1;
    std::string tailsPath, expectedPath, reportPath;
};

struct Entry {
    std::string name; // path relative to the tree
    std::string category;
    bool expressive = false;
    ProbeReport report;
    double nearest = INFINITY;
    std::string nearestName;
    std::vector<Failure> failures;
};

// The factors the instance setting offers, as its text shows them: one of these is what runs.
constexpr std::string_view kOversamplingFactors[] = {"1x", "2x", "4x", "8x"};

using ovcli::Role;
constexpr ovcli::Option kOptions[] = {
    zvhost::kPluginOption,
    {.name = "TREE",
     .role = Role::FolderRead,
     .help = "the folder of presets to check: the library, or a folder inside it",
     .required = true},
    {.name = "--no-cpu", .help = "leaves out the CPU cost of eight voices"},
    {.name = "--oversampling",
     .role = Role::Choice,
     .value = "FACTOR",
     .help = "the oversampling every preset is checked at (each preset's own when not given)",
     .choices = kOversamplingFactors},
    {.name = "--jobs",
     .role = Role::Number,
     .value = "N",
     .help = "how many presets are checked at once (1 when not given; the CPU column then "
             "shares the machine)",
     .range = {.least = 1, .most = 64, .whole = true}},
    {.name = "--tails",
     .role = Role::FileRead,
     .value = "LIMITS.tsv",
     .help = "the presets meant to ring longer, each with its limit"},
    {.name = "--expected",
     .role = Role::FileRead,
     .value = "FAILURES.tsv",
     .help = "failures known, which do not fail the run (one listed that no longer happens "
             "does)"},
    // Opened before a check of many minutes rather than after it, and held to the end.
    {.name = "--report",
     .role = Role::FileWritten,
     .value = "FAILURES.tsv",
     .help = "writes every failure as a line of preset, check and detail, the form --expected "
             "reads",
     .opened = true},
};

// Reads the options of `line` into `o` and checks the run's files; what stops the run, if
// anything does.
std::optional<ovcli::Stop> readOptions(const ovcli::CommandLine& line, ovcli::RunFiles& files,
                                       Options& o) {
    o.pluginPath = line.value("PLUGIN.clap");
    o.tree = fs::u8path(line.value("TREE"));
    o.probe.measureCpu = !line.has("--no-cpu");
    o.probe.oversampling = line.value("--oversampling");
    o.jobs = static_cast<int>(line.number("--jobs", o.jobs));
    o.tailsPath = line.value("--tails");
    o.expectedPath = line.value("--expected");
    o.reportPath = line.value("--report");
    zvhost::addPluginReads(files);
    return files.check();
}

// The presets under `tree`, named by their paths from `top`; false when a place of the tree
// could not be read, after naming each.
bool presetsUnder(const fs::path& tree, const fs::path& top, std::vector<Entry>& entries) {
    const ovclap::PresetTreeRead read = ovclap::readPresetTree(tree, zorvalinth::kPresetExtension);
    for (const ovclap::UnreadPlace& place : read.unread)
        std::fprintf(stderr, "zv-presetcheck: %s\n", ovclap::unreadText(place).c_str());
    if (!read.unread.empty()) return false;
    std::error_code ec;
    fs::path at = fs::weakly_canonical(tree, ec);
    if (ec) at = tree;
    read.folder.forEachPreset([&](const ovclap::PresetEntry& preset) {
        Entry e;
        e.name =
            (at / preset.path.lexically_relative(tree)).lexically_relative(top).generic_string();
        e.category = categoryOf(e.name);
        e.expressive = e.category == "MPE";
        entries.push_back(std::move(e));
    });
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

void findNearest(std::vector<Entry>& entries) {
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j) {
            if (!entries[i].report.loaded || !entries[j].report.loaded) continue;
            const double d = printDistance(entries[i].report.print, entries[j].report.print);
            for (auto [a, b] : {std::pair{i, j}, std::pair{j, i}})
                if (d < entries[a].nearest) {
                    entries[a].nearest = d;
                    entries[a].nearestName = entries[b].name;
                }
        }
}

std::string shortName(const std::string& name, size_t width) {
    return name.size() <= width ? name : "..." + name.substr(name.size() - (width - 3));
}

std::string number(double v, const char* format) {
    if (std::isnan(v)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The cents off A of the held note's strongest layer where it stands clear, else "-".
std::string pitchColumn(const ProbeReport& r, const Limits& limits) {
    return !r.layers.empty() && r.layers[0].share >= limits.clearLayerShare
               ? number(centsFromA(r.layers[0].hz), "%+.0f")
               : "-";
}

// The held C2's and A4's levels 3 s in against their peaks; "~" marks a level that pulses.
std::string heldColumn(const ProbeReport& r) {
    std::string text;
    for (const int16_t key : {kHeldLowKey, kHeldHighKey}) {
        const HeldNote* h = r.held(key);
        if (!text.empty()) text += '/';
        if (h && h->shape.swingDb >= kPulsingSwingDb) text += '~';
        text += number(h ? h->shape.levelDb[2] : NAN, "%.0f");
    }
    return text;
}

void printRow(const Entry& e, const ExpectedFailures& expected, const Limits& limits) {
    const ProbeReport& r = e.report;
    const HeldNote* a4 = r.held(kHeldHighKey);
    bool allExpected = true;
    for (const Failure& f : e.failures)
        allExpected = allExpected && expected.count({e.name, f.check}) > 0;
    std::printf("%-44s %-4s %6s %5.0f %6s %5s %5s %5s %6s %6s %6s %6s %5s %9s %5s %6s %5s %6s  "
                "%-28s %6s %5s %5s  %s\n",
                shortName(e.name, 44).c_str(), r.loaded ? "ok" : "FAIL",
                number(r.loudness, "%.1f").c_str(), targetLufs(e.category),
                number(std::isinf(r.truePeakDb) ? NAN : r.truePeakDb, "%+.1f").c_str(),
                number(std::isinf(r.hardTruePeakDb) ? NAN : r.hardTruePeakDb, "%+.1f").c_str(),
                number(std::isinf(r.fastTruePeakDb) ? NAN : r.fastTruePeakDb, "%+.1f").c_str(),
                number(r.nearCeilingPercent, "%.2f").c_str(),
                number(r.registerDb[0], "%.1f").c_str(), number(r.registerDb[1], "%.1f").c_str(),
                number(r.registerDb[2], "%.1f").c_str(),
                number(a4 ? a4->centreHz : NAN, "%.0f").c_str(),
                number(a4 ? 1000.0 * a4->shape.attackSeconds : NAN, "%.0f").c_str(),
                heldColumn(r).c_str(), number(r.tailSeconds, "%.1f").c_str(),
                number(std::isinf(r.offsetDb) ? NAN : r.offsetDb, "%.0f").c_str(),
                pitchColumn(r, limits).c_str(),
                number(std::isinf(e.nearest) ? NAN : e.nearest, "%.2f").c_str(),
                shortName(e.nearestName, 28).c_str(), number(r.cpuPercent, "%.2f").c_str(),
                number(r.pressureDistance, "%.1f").c_str(), number(r.bendDistance, "%.1f").c_str(),
                e.failures.empty() ? "pass"
                : allExpected      ? "expected"
                                   : "FAIL");
    for (const Failure& f : e.failures)
        std::printf("    %s %s: %s\n", expected.count({e.name, f.check}) ? "expected" : "FAIL    ",
                    f.check.c_str(), f.detail.c_str());
}

// How the run went against the list of expected failures.
struct Outcome {
    int failing = 0;                                        // presets with a failure
    int unexpected = 0;                                     // failures the list does not name
    std::vector<std::pair<std::string, std::string>> stale; // listed, but no longer failing
};

Outcome judge(const std::vector<Entry>& entries, const ExpectedFailures& expected) {
    Outcome out;
    ExpectedFailures seen;
    for (const Entry& e : entries) {
        out.failing += !e.failures.empty();
        for (const Failure& f : e.failures)
            if (expected.count({e.name, f.check}))
                seen.emplace(e.name, f.check);
            else
                ++out.unexpected;
    }
    for (const auto& listed : expected)
        if (!seen.count(listed)) out.stale.push_back(listed);
    return out;
}

void printTable(const std::vector<Entry>& entries, const ExpectedFailures& expected,
                const Limits& limits, const Options& o) {
    std::printf("%-44s %-4s %6s %5s %6s %5s %5s %5s %6s %6s %6s %6s %5s %9s %5s %6s %5s %6s  "
                "%-28s %6s %5s %5s  %s\n",
                "Preset", "Load", "LUFS", "Target", "dBTP", "Hard", "Fast", "Ceil%", "Chord", "Low",
                "High", "Centre", "Att", "Held", "Tail", "Offset", "Cents", "NN dB", "Nearest",
                "CPU%", "Pres", "Bend", "Result");
    const Entry* costliest = nullptr;
    const Entry* steepest = nullptr; // whose peaks between samples rise the most
    for (const Entry& e : entries) {
        printRow(e, expected, limits);
        if (!std::isnan(e.report.cpuPercent) &&
            (!costliest || e.report.cpuPercent > costliest->report.cpuPercent))
            costliest = &e;
        if (!steepest || e.report.peakRiseDb > steepest->report.peakRiseDb) steepest = &e;
    }
    const Outcome outcome = judge(entries, expected);
    for (const auto& [preset, check] : outcome.stale)
        std::printf("Listed as failing but passes (or is gone): %s  %s\n", preset.c_str(),
                    check.c_str());
    std::printf(
        "\n%zu presets, %d failing (%d failures not expected, %zu listed ones passing). "
        "Loudness within %.0f LU of the folder's target, true peak at most %.0f dBTP "
        "(%.0f dBTP played harder, %.1f dBTP played fast), registers within %.0f dB, "
        "silent below -90 dBFS "
        "within %.0f s of the last note (unless listed longer), offset below %.0f dBFS, "
        "pitch within %.0f cents, near-copy below %.1f dB, tags, names and notes as the "
        "held notes behave. Held: C2's and A4's levels 3 s in against their peaks (~ pulsing); "
        "Att: A4's ms to its peak; Centre: A4's spectral centre in Hz.\n",
        entries.size(), outcome.failing, outcome.unexpected, outcome.stale.size(),
        limits.loudnessTolerance, limits.truePeakDb, limits.hardTruePeakDb, limits.fastTruePeakDb,
        limits.registerSpreadDb, limits.tailSeconds, limits.offsetDb, limits.pitchCents,
        limits.nearCopyDistance);
    if (steepest && steepest->report.peakRiseDb > 0.0)
        std::printf("Between samples, peaks rise up to %.1f dB over the samples around them (%s, "
                    "%s at %.1f kHz): played into the output limiter, which holds samples under "
                    "%.1f dBFS, a preset's true peak may reach %+.1f dBTP.\n",
                    steepest->report.peakRiseDb, steepest->name.c_str(),
                    steepest->report.peakRisePhrase, steepest->report.peakRiseRate / 1000.0,
                    limiterCeilingDb(), limiterCeilingDb() + steepest->report.peakRiseDb);
    if (costliest)
        std::printf(
            "Costliest: %s, %.2f %% of one core for 8 voices at %.0f Hz, oversampling %s.\n",
            costliest->name.c_str(), costliest->report.cpuPercent, o.probe.sampleRate,
            o.probe.oversampling.empty() ? "as set" : o.probe.oversampling.c_str());
}

std::string reportText(const std::vector<Entry>& entries) {
    std::string text = "# preset\tcheck\tdetail\n";
    for (const Entry& e : entries)
        for (const Failure& f : e.failures)
            text += e.name + '\t' + f.check + '\t' + f.detail + '\n';
    return text;
}

// Says why the report could not be written; the run's status.
int reportNotWritten(const std::string& path, const ovos::StagedFile& report) {
    std::fprintf(stderr, "zv-presetcheck: cannot write %s: %s\n", path.c_str(),
                 report.problem().c_str());
    return 1;
}

// Checks the presets; `report`, opened before the check, takes their failures.
int run(const Options& o, std::optional<ovos::StagedFile> report) {
    const Limits limits;
    TailLimits tails;
    ExpectedFailures expected;
    std::string error;
    if ((!o.tailsPath.empty() &&
         !readTailLimits(o.tailsPath, limits.longestTailSeconds, tails, error)) ||
        (!o.expectedPath.empty() && !readExpectedFailures(o.expectedPath, expected, error))) {
        std::fprintf(stderr, "zv-presetcheck: %s\n", error.c_str());
        return 1;
    }
    zvhost::PluginModule module;
    if (!module.open(o.pluginPath, error)) {
        std::fprintf(stderr, "zv-presetcheck: %s\n", error.c_str());
        return 1;
    }
    const fs::path top = libraryTop(o.tree);
    std::vector<Entry> entries;
    if (!presetsUnder(o.tree, top, entries)) return 1;
    if (entries.empty()) {
        std::fprintf(stderr, "zv-presetcheck: no presets under %s\n", o.tree.string().c_str());
        return 1;
    }
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < entries.size(); i = next++) {
            Entry& e = entries[i];
            ProbeOptions probe = o.probe;
            probe.probeExpression = e.expressive;
            probe.category = e.category;
            probe.tailLimit = tails.limitFor(e.name, limits.tailSeconds);
            e.report = probePreset(module, (top / fs::u8path(e.name)).string(), probe);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < o.jobs; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    findNearest(entries);
    // Bright and Dark against the preset's own folder (an artist's, not all artists').
    std::map<std::string, std::vector<double>> centres; // by folder
    const auto folderOf = [](const Entry& e) { return fs::path(e.name).parent_path().string(); };
    for (const Entry& e : entries)
        centres[folderOf(e)].push_back(registerCentreHz(e.report, e.category));
    std::map<std::string, const Entry*> byPath;
    for (const Entry& e : entries)
        byPath[e.name] = &e;
    for (Entry& e : entries) {
        Surroundings around{e.category, e.nearest, e.expressive,
                            folderMedianHz(centres[folderOf(e)])};
        if (const auto claim = bredColour(e.report.notes)) {
            const auto parent = byPath.find(parentPath(e.name, *claim));
            if (parent != byPath.end()) around.bredFrom = &parent->second->report.brightness;
        }
        e.failures = failedChecks(e.report, around, limits);
    }
    // The table goes out first: a report that fails at the end loses nothing of the check.
    printTable(entries, expected, limits, o);
    std::fflush(stdout);
    if (report && !(report->write(reportText(entries)) && report->commit()))
        return reportNotWritten(o.reportPath, *report);
    const Outcome outcome = judge(entries, expected);
    return outcome.unexpected > 0 || !outcome.stale.empty() ? 1 : 0;
}

} // namespace
} // namespace zvcheck

int main(int argc, char** argv) {
    ovos::removeTemporariesOnTermination();
    ovcli::failWritesIntoClosedPipes();
    const ovcli::CommandLine line(argc, argv, "zv-presetcheck", zvcheck::kOptions,
                                  {"PLUGIN.clap TREE [--no-cpu] [--oversampling] [--jobs] "
                                   "[--tails] [--expected] [--report]"});
    if (line.stop()) return ovcli::end(*line.stop());
    ovcli::RunFiles files(line);
    zvcheck::Options options;
    if (const auto stop = zvcheck::readOptions(line, files, options)) return ovcli::end(*stop);
    return zvcheck::run(options, files.take("--report"));
}
