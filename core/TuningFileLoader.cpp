#include "core/TuningFileLoader.h"

#include "core/CLocaleScope.h"
#include "core/TuningText.h"
#include "platform/os/BoundedRead.h"
#include "platform/tuning/SingleScale.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace zorvalinth {
namespace {

constexpr int kKeyCount = 128;

TuningLoadResult failure(std::string error) {
    TuningLoadResult result;
    result.error = std::move(error);
    return result;
}

// Pitch of each key relative to A4. Keys without a usable frequency keep equal temperament and
// are marked unplayable (the normalisation does that to the NaN they get here). False when the
// mapping names a frequency the scale does not have.
bool fillMap(const anamark::SingleScale& scale, TuningMap& map) {
    const auto& frequencies = scale.frequencies();
    TuningFile tuning;
    for (int key = 0; key < kKeyCount; ++key) {
        const int index = scale.noteIndex(key);
        if (index < 0 || static_cast<std::size_t>(index) >= frequencies.size()) return false;
        const double hz = frequencies[static_cast<std::size_t>(index)];
        tuning.map.semitones[key] = (hz > 0.0 && std::isfinite(hz))
                                        ? 12.0 * std::log2(hz / 440.0)
                                        : std::numeric_limits<double>::quiet_NaN();
    }
    normalizeTuning(tuning);
    map = tuning.map;
    return true;
}

} // namespace

TuningLoadResult loadTuningFile(const std::filesystem::path& path) {
    const ovos::FileBytes file = ovos::readRegularFile(path, kMaxTuningFileBytes);
    switch (file.status) {
    case ovos::ReadStatus::Read:
        return parseTuningText(file.bytes, toUtf8Lenient(path.stem().string()));
    case ovos::ReadStatus::TooLarge:
        return failure("Too large to be a tuning file.");
    case ovos::ReadStatus::ReadFailed:
        return failure("The file could not be read.");
    case ovos::ReadStatus::NotOpened:
        break;
    }
    return failure("The file could not be opened.");
}

TuningLoadResult parseTuningText(std::string_view text, std::string_view fallbackName) {
    if (text.size() > kMaxTuningFileBytes) return failure("Too large to be a tuning file.");
    const CLocaleScope numbersWithDecimalPoints;
    try {
        std::istringstream in(ensureFinalNewline(text));
        in.imbue(std::locale::classic());
        anamark::StringParser parser(in);
        anamark::SingleScale scale;
        if (!scale.read(parser)) {
            std::string error = rewriteLineError(scale.error());
            return failure(error.empty() ? "Not a tuning file." : std::move(error));
        }
        TuningLoadResult result;
        if (!fillMap(scale, result.map))
            return failure("The tuning refers to a note that does not exist.");
        result.name = stripControlChars(scale.name());
        if (result.name.empty()) result.name = stripControlChars(fallbackName);
        result.ok = true;
        return result;
    } catch (...) {
        return failure("The tuning could not be read.");
    }
}

} // namespace zorvalinth
