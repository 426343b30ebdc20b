#include "platform/zip/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace ziparchive {

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;

std::string LibzipErrorText(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text != nullptr ? text : "unknown libzip error";
}

// The Unix file type the entry's external attributes carry; 0 when the entry was not made on Unix.
unsigned UnixFileType(::zip* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 ||
        system != ZIP_OPSYS_UNIX) {
        return 0;
    }
    return (attributes >> 16) & S_IFMT;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

const char* ZipResultText(ZipResult result) {
    switch (result) {
        case ZipResult::kOk:
            return "ok";
        case ZipResult::kOpenFailed:
            return "the archive cannot be opened";
        case ZipResult::kBadIndex:
            return "no such entry";
        case ZipResult::kTooLarge:
            return "the entry is larger than allowed";
        case ZipResult::kReadFailed:
            return "the entry cannot be read";
        case ZipResult::kSizeMismatch:
            return "the entry's size differs from its declared size";
        case ZipResult::kCrcMismatch:
            return "the entry's CRC differs from its declared CRC";
        case ZipResult::kWriteFailed:
            return "the entry could not be written";
        case ZipResult::kCancelled:
            return "cancelled";
    }
    return "unknown result";
}

ZipReader::~ZipReader() {
    Close();
}

bool ZipReader::Open(const std::string& path) {
    Close();
    m_errorText.clear();
    int code = 0;
    // No ZIP_CHECKCONS: it refuses an archive with two entries of one name without saying which, and
    // callers want to name the entry. The central directory is what is read; every read checks its
    // declared size and CRC.
    // Only a regular file is read: a pipe or device named as a package never holds the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_errorText = "Could not open " + path + ": " +
                      (fd < 0 ? std::strerror(errno) : std::string("it is not a regular file"));
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    // zip_fdopen takes the descriptor over when it succeeds.
    m_archive = zip_fdopen(fd, 0, &code);
    if (m_archive == nullptr) {
        ::close(fd);
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_errorText = "Could not open " + path + ": " + LibzipErrorText(&error);
        zip_error_fini(&error);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_archive, index, ZIP_FL_ENC_RAW, &stat) != 0 ||
            (stat.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC)) !=
                (ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC)) {
            m_errorText = "Could not read the directory record of entry " + std::to_string(i) + " of " + path;
            Close();
            return false;
        }
        SZipEntry entry;
        entry.index = index;
        entry.name = stat.name;
        entry.size = stat.size;
        entry.compressedSize = stat.comp_size;
        entry.crc = stat.crc;
        const unsigned type = UnixFileType(m_archive, index);
        entry.isDirectory = (!entry.name.empty() && entry.name.back() == '/') || type == S_IFDIR;
        entry.isSymlink = type == S_IFLNK;
        entry.isEncrypted =
            (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
        m_entries.push_back(std::move(entry));
    }
    return true;
}

void ZipReader::Close() {
    if (m_archive != nullptr) {
        zip_discard(m_archive);
        m_archive = nullptr;
    }
    m_entries.clear();
}

int ZipReader::Find(std::string_view name) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Reads the entry in chunks into sink(data, size) -> bool, counting bytes and computing the CRC
// itself, so that a directory that lies about either is caught whatever libzip checks.
template <typename Sink>
ZipResult ZipReader::Stream(std::size_t position, Sink&& sink) {
    if (m_archive == nullptr || position >= m_entries.size()) {
        return ZipResult::kBadIndex;
    }
    const SZipEntry& entry = m_entries[position];
    zip_file_t* file = zip_fopen_index(m_archive, entry.index, 0);
    if (file == nullptr) {
        m_errorText = entry.name + ": " + LibzipErrorText(zip_get_error(m_archive));
        return ZipResult::kReadFailed;
    }
    std::vector<char> buffer(kChunkBytes);
    std::uint64_t total = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    ZipResult result = ZipResult::kOk;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) {
            const zip_error_t* error = zip_file_get_error(file);
            m_errorText = entry.name + ": " + LibzipErrorText(const_cast<zip_error_t*>(error));
            result =
                zip_error_code_zip(error) == ZIP_ER_CRC ? ZipResult::kCrcMismatch : ZipResult::kReadFailed;
            break;
        }
        if (got == 0) {
            break;
        }
        const auto size = static_cast<std::size_t>(got);
        total += size;
        if (total > entry.size) {
            result = ZipResult::kSizeMismatch;
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(size));
        result = sink(buffer.data(), size, total);
        if (result != ZipResult::kOk) {
            break;
        }
    }
    zip_fclose(file);
    if (result == ZipResult::kOk && total != entry.size) {
        result = ZipResult::kSizeMismatch;
    }
    if (result == ZipResult::kOk && static_cast<std::uint32_t>(crc) != entry.crc) {
        result = ZipResult::kCrcMismatch;
    }
    if (result != ZipResult::kOk && m_errorText.empty()) {
        m_errorText = entry.name + ": " + ZipResultText(result);
    }
    return result;
}

ZipResult ZipReader::ReadEntry(std::size_t position, std::size_t maxBytes, std::string& data) {
    data.clear();
    m_errorText.clear();
    if (m_archive == nullptr || position >= m_entries.size()) {
        return ZipResult::kBadIndex;
    }
    if (m_entries[position].size > maxBytes) {
        m_errorText = m_entries[position].name + ": " + ZipResultText(ZipResult::kTooLarge);
        return ZipResult::kTooLarge;
    }
    data.reserve(static_cast<std::size_t>(m_entries[position].size));
    const ZipResult result = Stream(position, [&](const char* bytes, std::size_t size, std::uint64_t) {
        data.append(bytes, size);
        return ZipResult::kOk;
    });
    if (result != ZipResult::kOk) {
        data.clear();
    }
    return result;
}

ZipResult ZipReader::ExtractTo(std::size_t position, int fd, const ProgressFn& progress) {
    m_errorText.clear();
    m_writeError = 0;
    return Stream(position, [&](const char* bytes, std::size_t size, std::uint64_t total) {
        if (!WriteAll(fd, bytes, size)) {
            m_writeError = errno;
            m_errorText = m_entries[position].name + ": " + std::strerror(errno);
            return ZipResult::kWriteFailed;
        }
        if (progress && !progress(total)) {
            return ZipResult::kCancelled;
        }
        return ZipResult::kOk;
    });
}

}  // namespace ziparchive
