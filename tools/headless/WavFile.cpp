#include "tools/headless/WavFile.h"

#include "platform/os/AtomicFile.h"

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
    ovos::StagedFile staged(std::filesystem::u8path(path));
    if (!staged.ok()) {
        error = staged.error().message();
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
    errno = 0;
    if (sf_writef_float(file, interleaved.data(), frames) != frames) error = reasonOf(file);
    errno = 0;
    // Closing writes the final sizes into the header.
    if (sf_close(file) != 0 && error.empty()) error = reasonOf(nullptr);
    if (!error.empty()) return false;
    if (!staged.commit()) {
        error = staged.error().message();
        return false;
    }
    return true;
}

} // namespace zvhost
