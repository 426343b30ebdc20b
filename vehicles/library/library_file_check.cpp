#include "vehicles/library/library_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/paths/ascii_text.h"
#include "platform/sqlite_codec/page_cipher.h"

namespace {

constexpr char kPlainMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes

// The length in bytes of the UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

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

std::uint32_t BigEndianWord(const SLibraryFileFacts& facts, std::size_t at) {
    return (static_cast<std::uint32_t>(facts.head[at]) << 24) |
           (static_cast<std::uint32_t>(facts.head[at + 1]) << 16) |
           (static_cast<std::uint32_t>(facts.head[at + 2]) << 8) | facts.head[at + 3];
}

std::uint32_t HeaderPageSize(const SLibraryFileFacts& facts) {
    // 1 stands for 65536.
    return (static_cast<std::uint32_t>(facts.head[16]) << 8) |
           (static_cast<std::uint32_t>(facts.head[17]) << 16);
}

// How many of the fields that every unencrypted database's header holds in a fixed range are out of
// it, in bytes 16..99: the page size, the file format versions, the payload fractions, the schema
// format, the text encoding, the incremental-vacuum flag, the 20 reserved bytes 72..91 and the
// writing library's version number. Page 1 encrypted in either scheme has ciphertext at 24..99,
// where these fields never occur by chance: five of them fail at once. One damaged byte puts one
// field out of range, whichever byte it is.
int PlainHeaderFieldsOutOfRange(const SLibraryFileFacts& facts) {
    const auto inRange = [&](std::size_t at, std::uint32_t low, std::uint32_t high) {
        const std::uint32_t value = BigEndianWord(facts, at);
        return value >= low && value <= high;
    };
    const bool fields[] = {
        sqlite_codec::IsValidPageSize(HeaderPageSize(facts)),
        facts.head[18] >= 1 && facts.head[18] <= 2 && facts.head[19] >= 1 && facts.head[19] <= 2,
        facts.head[21] == 64 && facts.head[22] == 32 && facts.head[23] == 32,
        inRange(44, 1, 4),
        inRange(56, 1, 3),
        inRange(64, 0, 1),
        std::all_of(facts.head.begin() + 72, facts.head.begin() + 92, [](std::uint8_t b) { return b == 0; }),
        inRange(96, 3'000'000, 3'999'999),
    };
    return static_cast<int>(std::count(std::begin(fields), std::end(fields), false));
}

// True when bytes 16..99 are those of an unencrypted database's header, one damaged field allowed.
bool HasPlainHeaderFields(const SLibraryFileFacts& facts) {
    return facts.headBytes >= facts.head.size() && PlainHeaderFieldsOutOfRange(facts) <= 1;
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
    if (HasPlainHeaderFields(facts)) {
        return ELibraryHeaderLook::kDamagedPlain;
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
    const std::uint32_t pageSize = HeaderPageSize(facts);
    const bool fractions = facts.head[21] == 64 && facts.head[22] == 32 && facts.head[23] == 32;
    return fractions && sqlite_codec::IsValidPageSize(pageSize) ? pageSize : 0;
}

std::uint64_t PlainHeaderPageCount(const SLibraryFileFacts& facts) {
    if (LookOfLibraryHeader(facts) != ELibraryHeaderLook::kPlainDatabase || facts.headBytes < 96) {
        return 0;
    }
    // Bytes 28..31 hold the count; it is current when "version valid for" (92..95) equals the change
    // counter (24..27).
    return BigEndianWord(facts, 92) == BigEndianWord(facts, 24) ? BigEndianWord(facts, 28) : 0;
}

ELibraryOpenError CheckWholePages(const std::string& path, std::uint64_t size, std::uint32_t pageSize,
                                  std::uint64_t pageCount, std::string& reason) {
    if (pageSize == 0) {
        return ELibraryOpenError::kNone;
    }
    const std::string file = "The library file " + path;
    const std::string pages = std::to_string(pageSize) + "-byte pages";
    if (pageCount > size / pageSize) {
        reason = size % pageSize != 0 ? file + " is cut short: its " + std::to_string(size) +
                                            " bytes are not a whole number of " + pages + "."
                                      : file + " is cut short: it holds " + std::to_string(size / pageSize) +
                                            " pages, its header counts " + std::to_string(pageCount) + ".";
        return ELibraryOpenError::kCutShort;
    }
    if (size % pageSize == 0) {
        return ELibraryOpenError::kNone;
    }
    // A part of a page after the last whole one is nothing SQLite writes.
    if (pageCount == 0) {
        reason = file + " is damaged: its " + std::to_string(size) + " bytes are not a whole number of " +
                 pages + " (it is cut short, or bytes were added to it).";
    } else {
        const std::uint64_t extra = size - pageCount * pageSize;
        reason = file + " is damaged: " + std::to_string(extra) +
                 (extra == 1 ? " byte follows" : " bytes follow") + " the last of its " +
                 std::to_string(pageCount) + " " + pages + " (bytes were added to it).";
    }
    return ELibraryOpenError::kDamaged;
}

bool DecryptPageOneFacts(const std::string& path, std::string_view key, const SLibraryFileFacts& facts,
                         SLibraryFileFacts& plain) {
    const std::optional<sqlite_codec::CipherKey> cipherKey = sqlite_codec::DeriveCipherKey(key);
    if (key.empty() || !cipherKey || facts.headBytes < 32) {
        return false;
    }
    sqlite_codec::PageCipher cipher(std::make_shared<sqlite_codec::PageSecretCache>(*cipherKey));
    std::uint8_t first32[32];
    std::memcpy(first32, facts.head.data(), sizeof first32);
    const std::uint32_t pageSize = LookOfLibraryHeader(facts) == ELibraryHeaderLook::kEncryptedCurrent
                                       ? ClearHeaderPageSize(facts)
                                       : cipher.DetectPageSize(first32);
    if (pageSize == 0) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    std::vector<std::uint8_t> page(pageSize);
    ssize_t got = 0;
    do {
        got = ::pread(fd, page.data(), page.size(), 0);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    // A page 1 cut short decrypts block by block as far as it goes.
    const std::size_t blocks = got > 0 ? static_cast<std::size_t>(got) / 16 * 16 : 0;
    if (blocks < 32 || !cipher.DecryptPage(1, page.data(), blocks)) {
        return false;
    }
    plain = facts;
    plain.headBytes = std::min(plain.head.size(), blocks);
    std::memcpy(plain.head.data(), page.data(), plain.headBytes);
    return true;
}

bool KeyFitsPageOne(const SLibraryFileFacts& facts, std::string_view key) {
    const std::optional<sqlite_codec::CipherKey> cipherKey = sqlite_codec::DeriveCipherKey(key);
    if (key.empty() || !cipherKey || facts.headBytes < 8) {
        return false;
    }
    const std::optional<sqlite_codec::PageSecrets> secrets = sqlite_codec::ComputePageSecrets(*cipherKey, 1);
    if (!secrets) {
        return false;
    }
    sqlite_codec::PageCipher cipher(std::make_shared<sqlite_codec::PageSecretCache>(*cipherKey));
    std::uint8_t block[16];
    std::memcpy(block, kPlainMagic, sizeof block);
    return cipher.EncryptRun(*secrets, block, sizeof block) && std::memcmp(block, facts.head.data(), 8) == 0;
}

std::string ShownBytes(std::string_view text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += text[at++];
        } else if (const std::size_t length = byte >= 0x80 ? Utf8SequenceAt(text, at) : 0; length > 0) {
            shown.append(text.substr(at, length));
            at += length;
        } else {
            shown += "\\x";
            paths::AppendHexByte(shown, byte, paths::EHexLetters::kLower);
            ++at;
        }
    }
    return shown;
}
