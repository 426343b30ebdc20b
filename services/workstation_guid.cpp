#include "services/workstation_guid.h"

#include "platform/registry/settings_store.h"
#include "services/app_environment.h"
#include "vehicles/library/sodef_guid.h"

namespace Hv {

namespace {

constexpr const char* kValueName = "HVID";
constexpr std::size_t kTextLength = 38;
// Where the dashes stand in the text form, braces included.
constexpr bool IsDashAt(std::size_t i) {
    return i == 9 || i == 14 || i == 19 || i == 24;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

CHvWorkstationGUID::CHvWorkstationGUID() {
    CSODefGuid guid;
    guid.Generate();
    m_id = guid.Bytes();
}

std::string CHvWorkstationGUID::GetText() const {
    static const char* digits = "0123456789ABCDEF";
    std::string text = "{";
    for (std::size_t i = 0; i < m_id.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[m_id[i] >> 4];
        text += digits[m_id[i] & 15];
    }
    text += '}';
    return text;
}

bool CHvWorkstationGUID::SetFromText(const std::string& text) {
    if (text.size() != kTextLength || text.front() != '{' || text.back() != '}') {
        return false;
    }
    Bytes id{};
    std::size_t nibble = 0;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (IsDashAt(i)) {
            if (text[i] != '-') {
                return false;
            }
            continue;
        }
        const int value = HexValue(text[i]);
        if (value < 0) {
            return false;
        }
        id[nibble / 2] = static_cast<std::uint8_t>(id[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
        ++nibble;
    }
    m_id = id;
    return true;
}

bool CHvWorkstationGUID::Read(const std::string& keyPath) {
    settings::Key key;
    std::string text;
    if (GetAppSettingsStore().User().OpenKey(keyPath, key) == settings::Result::kOk &&
        key.ReadString(kValueName, text) == settings::Result::kOk && SetFromText(text)) {
        return true;
    }
    return Write(keyPath, m_id);
}

bool CHvWorkstationGUID::Write(const std::string& keyPath, const Bytes& id) {
    m_id = id;
    settings::Hive& user = GetAppSettingsStore().User();
    settings::Key existing;
    if (user.OpenKey(keyPath, existing) != settings::Result::kOk) {
        return false;
    }
    settings::Key key;
    return user.CreateKey(keyPath, key) == settings::Result::kOk &&
           key.WriteString(kValueName, GetText()) == settings::Result::kOk;
}

}  // namespace Hv
