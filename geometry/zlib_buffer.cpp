#include "geometry/zlib_buffer.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t kMaxChunk = std::numeric_limits<uInt>::max();

// Runs passes of inflate or deflate with Z_FINISH into the same destination until the stream ends.
// A pass that fills the destination is counted and the next pass overwrites it from the start. No
// pass goes past `limit` + 1 bytes in all: a stream that gives more ends with Z_MEM_ERROR there.
template <class Step, class End>
int RunPasses(z_stream& zs, std::uint8_t* destination, std::size_t* length, std::size_t limit, bool inflating,
              Step step, End end) {
    std::uint8_t spare = 0;  // zlib rejects a null output pointer even for zero capacity
    std::uint8_t* out = destination != nullptr ? destination : &spare;
    const auto capacity = static_cast<uInt>(*length);
    int passes = 0;
    for (;;) {
        // One byte past the limit tells that the stream passes it.
        const std::size_t left = limit - std::min<std::size_t>(limit, zs.total_out);
        zs.next_out = out;
        zs.avail_out = left < capacity ? static_cast<uInt>(left + 1) : capacity;
        const uLong inBefore = zs.total_in, outBefore = zs.total_out;
        const int rc = step(&zs, Z_FINISH);
        if (zs.total_out > limit) {
            end(&zs);
            return Z_MEM_ERROR;
        }
        if (rc == Z_STREAM_END) {
            break;
        }
        if (inflating && rc == Z_NEED_DICT) {
            end(&zs);
            return Z_DATA_ERROR;
        }
        if (rc == Z_BUF_ERROR && inflating && zs.avail_in == 0) {
            end(&zs);
            return Z_DATA_ERROR;  // the stream is cut short
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            end(&zs);
            return rc;
        }
        ++passes;
        if (zs.avail_out != 0) {
            break;
        }
        // No progress at all (a zero-capacity destination) would loop for ever.
        if (zs.total_in == inBefore && zs.total_out == outBefore) {
            break;
        }
    }
    *length = zs.total_out;
    const int rcEnd = end(&zs);
    if (rcEnd != Z_OK) {
        return rcEnd;
    }
    return passes > 0 ? Z_BUF_ERROR : Z_OK;
}

}  // namespace

int UncompressBuffer(std::uint8_t* destination, std::size_t* length, const std::uint8_t* source,
                     std::size_t sourceLength, std::size_t maxLength) {
    if (*length > kMaxChunk || sourceLength > kMaxChunk) {
        return Z_BUF_ERROR;
    }
    z_stream zs{};
    zs.next_in = const_cast<Bytef*>(source);
    zs.avail_in = static_cast<uInt>(sourceLength);
    const int rc = inflateInit(&zs);
    if (rc != Z_OK) {
        return rc;
    }
    return RunPasses(zs, destination, length, maxLength, true, inflate, inflateEnd);
}

int InflateExactly(const std::uint8_t* source, std::size_t sourceLength, std::size_t expectedSize,
                   std::vector<std::uint8_t>& output, const std::function<bool()>& stop) {
    // Each step writes at most this much before the stop is asked again.
    constexpr std::size_t kStep = std::size_t{1} << 20;
    output.clear();
    if (sourceLength > kMaxChunk) {
        return Z_BUF_ERROR;
    }
    output.reserve(expectedSize);
    z_stream zs{};
    zs.next_in = const_cast<Bytef*>(source);
    zs.avail_in = static_cast<uInt>(sourceLength);
    if (const int rc = inflateInit(&zs); rc != Z_OK) {
        return rc;
    }
    int rc = Z_OK;
    std::size_t produced = 0;
    while (rc == Z_OK) {
        if (produced == output.size()) {
            if (output.size() == expectedSize) {
                // Full: one byte more would be past the size claimed.
                std::uint8_t extra = 0;
                zs.next_out = &extra;
                zs.avail_out = 1;
                rc = inflate(&zs, Z_NO_FLUSH);
                rc = zs.avail_out == 0 ? Z_BUF_ERROR : rc == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
                break;
            }
            if (stop && stop()) {
                rc = kInflateStopped;
                break;
            }
            output.resize(std::min(expectedSize, output.size() + kStep));  // within the reserved room
        }
        const std::size_t room = std::min(output.size() - produced, kMaxChunk);
        zs.next_out = output.data() + produced;
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (rc == Z_STREAM_END) {
            rc = produced == expectedSize ? Z_OK : Z_DATA_ERROR;
            break;
        }
        // No progress with input left means only that the output was full; with none left, or a
        // dictionary asked for, the stream is cut short or not one to read.
        if (rc == Z_BUF_ERROR) {
            rc = zs.avail_in == 0 ? Z_DATA_ERROR : Z_OK;
        } else if (rc == Z_NEED_DICT) {
            rc = Z_DATA_ERROR;
        }
    }
    output.resize(produced);
    inflateEnd(&zs);
    return rc;
}

int CompressBuffer(std::uint8_t* destination, std::size_t* length, const std::uint8_t* source,
                   std::size_t sourceLength) {
    if (*length > kMaxChunk || sourceLength > kMaxChunk) {
        return Z_BUF_ERROR;
    }
    z_stream zs{};
    zs.next_in = const_cast<Bytef*>(source);
    zs.avail_in = static_cast<uInt>(sourceLength);
    const int rc = deflateInit2(&zs, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) {
        return rc;
    }
    return RunPasses(zs, destination, length, std::numeric_limits<std::size_t>::max(), false, deflate,
                     deflateEnd);
}
