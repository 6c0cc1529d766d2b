#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zvhost {

// Where the bytes of a file go, in order; the system's reason when they cannot.
using ByteWriter = std::function<std::error_code(std::string_view bytes)>;

// Writes interleaved stereo frames as a 32-bit float WAV file through `out`, in order, to what
// need not seek (a staged file, a pipe, a terminal): the header with its final sizes comes
// first. False with `error` set on failure.
bool writeStereoWav(const ByteWriter& out, const std::vector<float>& interleaved, int sampleRate,
                    std::string& error);

} // namespace zvhost
