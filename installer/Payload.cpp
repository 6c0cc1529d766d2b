#include "installer/Payload.h"

#include "installer/UniqueFd.h"
#include "platform/os/FileSync.h"

#include <cerrno>
#include <fcntl.h>

namespace ovinstaller {

void writePayload(const std::filesystem::path& folder, std::span<const PayloadEntry> entries) {
    for (const PayloadEntry& entry : entries) {
        if (!entry.fileName || !entry.data || entry.size == 0) continue;
        const std::filesystem::path file = folder / entry.fileName;
        UniqueFd fd(
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) continue;
        const bool written =
            !ovos::writeAll(fd.get(), {reinterpret_cast<const char*>(entry.data), entry.size});
        if (!fd.close() || !written) ::unlink(file.c_str());
    }
}

} // namespace ovinstaller
