#include "installer/Payload.h"

#include "installer/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>

namespace ovinstaller {
namespace {

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

void writePayload(const std::filesystem::path& folder, std::span<const PayloadEntry> entries) {
    for (const PayloadEntry& entry : entries) {
        if (!entry.fileName || !entry.data || entry.size == 0) continue;
        const std::filesystem::path file = folder / entry.fileName;
        UniqueFd fd(
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) continue;
        const bool written = writeAll(fd.get(), entry.data, entry.size);
        if (!fd.close() || !written) ::unlink(file.c_str());
    }
}

} // namespace ovinstaller
