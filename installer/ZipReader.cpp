#include "installer/ZipReader.h"

#include <algorithm>
#include <zip.h>

namespace ovinstaller {
namespace {

constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixSymlink = 0120000;

} // namespace

ZipReader::~ZipReader() {
    if (archive_) zip_discard(archive_);
}

bool ZipReader::open(std::span<const unsigned char> bytes, std::string& error) {
    zip_error_t status;
    zip_error_init(&status);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &status);
    if (source) {
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &status);
        if (!archive_) zip_source_free(source);
    }
    if (!archive_) error = zip_error_strerror(&status);
    zip_error_fini(&status);
    return archive_ != nullptr;
}

std::size_t ZipReader::entryCount() const {
    const zip_int64_t count = archive_ ? zip_get_num_entries(archive_, 0) : 0;
    return count > 0 ? std::size_t(count) : 0;
}

bool ZipReader::entry(std::size_t index, Entry& out) const {
    const char* name = archive_ ? zip_get_name(archive_, index, 0) : nullptr;
    if (!name) return false;
    out.name = name;
    std::replace(out.name.begin(), out.name.end(), '\\', '/');
    out.directory = !out.name.empty() && out.name.back() == '/';
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_, index, 0, &system, &attributes) != 0)
        return false;
    const std::uint32_t mode = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
    out.unixSymlink = (mode & kUnixTypeMask) == kUnixSymlink;
    out.executable = (mode & 0111) != 0;
    return true;
}

bool ZipReader::extract(std::size_t index, const Sink& sink) const {
    zip_file_t* file = archive_ ? zip_fopen_index(archive_, index, 0) : nullptr;
    if (!file) return false;
    char chunk[64 * 1024];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0 || !sink(chunk, std::size_t(n))) {
            ok = false;
            break;
        }
    }
    // libzip checks the entry's checksum at its end and reports a mismatch from the last read.
    return zip_fclose(file) == 0 && ok;
}

} // namespace ovinstaller
