// Reading and writing zip archives.
//
// ZipReader opens an archive read-only and lists its entries as the central directory declares them
// (name, sizes, CRC, kind). Nothing is trusted: callers decide which names and sizes they accept
// before they extract, and extraction checks the bytes it writes against the declared size and CRC.
// The program only reads archives; the tests and benchmarks write theirs with ZipWriter
// (platform/zip/testing/zip_writer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace ziparchive {

enum class ZipResult {
    kOk,
    kOpenFailed,    // the file cannot be opened or is no zip archive
    kBadIndex,      // no entry of that index
    kTooLarge,      // the declared size is beyond the caller's limit
    kReadFailed,    // libzip could not read or inflate the entry (its CRC check included)
    kSizeMismatch,  // the entry gave more or fewer bytes than declared
    kCrcMismatch,   // the bytes read do not have the declared CRC
    kWriteFailed,   // the destination took fewer bytes than given
    kCancelled,     // the progress callback asked to stop
};

// A short English text for the result; never null.
const char* ZipResultText(ZipResult result);

// One entry as the central directory declares it.
struct SZipEntry {
    std::uint64_t index = 0;           // libzip's entry index
    std::string name;                  // raw name bytes as stored
    std::uint64_t size = 0;            // declared uncompressed size, bytes
    std::uint64_t compressedSize = 0;  // declared stored size, bytes
    std::uint32_t crc = 0;             // declared CRC-32 of the uncompressed bytes
    bool isDirectory = false;          // name ends in "/" or Unix mode says directory
    bool isSymlink = false;            // Unix mode says symbolic link
    bool isEncrypted = false;          // stored with an encryption method
};

class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens the archive read-only and reads its directory. False with ErrorText() when the file
    // cannot be opened, is not a regular file (never waiting on a pipe or device), is no zip archive,
    // or an entry's directory record cannot be read.
    bool Open(const std::string& path);
    void Close();

    const std::vector<SZipEntry>& Entries() const { return m_entries; }
    // The position in Entries() of the first entry of exactly that name; -1 when none.
    int Find(std::string_view name) const;

    // Reads the whole entry into memory; kTooLarge when its declared size exceeds maxBytes.
    ZipResult ReadEntry(std::size_t position, std::size_t maxBytes, std::string& data);

    // Called with the bytes of the entry written so far; false stops the extraction.
    using ProgressFn = std::function<bool(std::uint64_t written)>;
    // Streams the entry into the open file descriptor, checking the byte count and the CRC against
    // the declared values. The caller owns the descriptor and the file.
    ZipResult ExtractTo(std::size_t position, int fd, const ProgressFn& progress);

    const std::string& ErrorText() const { return m_errorText; }
    // The error number of the write that failed the last ExtractTo (kWriteFailed); 0 otherwise.
    int WriteError() const { return m_writeError; }

private:
    template <typename Sink>
    ZipResult Stream(std::size_t position, Sink&& sink);

    ::zip* m_archive = nullptr;
    std::vector<SZipEntry> m_entries;
    std::string m_errorText;
    int m_writeError = 0;
};

}  // namespace ziparchive
