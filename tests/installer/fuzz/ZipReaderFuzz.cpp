// Feeds arbitrary bytes to the installer's ZIP reader as an archive and walks every entry the way
// the unpacker does: names through the junk and safety checks, contents through extraction. Any
// name the checks accept must stay inside the destination when joined to it.
#include "installer/InstallEngine.h"
#include "installer/ZipReader.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ovinstaller::ZipReader reader;
    std::string error;
    if (!reader.open({data, size}, error)) return 0;
    for (std::size_t i = 0; i < reader.entryCount(); ++i) {
        ovinstaller::ZipReader::Entry entry;
        if (!reader.entry(i, entry)) continue;
        (void)ovinstaller::isJunkEntry(entry.name);
        if (!ovinstaller::isSafeEntryName(entry.name)) continue;
        const std::filesystem::path root = "/dest";
        const std::filesystem::path joined = (root / entry.name).lexically_normal();
        const std::string relative = joined.lexically_relative(root).generic_string();
        if (relative.empty() || relative == ".." || relative.starts_with("../"))
            std::abort(); // a name judged safe that leaves the destination
        // Bounded, so a small archive that inflates to gigabytes cannot stall the run.
        std::size_t total = 0;
        (void)reader.extract(i, [&total](const char*, std::size_t n) {
            total += n;
            return total <= (std::size_t(1) << 22);
        });
    }
    return 0;
}
