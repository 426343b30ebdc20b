#include "geometry/testing/lzss_packer.h"

#include <algorithm>
#include <stdexcept>

#include "geometry/archive.h"
#include "geometry/zlib_buffer.h"

namespace testing_support {
namespace {

class CBitWriter {
public:
    void Put(unsigned value, unsigned bitCount) {
        for (unsigned i = bitCount; i-- > 0;) {
            if (m_used == 0) {
                m_bytes.push_back(0);
            }
            if ((value >> i) & 1) {
                m_bytes.back() |= static_cast<std::uint8_t>(0x80 >> m_used);
            }
            m_used = (m_used + 1) % 8;
        }
    }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
    unsigned m_used = 0;  // bits used in the last byte
};

constexpr std::size_t kWindow = 512;
constexpr std::size_t kMinMatch = 2;
constexpr std::size_t kMaxMatch = 17;
constexpr std::size_t kMaxDistance = kWindow - 1;

}  // namespace

std::vector<std::uint8_t> PackLzss(const std::vector<std::uint8_t>& data) {
    CBitWriter out;
    // Output byte i sits in window slot (i + 1) % 512, so distance d reads slot (i + 1 - d) % 512;
    // an overlapping copy repeats what it has just written, as the expander does.
    std::vector<std::int64_t> head(1 << 16, -1), previous(data.size(), -1);
    auto hashAt = [&](std::size_t i) { return (std::size_t{data[i]} << 8) | data[i + 1]; };
    auto insert = [&](std::size_t i) {
        if (i + 1 < data.size()) {
            previous[i] = head[hashAt(i)];
            head[hashAt(i)] = static_cast<std::int64_t>(i);
        }
    };

    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t bestLength = 0, bestDistance = 0;
        if (i + 1 < data.size()) {
            const std::size_t limit = std::min(kMaxMatch, data.size() - i);
            for (std::int64_t c = head[hashAt(i)]; c >= 0; c = previous[static_cast<std::size_t>(c)]) {
                const std::size_t distance = i - static_cast<std::size_t>(c);
                if (distance > kMaxDistance) {
                    break;
                }
                if ((i + 1 - distance) % kWindow == 0) {
                    continue;  // position 0 could read as the end marker near the end of the data
                }
                std::size_t length = 0;
                while (length < limit && data[static_cast<std::size_t>(c) + length] == data[i + length]) {
                    ++length;
                }
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                    if (length == limit) {
                        break;
                    }
                }
            }
        }
        if (bestLength >= kMinMatch) {
            out.Put(0, 1);
            out.Put(static_cast<unsigned>((i + 1 - bestDistance) % kWindow), 9);
            out.Put(static_cast<unsigned>(bestLength - kMinMatch), 4);
            for (std::size_t k = 0; k < bestLength; ++k) {
                insert(i + k);
            }
            i += bestLength;
        } else {
            out.Put(1, 1);
            out.Put(data[i], 8);
            insert(i);
            ++i;
        }
    }
    out.Put(0, 1 + 9);  // end marker: flag 0, position 0; the rest of its byte stays zero
    return out.Take();
}

void WriteBlock(CSODefArchive& ar, std::uint8_t type, const std::vector<std::uint8_t>& data) {
    ar.WriteChunkHeader(9148, 1);
    ar << type;
    if (type == 1 || type == 2) {
        std::vector<std::uint8_t> packed;
        if (type == 1) {
            packed = PackLzss(data);
        } else {
            std::size_t length = data.size() + data.size() / 100 + 64;
            packed.resize(length);
            if (CompressBuffer(packed.data(), &length, data.data(), data.size()) != 0) {
                throw std::runtime_error("zlib compression failed");
            }
            packed.resize(length);
        }
        ar << static_cast<std::uint32_t>(data.size()) << static_cast<std::uint32_t>(packed.size());
        ar.AppendRaw(packed.data(), packed.size());
    } else {
        ar << static_cast<std::uint32_t>(data.size());
        ar.AppendRaw(data.data(), data.size());
    }
}

}  // namespace testing_support
