// Compressed blocks (record 9148): a type byte, sizes and the packed bytes of one archive.
//   type 1: LZSS (u32 expanded size, u32 packed size, packed bytes)
//   type 2: zlib (same fields)
//   other:  stored (u32 size, the bytes)
#include <algorithm>
#include <utility>
#include <vector>

#include "geometry/archive.h"
#include "geometry/lzss_expander.h"
#include "geometry/zlib_buffer.h"

namespace {

constexpr unsigned kBlockTag = 9148;
constexpr std::uint8_t kTypeLzss = 1;
constexpr std::uint8_t kTypeZlib = 2;

// Largest expansion a packed stream can give, so that a hostile size is refused before any
// allocation. LZSS: at best 17 bytes per 14-bit token. Deflate: at most 1032:1 plus its headers.
std::uint64_t MaxExpandedSize(std::uint8_t type, std::uint64_t packedSize) {
    if (type == kTypeLzss) {
        return packedSize * 8 * 17 / 14 + 17;
    }
    return packedSize * 1032 + 64;
}

std::uint32_t LittleEndianAt(const std::uint8_t* bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = (value << 8) | bytes[at + i];
    }
    return value;
}

}  // namespace

std::uint64_t CSODefArchive::ExpandedBlockSize(const std::uint8_t* head, std::size_t headBytes,
                                               std::uint64_t recordBytes) {
    // The record's header: tag and version, two bytes each; then the type and its sizes, as ReadBlock
    // reads them.
    headBytes = std::min<std::uint64_t>(std::min(headBytes, kBlockHeadBytes), recordBytes);
    if (headBytes < 5 || LittleEndianAt(head, 0, 2) != kBlockTag || LittleEndianAt(head, 2, 2) != 1) {
        return 0;
    }
    const std::uint8_t type = head[4];
    if (type != kTypeLzss && type != kTypeZlib) {
        if (headBytes < 9) {
            return 0;
        }
        const std::uint32_t size = LittleEndianAt(head, 5, 4);
        return size > recordBytes - 9 + kShortDataSlack ? 0 : size;
    }
    if (headBytes < 13) {
        return 0;
    }
    const std::uint32_t expandedSize = LittleEndianAt(head, 5, 4);
    const std::uint32_t packedSize = LittleEndianAt(head, 9, 4);
    if (packedSize > recordBytes - 13 || expandedSize > MaxExpandedSize(type, packedSize) ||
        expandedSize > kMaxExpandedBlockBytes) {
        return 0;
    }
    return expandedSize;
}

bool CSODefArchive::ReadBlock(CSODefArchive& source, const std::function<bool()>& stop) {
    if (source.ReadChunkHeader(kBlockTag, 1) == 0) {
        return false;
    }
    m_error = {};  // of the content this read replaces
    if (source.GetRemaining() == 0) {
        Reset(0);
        return true;
    }
    std::uint8_t type = 0;
    source.Reader() >> type;

    if (type != kTypeLzss && type != kTypeZlib) {
        const std::uint32_t size = source.ReadULongOr0();
        const std::size_t remaining = source.GetRemaining();
        if (size > remaining + kShortDataSlack) {
            source.SetError(kArchiveDataCorrupt, "stored block of " + std::to_string(size) + " bytes with " +
                                                     std::to_string(remaining) + " bytes left");
            return false;
        }
        source.Reader().Read(size, Reset(size));  // a short tail stays zero
        return true;
    }

    const std::uint32_t expandedSize = source.ReadULongOr0();
    const std::uint32_t packedSize = source.ReadULongOr0();
    std::size_t remaining = 0;
    const std::uint8_t* packed = source.Reader().GetUnread(&remaining);
    if (packedSize > remaining || expandedSize > MaxExpandedSize(type, packedSize)) {
        source.SetError(kArchiveDataCorrupt, "compressed block of type " + std::to_string(type) + ": " +
                                                 std::to_string(packedSize) + " packed bytes for " +
                                                 std::to_string(expandedSize) + " with " +
                                                 std::to_string(remaining) + " bytes left");
        return false;
    }
    if (expandedSize > kMaxExpandedBlockBytes) {
        source.SetError(kArchiveDataCorrupt, "compressed block of type " + std::to_string(type) + " claims " +
                                                 std::to_string(expandedSize) + " bytes, more than the " +
                                                 std::to_string(kMaxExpandedBlockBytes >> 20) +
                                                 " MiB a block may expand to");
        return false;
    }

    // Expanded into this archive's own memory when it has room, so that an archive that reads block
    // after block touches no new memory; written only as the bytes come out.
    std::vector<std::uint8_t> expanded = m_stream->Release();
    bool stopped = false;
    bool expandedExactly = false;
    if (type == kTypeLzss) {
        std::vector<std::uint8_t> buffer(packed, packed + packedSize);
        source.Reader().Read(packedSize, nullptr);
        COXCompressor expander;
        const long produced = expander.Expand(buffer.data(), buffer.size(), expanded, expandedSize, stop);
        stopped = produced == COXCompressor::kStopped;
        expandedExactly = produced == static_cast<long>(expandedSize);
    } else {
        // zlib: inflated straight from the source's buffer. Nothing is read from the source after it.
        const int rc = InflateExactly(packed, packedSize, expandedSize, expanded, stop);
        stopped = rc == kInflateStopped;
        expandedExactly = rc == 0;
    }
    AdoptBuffer(std::move(expanded));
    if (stopped) {
        source.SetError(kArchiveStopped, "the expansion was stopped");
    }
    return expandedExactly;
}
