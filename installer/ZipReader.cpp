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
    // libzip takes an empty file for an empty archive; a file of no bytes is no archive at all.
    zip_error_init_with_code(&status, bytes.empty() ? ZIP_ER_NOZIP : ZIP_ER_OK);
    zip_source_t* source =
        bytes.empty() ? nullptr : zip_source_buffer_create(bytes.data(), bytes.size(), 0, &status);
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
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return false;
    out.size = stat.size;
    return true;
}

bool ZipReader::extract(std::size_t index, const Sink& sink, std::string* error) const {
    zip_file_t* file = archive_ ? zip_fopen_index(archive_, index, 0) : nullptr;
    if (!file) {
        if (error && archive_) *error = zip_strerror(archive_);
        return false;
    }
    char chunk[64 * 1024];
    bool dataFailed = false, sinkFailed = false;
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n == 0) break;
        dataFailed = n < 0;
        sinkFailed = !dataFailed && !sink(chunk, std::size_t(n));
        if (dataFailed || sinkFailed) break;
    }
    // libzip checks the entry's checksum at its end and reports a mismatch from the last read.
    if (dataFailed && error) *error = zip_file_strerror(file);
    const int closeCode = zip_fclose(file);
    if (closeCode != 0 && !dataFailed && !sinkFailed && error) {
        zip_error_t status;
        zip_error_init_with_code(&status, closeCode);
        *error = zip_error_strerror(&status);
        zip_error_fini(&status);
    }
    return closeCode == 0 && !dataFailed && !sinkFailed;
}

} // namespace ovinstaller
