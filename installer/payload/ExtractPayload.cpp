#include "installer/payload/ExtractPayload.h"

#include "installer/StagingFolder.h"
#include "installer/payload/PayloadFiles.h"

#include <array>

namespace ovinstaller {
namespace {

PayloadEntry entryOf(const char* fileName, const zorvalinth::EmbeddedFile& file) {
    return {fileName, file.data, file.size};
}

} // namespace

std::span<const PayloadEntry> payloadEntries() {
    static const std::array entries{
        entryOf("clap.zip", payload::clap_zip),
        entryOf("presets.zip", payload::presets_zip),
        entryOf("standalone.zip", payload::standalone_zip),
        entryOf("CHANGELOG.md", payload::CHANGELOG_md),
    };
    return entries;
}

std::filesystem::path extractPayload() {
    static StagingFolder folder;
    static bool done = false;
    if (done) return folder.path();
    done = true;
    std::string error;
    folder = makeStagingFolder(error);
    if (!folder.path().empty()) writePayload(folder.path(), payloadEntries());
    return folder.path();
}

} // namespace ovinstaller
