#pragma once

#include <string>
#include <vector>

namespace zvhost {

// Writes interleaved stereo frames as a 32-bit float WAV file, whole or not at all, into a folder
// that exists; false with `error` set on failure.
bool writeStereoWav(const std::string& path, const std::vector<float>& interleaved, int sampleRate,
                    std::string& error);

} // namespace zvhost
