// zv-presetcheck: loads every preset of a folder tree through a plug-in module's preset loading,
// renders the test phrase (a chord, a low and a high note) and prints a table of what each does:
// loudness, time on the output limiter, silent registers, distance to its nearest neighbour, CPU
// cost of eight voices and, for MPE presets, the response to pressure and per-note bend. Exits
// with 1 when any preset fails a check.
//
//   zv-presetcheck PLUGIN.clap TREE [--no-cpu] [--oversampling 1x|2x|4x|8x]

#include "tools/headless/PluginModule.h"
#include "tools/presetcheck/PresetProbe.h"
#include "tools/presetcheck/PresetVerdict.h"
#include "tools/presetcheck/SpectralPrint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zvcheck {
namespace {

namespace fs = std::filesystem;

struct Options {
    std::string pluginPath;
    fs::path tree;
    ProbeOptions probe;
};

struct Entry {
    std::string name; // path relative to the tree
    std::string category;
    bool expressive = false;
    ProbeReport report;
    double nearest = INFINITY;
    std::string nearestName;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "%s\nusage: zv-presetcheck PLUGIN.clap TREE [--no-cpu] "
                 "[--oversampling 1x|2x|4x|8x]\n",
                 why);
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-cpu")
            o.probe.measureCpu = false;
        else if (a == "--oversampling" && i + 1 < argc)
            o.probe.oversampling = argv[++i];
        else if (!a.empty() && a[0] == '-')
            usage(("unknown option " + a).c_str());
        else
            positional.push_back(a);
    }
    if (positional.size() != 2) usage("give the plug-in and the preset folder");
    o.pluginPath = positional[0];
    o.tree = fs::u8path(positional[1]);
    return o;
}

std::vector<Entry> presetsUnder(const fs::path& tree) {
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(tree, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".ovpreset") {
            Entry e;
            e.name = it->path().lexically_relative(tree).generic_string();
            e.category = categoryOf(e.name);
            e.expressive = e.category == "MPE";
            entries.push_back(std::move(e));
        }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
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

void printTable(const std::vector<Entry>& entries, const Limits& limits, const Options& o) {
    std::printf("%-44s %-4s %4s %6s %6s %6s %6s %6s %6s  %-28s %6s %5s %5s  %s\n", "Preset", "Load",
                "NaN", "LUFS", "Ceil%", "Chord", "Low", "High", "NN dB", "Nearest", "CPU%", "Pres",
                "Bend", "Result");
    int failures = 0;
    const Entry* costliest = nullptr;
    for (const Entry& e : entries) {
        const ProbeReport& r = e.report;
        const auto failed = failedChecks(r, e.category, e.nearest, e.expressive, limits);
        failures += !failed.empty();
        if (!std::isnan(r.cpuPercent) &&
            (!costliest || r.cpuPercent > costliest->report.cpuPercent))
            costliest = &e;
        std::printf(
            "%-44s %-4s %4zu %6s %6s %6s %6s %6s %6s  %-28s %6s %5s %5s  %s\n",
            shortName(e.name, 44).c_str(), r.loaded ? "ok" : "FAIL", r.nonFinite,
            number(r.loudness, "%.1f").c_str(), number(r.nearCeilingPercent, "%.2f").c_str(),
            number(r.registerDb[0], "%.1f").c_str(), number(r.registerDb[1], "%.1f").c_str(),
            number(r.registerDb[2], "%.1f").c_str(),
            number(std::isinf(e.nearest) ? NAN : e.nearest, "%.2f").c_str(),
            shortName(e.nearestName, 28).c_str(), number(r.cpuPercent, "%.2f").c_str(),
            number(r.pressureDistance, "%.1f").c_str(), number(r.bendDistance, "%.1f").c_str(),
            failed.empty() ? "pass" : "FAIL");
        for (const std::string& why : failed)
            std::printf("    %s\n", why.c_str());
    }
    std::printf("\n%zu presets, %d failing. Loudness band %.0f to %.0f LUFS (FX from %.0f), "
                "silent below %.0f dBFS, near-copy below %.1f dB.\n",
                entries.size(), failures, limits.quietestLufs, limits.loudestLufs,
                limits.quietestFxLufs, limits.silentRegisterDb, limits.nearCopyDistance);
    if (costliest)
        std::printf(
            "Costliest: %s, %.2f %% of one core for 8 voices at %.0f Hz, oversampling %s.\n",
            costliest->name.c_str(), costliest->report.cpuPercent, o.probe.sampleRate,
            o.probe.oversampling.empty() ? "as set" : o.probe.oversampling.c_str());
}

int run(const Options& o) {
    zvhost::PluginModule module;
    std::string error;
    if (!module.open(o.pluginPath, error)) {
        std::fprintf(stderr, "zv-presetcheck: %s\n", error.c_str());
        return 1;
    }
    std::vector<Entry> entries = presetsUnder(o.tree);
    if (entries.empty()) {
        std::fprintf(stderr, "zv-presetcheck: no presets under %s\n", o.tree.string().c_str());
        return 1;
    }
    for (Entry& e : entries) {
        ProbeOptions probe = o.probe;
        probe.probeExpression = e.expressive;
        e.report = probePreset(module, (o.tree / fs::u8path(e.name)).string(), probe);
    }
    findNearest(entries);
    const Limits limits;
    printTable(entries, limits, o);
    for (const Entry& e : entries)
        if (!failedChecks(e.report, e.category, e.nearest, e.expressive, limits).empty()) return 1;
    return 0;
}

} // namespace
} // namespace zvcheck

int main(int argc, char** argv) {
    return zvcheck::run(zvcheck::parseOptions(argc, argv));
}
