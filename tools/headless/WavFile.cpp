#include "tools/headless/WavFile.h"

#include "platform/os/AtomicFile.h"
#include "tools/headless/FileProblem.h"

#include <cerrno>
#include <cstring>
#include <sndfile.h>

namespace zvhost {
namespace {

// libsndfile's failures are mostly the system's, which errno still holds.
std::string reasonOf(SNDFILE* file) {
    return errno != 0 ? std::strerror(errno) : sf_strerror(file);
}

} // namespace

bool writeStereoWav(const std::string& path, const std::vector<float>& interleaved, int sampleRate,
                    std::string& error) {
    // Written beside its place and renamed over it once whole: a failure leaves no partial
    // file, and an older file of that name as it was.
    const std::filesystem::path target = std::filesystem::u8path(path);
    ovos::StagedFile staged(target, ovos::MissingFolder::Fail);
    if (!staged.ok()) {
        error = writeProblem(target, staged.error());
        return false;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    // The extensible form: its format chunk carries the size field and the float sub-format
    // that strict readers expect of a float WAV.
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    errno = 0;
    SNDFILE* file = sf_open_fd(staged.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        error = reasonOf(nullptr);
        return false;
    }
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / 2);
    std::string failure;
    errno = 0;
    if (sf_writef_float(file, interleaved.data(), frames) != frames) failure = reasonOf(file);
    errno = 0;
    // Closing writes the final sizes into the header.
    if (sf_close(file) != 0 && failure.empty()) failure = reasonOf(nullptr);
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    if (!staged.commit()) {
        error = writeProblem(target, staged.error());
        return false;
    }
    return true;
}

} // namespace zvhost
