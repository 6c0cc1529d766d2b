#include "platform/os/BoundedRead.h"

#include <fstream>
#include <system_error>

namespace ovos {

FileBytes readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    FileBytes result;
    char chunk[64 * 1024];
    while (in && result.bytes.size() <= maxBytes) {
        in.read(chunk, sizeof chunk);
        result.bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    result.status = in.bad()                         ? ReadStatus::ReadFailed
                    : result.bytes.size() > maxBytes ? ReadStatus::TooLarge
                                                     : ReadStatus::Read;
    if (result.status != ReadStatus::Read) result.bytes.clear();
    return result;
}

} // namespace ovos
