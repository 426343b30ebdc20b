// Compressed blocks (record 9148): a type byte, sizes and the packed bytes of one archive.
//   type 1: LZSS (u32 expanded size, u32 packed size, packed bytes)
//   type 2: zlib (same fields)
//   other:  stored (u32 size, the bytes)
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

}  // namespace

bool CSODefArchive::ReadBlock(CSODefArchive& source) {
    if (source.ReadChunkHeader(kBlockTag, 1) == 0) {
        return false;
    }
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

    if (type == kTypeLzss) {
        std::vector<std::uint8_t> buffer(packed, packed + packedSize);
        source.Reader().Read(packedSize, nullptr);
        COXCompressor expander;
        const long produced =
            expander.Expand(buffer.data(), buffer.size(), Reset(expandedSize), expandedSize);
        return produced == static_cast<long>(expandedSize);
    }

    // zlib: inflated straight from the source's buffer into memory that grows with the output. Nothing
    // is read from the source after it.
    std::vector<std::uint8_t> expanded;
    const int rc = InflateExactly(packed, packedSize, expandedSize, expanded);
    AdoptBuffer(std::move(expanded));
    return rc == 0;
}
