#include "tools/headless/WavFile.h"

#include <sndfile.h>

namespace zvhost {

bool writeStereoWav(const std::string& path, const std::vector<float>& interleaved, int sampleRate,
                    std::string& error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    // The extensible form: its format chunk carries the size field and the float sub-format
    // that strict readers expect of a float WAV.
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = sf_strerror(nullptr);
        return false;
    }
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / 2);
    const bool ok = sf_writef_float(file, interleaved.data(), frames) == frames;
    if (!ok) error = sf_strerror(file);
    if (sf_close(file) != 0 && ok) {
        error = "cannot finish " + path;
        return false;
    }
    return ok;
}

} // namespace zvhost
