#include "services/update_service.h"

#include <charconv>
#include <string_view>

#include "platform/paths/ascii_text.h"
#include "platform/registry/settings_store.h"
#include "services/app_environment.h"
#include "services/http_client_manager.h"
#include "services/json_member.h"

namespace Hv::Http {

namespace {

constexpr std::size_t kMaxHostSettingLength = 255;
constexpr std::size_t kMaxHostNameLength = 253;
constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;
constexpr const char* kDevKeyPath = "Software\\Harvane\\DEV";

// The member object, or null when it is missing or no object.
const Json::Value& MemberObject(const Json::Value& object, const char* name) {
    static const Json::Value kNull;
    if (!object.isObject()) {
        return kNull;
    }
    const Json::Value* member = object.find(name, name + std::char_traits<char>::length(name));
    return member != nullptr ? *member : kNull;
}

bool IsLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsAcceptableHostName(std::string_view name) {
    if (name.empty() || name.size() > kMaxHostNameLength) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('.', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view label = name.substr(start, end - start);
        if (label.empty() || label.size() > kMaxLabelLength || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (!IsLabelCharacter(c)) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

bool IsAcceptablePort(std::string_view port) {
    if (port.empty() || port.size() > 5) {
        return false;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    return error == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

// "10 seconds", "1 second", "0.5 seconds": a limit as the messages give it.
std::string SecondsText(long milliseconds) {
    const long tenths = (milliseconds + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += "." + std::to_string(tenths % 10);
    }
    return text + (tenths == 10 ? " second" : " seconds");
}

// The sentence on a time limit that passed: `checkLimit` is the time limit of the check that asked.
std::string DescribeTimeout(const std::string& host, const CHvHttpClientManager::SFailure& failure,
                            std::chrono::milliseconds checkLimit) {
    using ELimit = CHvHttpClientManager::ELimit;
    switch (failure.limit) {
        case ELimit::kConnect:
            return "No connection to the update service at " + host +
                   " was made within the connection limit of " + SecondsText(failure.limitMs) + ".";
        case ELimit::kRequest:
            return "The update service at " + host + " did not answer within the request's time limit of " +
                   SecondsText(failure.limitMs) + ".";
        case ELimit::kDeadline:
        case ELimit::kNone:
            break;
    }
    return "The update service at " + host + " did not answer within the check's time limit of " +
           SecondsText(static_cast<long>(checkLimit.count())) + ".";
}

// A sentence on why the request to the service at `host` gave no answer to read.
std::string DescribeRequestFailure(const std::string& host, const CHvHttpClientManager::SFailure& failure,
                                   std::chrono::milliseconds checkLimit) {
    const std::string service = "the update service at " + host;
    const std::string detail = failure.detail.empty() ? std::string() : ": " + PrintableText(failure.detail);
    switch (failure.error) {
        case http::EHttpError::kNone:
            return "The update service at " + host + " answered with the HTTP status " +
                   std::to_string(failure.status) + ".";
        case http::EHttpError::kConnect:
            return "No connection to " + service + detail + ".";
        case http::EHttpError::kTls:
            return "The connection to " + service + " is not trusted" + detail + ".";
        case http::EHttpError::kTimeout:
            return DescribeTimeout(host, failure, checkLimit);
        case http::EHttpError::kTooLarge:
            return "The answer of " + service + " is larger than 1 MiB.";
        case http::EHttpError::kRedirect:
            return "The update service at " + host + " sent the request elsewhere" + detail + ".";
        case http::EHttpError::kCancelled:
            return "The check was cancelled.";
        case http::EHttpError::kBadUrl:
        case http::EHttpError::kOther:
            break;
    }
    return "The request to " + service + " failed" + detail + ".";
}

// Reads a REG_DWORD-like number; false when the key is closed, the value missing or of another type.
bool ReadNumber(const settings::Key& key, const char* name, std::uint32_t& number) {
    return key.IsOpen() && key.ReadNumber(name, number) == settings::Result::kOk;
}

}  // namespace

const char* UpdateAddressText(EUpdateAddress address) {
    switch (address) {
        case EUpdateAddress::kUsable:
            return "usable";
        case EUpdateAddress::kNone:
            return "no update address is configured";
        case EUpdateAddress::kTooLong:
            return "the setting is longer than 255 characters";
        case EUpdateAddress::kNotAHostName:
            return "not a plain host name with an optional port";
    }
    return "unknown state";
}

bool CHvSoftwareUpgrade::FromJson(const Json::Value& object) {
    GetJsonBool(object, "UpgradeAvailable", available);
    GetJsonBool(object, "UpgradeActive", active);
    GetJsonString(object, "UpgradeName", name);
    GetJsonString(object, "UpgradeKestUrl", link);
    GetJsonInt(object, "UpgradeDate", date);
    return true;
}

bool CHvSoftwareUpdate::FromJson(const Json::Value& object) {
    GetJsonBool(object, "UpdateAvailable", available);
    GetJsonBool(object, "UpdateActive", active);
    GetJsonString(object, "UpdateName", name);
    GetJsonString(object, "UpdateUrl", link);
    GetJsonInt(object, "UpdateDate", date);
    return true;
}

bool CHvAutomaticUpdateResult::FromJson(const Json::Value& answer) {
    const Json::Value& result = MemberObject(answer, "CheckForUpdatesResult");
    upgrade.FromJson(MemberObject(result, "UpgradeResult"));
    update.FromJson(MemberObject(result, "UpdateResult"));
    return true;
}

void CHvAutomaticUpdateManager::ReadSettings(const std::string& keyPath) {
    m_keyPath = keyPath;
    settings::Store& store = GetAppSettingsStore();
    std::uint32_t number = 0;

    settings::Key machine;
    if (store.Machine().OpenKey(keyPath, machine) == settings::Result::kOk) {
        std::string host;
        if (machine.ReadString("CheckUpdateUrl", host) == settings::Result::kOk) {
            m_updateHostTooLong = host.size() > kMaxHostSettingLength;
            if (!m_updateHostTooLong) {
                m_updateHost = host;
            }
        }
        if (ReadNumber(machine, "DisableUpdateCheck", number) && number == 1) {
            m_checkAtStartup = false;
        }
        if (ReadNumber(machine, "DisableAutomaticUpdates", number) && number == 1) {
            m_automaticUpdatesDisabled = true;
        }
        if (ReadNumber(machine, "ShowInactiveUpdates", number) && number == 1) {
            m_showInactiveUpdates = true;
        }
    }
    settings::Key dev;
    if (store.Machine().OpenKey(kDevKeyPath, dev) == settings::Result::kOk &&
        ReadNumber(dev, "DisableAutomaticUpdates", number) && number == 1) {
        m_automaticUpdatesDisabled = true;
    }
    settings::Key user;
    if (store.User().OpenKey(keyPath, user) == settings::Result::kOk) {
        if (ReadNumber(user, "DismissedUpdates", number)) {
            m_dismissedTime = number;  // a 32-bit value: the low half, 0 above
        }
        if (ReadNumber(user, "CheckUpdatesOnStartUp", number) && number == 0) {
            m_checkAtStartup = false;
        }
    }
}

int CHvAutomaticUpdateManager::WriteStartupFlag() {
    if (m_keyPath.empty()) {
        return -1;
    }
    settings::Key key;
    if (GetAppSettingsStore().User().CreateKey(m_keyPath, key) != settings::Result::kOk) {
        return -1;
    }
    return key.WriteNumber("CheckUpdatesOnStartUp", m_checkAtStartup ? 1 : 0) == settings::Result::kOk ? 0
                                                                                                       : -1;
}

int CHvAutomaticUpdateManager::WriteDismissed(std::int64_t time) {
    m_dismissedTime = time;
    if (m_keyPath.empty()) {
        return -1;
    }
    settings::Key key;
    if (GetAppSettingsStore().User().CreateKey(m_keyPath, key) != settings::Result::kOk) {
        return -1;
    }
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(time) & 0xFFFFFFFFu);
    return key.WriteNumber("DismissedUpdates", low) == settings::Result::kOk ? 0 : -1;
}

EUpdateAddress CHvAutomaticUpdateManager::GetUpdateAddress() const {
    if (m_updateHostTooLong) {
        return EUpdateAddress::kTooLong;
    }
    const std::string host = m_updateHost.empty() ? GetHttpClientManager().GetDefaultHost() : m_updateHost;
    if (host.empty()) {
        return EUpdateAddress::kNone;
    }
    return IsAcceptableUpdateHost(host) ? EUpdateAddress::kUsable : EUpdateAddress::kNotAHostName;
}

CHvAutomaticUpdateResult CHvAutomaticUpdateManager::QueryUpdates(int product, const std::string& version,
                                                                 const std::string& language,
                                                                 CUpdateCheckWait* wait,
                                                                 std::string* failure) {
    CHvAutomaticUpdateResult result;
    const auto fail = [&result, failure](const std::string& why) {
        if (failure != nullptr) {
            *failure = why;
        }
        return result;
    };
    CHvHttpClientManager& client = GetHttpClientManager();
    if (!client.IsBound()) {
        return fail("The program's HTTP client is not ready.");
    }
    const EUpdateAddress address = GetUpdateAddress();
    if (address != EUpdateAddress::kUsable) {
        // No host, or a text that could name another address or path.
        return fail(std::string("The update address is refused: ") + UpdateAddressText(address) + ".");
    }
    const std::string host = m_updateHost.empty() ? client.GetDefaultHost() : m_updateHost;
    // Only the request runs where the wait puts it (another thread, for the user interface): it
    // touches nothing but its own texts and the client, which any thread may use.
    const std::string url = BuildUpdateRequestUrl(host, product, version, language);
    std::string answer;
    CHvHttpClientManager::SFailure request;
    bool answered = false;
    if (wait != nullptr) {
        wait->Run(
            [&] { answered = client.Get(url, answer, wait->Deadline(), &request, &wait->CancelFlag()); });
    } else {
        answered = client.Get(url, answer, UpdateClock::time_point::max(), &request);
    }
    if (!answered) {
        return fail(DescribeRequestFailure(host, request,
                                           wait != nullptr ? wait->TimeLimit() : kUpdateCheckTimeLimit));
    }
    if (answer.size() > kMaxAnswerBytes) {
        return fail("The answer of the update service at " + host + " is larger than 1 MiB.");
    }
    Json::Value value;
    if (!ParseJsonText(answer, value)) {
        return fail("The answer of the update service at " + host + " is not valid JSON.");
    }
    if (!value.isObject() ||
        (value.isMember("CheckForUpdatesResult") && !value["CheckForUpdatesResult"].isObject())) {
        return fail("The answer of the update service at " + host +
                    " is not in the form of an update check.");
    }
    result.FromJson(value);
    return result;
}

CHvAutomaticUpdateManager& GetUpdateManager() {
    static auto* manager = new CHvAutomaticUpdateManager;  // never destroyed
    return *manager;
}

bool IsAcceptableUpdateHost(const std::string& host) {
    const std::size_t colon = host.find(':');
    if (colon == std::string::npos) {
        return IsAcceptableHostName(host);
    }
    return IsAcceptableHostName(std::string_view(host).substr(0, colon)) &&
           IsAcceptablePort(std::string_view(host).substr(colon + 1));
}

std::string PercentEncode(const std::string& text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            paths::AppendHexByte(encoded, byte, paths::EHexLetters::kUpper);
        }
    }
    return encoded;
}

std::string PrintableText(const std::string& text) {
    std::string printable = text;
    for (char& c : printable) {
        const auto byte = static_cast<unsigned char>(c);
        c = byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return printable;
}

std::string BuildUpdateRequestUrl(const std::string& host, int product, const std::string& version,
                                  const std::string& language) {
    return "https://" + host + "/AutomaticUpdateServiceLibrary/CheckForUpdates?product=" +
           PercentEncode(std::to_string(product)) + "&version=" + PercentEncode(version) +
           "&language=" + PercentEncode(language);
}

}  // namespace Hv::Http
