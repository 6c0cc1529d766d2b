#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zvtest {

// `value` in `bytes` bytes, most significant first, as a MIDI file's chunks hold numbers.
inline std::string bigEndianBytes(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(char(value >> (8 * i) & 0xFF));
    return out;
}

// A variable-length number as a track holds it: seven bits a byte, the last without the top bit.
inline std::string variableBytes(std::uint32_t value) {
    std::string out(1, char(value & 0x7F));
    while (value >>= 7)
        out.insert(out.begin(), char(0x80 | (value & 0x7F)));
    return out;
}

// A Standard MIDI File of the given tracks (their event bytes), 96 ticks a quarter at 120 BPM;
// a "track" starting with "XFIL" goes in as a chunk of its own. `declared`: the header's count
// of tracks, when not the number given.
inline std::string smf(const std::vector<std::string>& tracks, int format = 0, int division = 96,
                       int declared = -1) {
    std::string file =
        "MThd" + bigEndianBytes(6, 4) + bigEndianBytes(std::uint32_t(format), 2) +
        bigEndianBytes(std::uint32_t(declared < 0 ? int(tracks.size()) : declared), 2) +
        bigEndianBytes(std::uint32_t(division), 2);
    for (const std::string& t : tracks)
        file +=
            (t.rfind("XFIL", 0) == 0 ? "" : "MTrk" + bigEndianBytes(std::uint32_t(t.size()), 4)) +
            t;
    return file;
}

} // namespace zvtest
