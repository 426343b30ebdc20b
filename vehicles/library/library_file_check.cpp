#include "vehicles/library/library_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sqlite_codec/page_cipher.h"

namespace {

constexpr char kPlainMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes

std::string SystemReason(int error) {
    return std::strerror(error);
}

// What is in a file's place when it is not a regular file.
std::string KindOfNonFile(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe (FIFO)";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a regular file";
}

}  // namespace

ELibraryOpenError CheckLibraryFile(const std::string& path, SLibraryFileFacts& facts, std::string& reason) {
    facts = {};
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            reason = "The library file " + path + " was not found.";
            return ELibraryOpenError::kNotFound;
        }
        reason = "The library file " + path + " cannot be read: " + SystemReason(error) + ".";
        return ELibraryOpenError::kUnreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        // Checked before any open: opening a named pipe for reading would wait for a writer.
        reason = "The library " + path + " is " + KindOfNonFile(info.st_mode) + ", not a file.";
        return ELibraryOpenError::kNotAFile;
    }
    // O_NONBLOCK: should a pipe have taken the file's place since the check, the open does not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reason = "The library file " + path + " cannot be read: " + SystemReason(errno) + ".";
        return ELibraryOpenError::kUnreadable;
    }
    struct stat opened {};
    ssize_t got = -1;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        facts.size = static_cast<std::uint64_t>(opened.st_size);
        do {
            got = ::read(fd, facts.head.data(), facts.head.size());
        } while (got < 0 && errno == EINTR);
    }
    const int readError = errno;
    ::close(fd);
    if (!S_ISREG(opened.st_mode)) {
        reason = "The library " + path + " is " + KindOfNonFile(opened.st_mode) + ", not a file.";
        return ELibraryOpenError::kNotAFile;
    }
    if (got < 0) {
        reason = "The library file " + path + " cannot be read: " + SystemReason(readError) + ".";
        return ELibraryOpenError::kUnreadable;
    }
    facts.headBytes = static_cast<std::size_t>(got);
    if (facts.size == 0) {
        reason = "The library file " + path + " is empty (0 bytes).";
        return ELibraryOpenError::kEmpty;
    }
    return ELibraryOpenError::kNone;
}

ELibraryHeaderLook LookOfLibraryHeader(const SLibraryFileFacts& facts) {
    if (facts.headBytes >= sizeof kPlainMagic &&
        std::memcmp(facts.head.data(), kPlainMagic, sizeof kPlainMagic) == 0) {
        return ELibraryHeaderLook::kPlainDatabase;
    }
    if (facts.headBytes >= 32 && ClearHeaderPageSize(facts) != 0) {
        return ELibraryHeaderLook::kEncryptedCurrent;
    }
    return ELibraryHeaderLook::kUnknown;
}

std::uint32_t ClearHeaderPageSize(const SLibraryFileFacts& facts) {
    if (facts.headBytes < 24) {
        return 0;
    }
    // The header's page size (1 stands for 65536) and its fixed payload fractions 64, 32, 32; the
    // current encryption scheme keeps these bytes in clear, as an unencrypted file does.
    const std::uint32_t pageSize = (static_cast<std::uint32_t>(facts.head[16]) << 8) |
                                   (static_cast<std::uint32_t>(facts.head[17]) << 16);
    const bool fractions = facts.head[21] == 64 && facts.head[22] == 32 && facts.head[23] == 32;
    return fractions && sqlite_codec::IsValidPageSize(pageSize) ? pageSize : 0;
}

std::uint64_t PlainHeaderPageCount(const SLibraryFileFacts& facts) {
    if (LookOfLibraryHeader(facts) != ELibraryHeaderLook::kPlainDatabase || facts.headBytes < 96) {
        return 0;
    }
    const auto word = [&](std::size_t at) {
        return (static_cast<std::uint32_t>(facts.head[at]) << 24) |
               (static_cast<std::uint32_t>(facts.head[at + 1]) << 16) |
               (static_cast<std::uint32_t>(facts.head[at + 2]) << 8) | facts.head[at + 3];
    };
    // Bytes 28..31 hold the count; it is current when "version valid for" (92..95) equals the change
    // counter (24..27).
    return word(92) == word(24) ? word(28) : 0;
}

ELibraryOpenError CheckWholePages(const std::string& path, std::uint64_t size, std::uint32_t pageSize,
                                  std::uint64_t pageCount, std::string& reason) {
    if (pageSize == 0) {
        return ELibraryOpenError::kNone;
    }
    if (size % pageSize != 0) {
        reason = "The library file " + path + " is cut short: its " + std::to_string(size) +
                 " bytes are not a whole number of " + std::to_string(pageSize) + "-byte pages.";
        return ELibraryOpenError::kCutShort;
    }
    if (pageCount > size / pageSize) {
        reason = "The library file " + path + " is cut short: it holds " + std::to_string(size / pageSize) +
                 " pages, its header counts " + std::to_string(pageCount) + ".";
        return ELibraryOpenError::kCutShort;
    }
    return ELibraryOpenError::kNone;
}
