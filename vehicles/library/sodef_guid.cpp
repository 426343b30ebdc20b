#include "vehicles/library/sodef_guid.h"

#include <sys/random.h>

#include <cctype>

#include "geometry/archive.h"
#include "platform/paths/ascii_text.h"
#include "vehicles/library/base64.h"

namespace {

bool IsHexForm(const std::string& text) {
    return text.size() == 32 || (text.size() == 36 && text[8] == '-' && text[13] == '-');
}

}  // namespace

void CSODefGuid::Generate() {
    std::array<std::uint8_t, kSize> random{};
    std::size_t filled = 0;
    while (filled < random.size()) {
        const ssize_t n = getrandom(random.data() + filled, random.size() - filled, 0);
        if (n <= 0) {
            Clear();
            return;
        }
        filled += static_cast<std::size_t>(n);
    }
    random[6] = static_cast<std::uint8_t>((random[6] & 0x0F) | 0x40);  // version 4
    random[8] = static_cast<std::uint8_t>((random[8] & 0x3F) | 0x80);  // variant 10xxxxxx: set
    m_bytes = random;
}

std::string CSODefGuid::ToString() const {
    if (!IsSet()) {
        return {};
    }
    return paths::HexText(m_bytes, paths::EHexLetters::kUpper);
}

bool CSODefGuid::Parse(const std::string& text) {
    Clear();
    if (text.empty()) {
        return false;
    }
    if (IsHexForm(text)) {
        std::size_t next = 0;
        std::size_t i = 0;
        while (i < text.size()) {
            if (text[i] == '-') {
                ++i;
                continue;
            }
            // A 36-character text with digits where a dash belongs would hold a 17th byte:
            // such a text is refused and leaves the GUID unset.
            if (next == kSize || i + 1 >= text.size()) {
                Clear();
                return false;
            }
            const int high = paths::HexValue(text[i]);
            const int low = paths::HexValue(text[i + 1]);
            if (high < 0 || low < 0) {
                return false;
            }
            m_bytes[next++] = static_cast<std::uint8_t>(high * 16 + low);
            i += 2;
        }
        return next == kSize;
    }
    std::vector<std::uint8_t> decoded;
    if (!base64::Decode(text, decoded) || decoded.size() != kSize) {
        return false;
    }
    std::copy(decoded.begin(), decoded.end(), m_bytes.begin());
    return true;
}

void CSODefGuid::Write(CSODefArchive& ar) const {
    ar.AppendRaw(m_bytes.data(), m_bytes.size());
}

bool CSODefGuid::Read(CSODefArchive& ar) {
    Clear();
    return ar.Reader().Read(kSize, m_bytes.data()) == kSize;
}

bool CSODefGuid::operator==(const CSODefGuid& other) const {
    if (!IsSet() || !other.IsSet()) {
        return IsSet() == other.IsSet();
    }
    return m_bytes == other.m_bytes;
}

CSODefGuid GetDefaultConfigGuid() {
    static const CSODefGuid guid = [] {
        CSODefGuid g;
        g.Parse("C68B66D0E6B7484CAA2E135F67DE118D");
        return g;
    }();
    return guid;
}
