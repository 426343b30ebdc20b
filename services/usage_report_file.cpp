#include "services/usage_report_file.h"

#include <json/writer.h>
#include <zlib.h>

#include <algorithm>
#include <string_view>

#include "geometry/zlib_buffer.h"
#include "platform/registry/settings_file.h"
#include "services/json_member.h"
#include "services/product_version.h"
#include "services/utf16_text.h"

namespace {

constexpr std::size_t kLengthBytes = 4;

}  // namespace

std::string GetUsageReportFilePath(const std::string& folder) {
    if (folder.empty()) {
        return {};
    }
    std::string path = folder;
    if (path.back() != '/') {
        path += '/';
    }
    return path + "UsageReport_" + std::to_string(kUsageReportNumber) + "_" +
           std::to_string(kZephraProductCode) + ".rpt";
}

void SCompressionBuffer::SetSize(std::size_t newSize) {
    if (newSize > capacity) {
        data.reset();  // the old bytes go first: both never need to be held at once
        data = std::make_unique<std::uint8_t[]>(newSize);
        capacity = newSize;
    }
    size = newSize;
}

int CompressToBuffer(SCompressionBuffer& out, std::span<const std::uint8_t> in) {
    if (out.size == 0) {
        out.SetSize(kCompressionFirstRoom);
    }
    std::size_t length = out.size;
    int rc = CompressBuffer(out.data.get(), &length, in.data(), in.size());
    if (rc == Z_BUF_ERROR) {
        out.SetSize(length);
        rc = CompressBuffer(out.data.get(), &length, in.data(), in.size());
    }
    if (rc == Z_OK) {
        out.size = length;
    }
    return rc;
}

int UncompressToBuffer(SCompressionBuffer& out, std::span<const std::uint8_t> in) {
    if (in.size() > kUsageFileMaxBytes) {
        return Z_DATA_ERROR;
    }
    if (out.size == 0) {
        out.SetSize(kCompressionFirstRoom);
    }
    std::size_t length = out.size;
    int rc = UncompressBuffer(out.data.get(), &length, in.data(), in.size(), kUsageExpandedMaxBytes);
    if (rc == Z_BUF_ERROR) {
        out.SetSize(length);
        rc = UncompressBuffer(out.data.get(), &length, in.data(), in.size(), kUsageExpandedMaxBytes);
    }
    if (rc == Z_OK) {
        out.size = length;
    }
    return rc;
}

std::string WriteJsonText(const Json::Value& value, bool styled) {
    if (styled) {
        Json::StyledWriter writer;
        return writer.write(value);
    }
    Json::FastWriter writer;
    return writer.write(value);
}

int PackJson(const Json::Value& value, std::vector<std::uint8_t>& compressed) {
    return PackJsonText(WriteJsonText(value, false), compressed);
}

int PackJsonText(const std::string& text, std::vector<std::uint8_t>& compressed) {
    compressed.clear();
    std::vector<std::uint8_t> wide;
    AppendUtf16Le(text, wide);
    wide.push_back(0);  // the terminating zero character
    wide.push_back(0);
    SCompressionBuffer out;
    const int rc = CompressToBuffer(out, wide);
    if (rc != Z_OK) {
        return rc;
    }
    compressed.assign(out.data.get(), out.data.get() + out.size);
    return 0;
}

int UnpackJson(std::span<const std::uint8_t> compressed, Json::Value& value) {
    SCompressionBuffer out;
    if (UncompressToBuffer(out, compressed) != Z_OK) {
        return 1;
    }
    const std::string text = Utf16LeToUtf8(out.data.get(), out.size / 2);
    ParseJsonText(text, value);  // an unparsable text leaves a null value, which no reader takes
    return 0;
}

std::vector<std::uint8_t> FramePackedBytes(std::span<const std::uint8_t> compressed) {
    const auto n = static_cast<std::uint32_t>(compressed.size());
    std::vector<std::uint8_t> bytes(kLengthBytes + compressed.size());
    for (std::size_t i = 0; i < kLengthBytes; ++i) {
        bytes[i] = static_cast<std::uint8_t>((n >> (8 * i)) & 0xFF);
    }
    std::copy(compressed.begin(), compressed.end(), bytes.begin() + kLengthBytes);
    return bytes;
}

int UnpackFramedJson(std::span<const std::uint8_t> packed, Json::Value& value) {
    if (packed.size() < kLengthBytes) {
        return 1;
    }
    const std::size_t n = packed[0] | (static_cast<std::size_t>(packed[1]) << 8) |
                          (static_cast<std::size_t>(packed[2]) << 16) |
                          (static_cast<std::size_t>(packed[3]) << 24);
    if (n > kUsageFileMaxBytes || packed.size() != n + kLengthBytes) {
        return 1;
    }
    return UnpackJson(packed.subspan(kLengthBytes), value);
}

namespace {

int WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::string error;
    return settings::WriteSettingsFileAtomically(path, bytes, error) == settings::Result::kOk ? 0 : 1;
}

}  // namespace

int WritePackedJsonTextFile(const std::string& path, const std::string& text) {
    std::vector<std::uint8_t> compressed;
    if (path.empty() || PackJsonText(text, compressed) != 0 || compressed.size() > kUsageFileMaxBytes) {
        return 1;
    }
    const std::vector<std::uint8_t> framed = FramePackedBytes(compressed);
    return WriteWholeFile(path, std::string(framed.begin(), framed.end()));
}

int WriteJsonFile(const std::string& path, const Json::Value& value, bool styled, bool packed) {
    if (path.empty()) {
        return 1;
    }
    if (packed) {
        return WritePackedJsonTextFile(path, WriteJsonText(value, false));
    }
    return WriteWholeFile(path, WriteJsonText(value, styled));
}

int ReadJsonFile(const std::string& path, Json::Value& value, bool packed) {
    if (path.empty()) {
        return 1;
    }
    std::string bytes;
    std::string error;
    const std::size_t limit = packed ? kUsageFileMaxBytes + kLengthBytes : kUsageFileMaxBytes;
    if (settings::ReadSettingsFile(path, limit, bytes, error) != settings::Result::kOk) {
        return 1;
    }
    if (!packed) {
        return ParseJsonText(bytes, value) ? 0 : 1;
    }
    return UnpackFramedJson(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        value);
}
