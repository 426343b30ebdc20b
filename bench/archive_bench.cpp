// Expansion throughput of compressed blocks (LZSS and zlib) of 100 KB and 1 MB, next to zlib's own
// uncompress() on the same data, so the ratio of the zlib path to raw zlib can be read off one run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "geometry/archive.h"
#include "geometry/testing/lzss_packer.h"

namespace {

// Bytes shaped like definition records: names, small integers and single-precision coordinates.
std::vector<std::uint8_t> RecordLikeBytes(std::size_t size) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size + 64);
    while (bytes.size() < size) {
        const char* name = "MAIN GEAR LEFT";
        bytes.insert(bytes.end(), name, name + 14);
        for (int i = 0; i < 4; ++i) {
            const float value = coordinate(random);
            const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
            bytes.insert(bytes.end(), raw, raw + 2);  // two bytes of each: partly compressible
            bytes.push_back(static_cast<std::uint8_t>(random() % 4));
        }
    }
    bytes.resize(size);
    return bytes;
}

void ExpandBlock(benchmark::State& state, std::uint8_t type) {
    const std::vector<std::uint8_t> data = RecordLikeBytes(static_cast<std::size_t>(state.range(0)));
    CSODefArchive block;
    testing_support::WriteBlock(block, type, data);
    const std::vector<std::uint8_t> blockBytes = block.GetBuffer();
    for (auto _ : state) {
        CSODefArchive source(blockBytes.data(), blockBytes.size());
        CSODefArchive target;
        if (!target.ReadBlock(source)) {
            state.SkipWithError("block did not expand");
            break;
        }
        benchmark::DoNotOptimize(target.GetBuffer().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_ReadBlockLzss(benchmark::State& state) {
    ExpandBlock(state, 1);
}
void BM_ReadBlockZlib(benchmark::State& state) {
    ExpandBlock(state, 2);
}

// The same bytes through zlib's uncompress() alone, with the block's source copy included so the
// comparison with BM_ReadBlockZlib is like for like (the block path wraps its blob in an archive).
void BM_RawZlibUncompress(benchmark::State& state) {
    const std::vector<std::uint8_t> data = RecordLikeBytes(static_cast<std::size_t>(state.range(0)));
    uLongf packedLength = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> packed(packedLength);
    compress2(packed.data(), &packedLength, data.data(), static_cast<uLong>(data.size()), 6);
    packed.resize(packedLength);
    for (auto _ : state) {
        std::vector<std::uint8_t> source(packed);
        std::vector<std::uint8_t> out(data.size());
        uLongf outLength = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &outLength, source.data(), static_cast<uLong>(source.size())) != Z_OK) {
            state.SkipWithError("uncompress failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_ReadBlockLzss)->Arg(100 << 10)->Arg(1 << 20);
BENCHMARK(BM_ReadBlockZlib)->Arg(100 << 10)->Arg(1 << 20);
BENCHMARK(BM_RawZlibUncompress)->Arg(100 << 10)->Arg(1 << 20);
