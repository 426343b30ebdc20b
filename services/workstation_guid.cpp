#include "services/workstation_guid.h"

#include "platform/paths/ascii_text.h"
#include "platform/registry/settings_store.h"
#include "services/app_environment.h"
#include "vehicles/library/sodef_guid.h"

namespace Hv {

namespace {

constexpr const char* kValueName = "HVID";
constexpr std::size_t kTextLength = 38;
// Where the dashes stand in the text form, braces included.
constexpr std::size_t kDashes[] = {9, 14, 19, 24};

}  // namespace

CHvWorkstationGUID::CHvWorkstationGUID() {
    CSODefGuid guid;
    guid.Generate();
    m_id = guid.Bytes();
}

std::string CHvWorkstationGUID::GetText() const {
    std::string text = "{";
    for (std::size_t i = 0; i < m_id.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        paths::AppendHexByte(text, m_id[i], paths::EHexLetters::kUpper);
    }
    text += '}';
    return text;
}

bool CHvWorkstationGUID::SetFromText(const std::string& text) {
    if (text.size() != kTextLength || text.front() != '{' || text.back() != '}') {
        return false;
    }
    for (const std::size_t i : kDashes) {
        if (text[i] != '-') {
            return false;
        }
    }
    // Between the braces stands the dashed form a library GUID is read from.
    CSODefGuid guid;
    if (!guid.Parse(text.substr(1, kTextLength - 2))) {
        return false;
    }
    m_id = guid.Bytes();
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
