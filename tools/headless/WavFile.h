#pragma once

#include <string>
#include <vector>

namespace zvhost {

// Writes interleaved stereo frames as a 32-bit float WAV file to `path`, into a folder that
// exists: a file (or a link's file) is replaced whole or not at all, a device, FIFO or socket
// takes the bytes as they come. False with `error` set on failure.
bool writeStereoWav(const std::string& path, const std::vector<float>& interleaved, int sampleRate,
                    std::string& error);

// The same file written in order to the descriptor `fd`, which need not seek (a pipe, a
// terminal): the header with its final sizes comes first.
bool writeStereoWav(int fd, const std::vector<float>& interleaved, int sampleRate,
                    std::string& error);

} // namespace zvhost
