#include "services/usage_report.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/paths/ascii_text.h"
#include "services/json_member.h"
#include "services/usage_report_file.h"
#include "services/usage_report_text.h"

namespace Hv {

namespace {

constexpr int kReportFormatVersion = 1;

// The member name of entry `index`: "<index>_<suffix>", the index without leading zeros.
std::string EntryKey(int index, const char* suffix) {
    return std::to_string(index) + "_" + suffix;
}

template <class Entry>
Entry* FindEntry(std::vector<Entry>& list, const std::string& name) {
    auto it =
        std::find_if(list.begin(), list.end(), [&](const Entry& e) { return UsageNamesEqual(e.name, name); });
    return it == list.end() ? nullptr : &*it;
}

void AddTime(std::vector<UsageTimesEntry>& list, const std::string& name, int time) {
    if (UsageTimesEntry* entry = FindEntry(list, name)) {
        entry->times.push_back(time);
    } else {
        list.push_back({name, {time}});
    }
}

// The list object under `key`; an empty object when it is missing or no object.
const Json::Value& ListObject(const Json::Value& report, const char* key) {
    static const Json::Value kEmpty(Json::objectValue);
    const Json::Value* list = report.find(key, key + std::char_traits<char>::length(key));
    return list != nullptr && list->isObject() ? *list : kEmpty;
}

// "Num" of the list: missing or unreadable counts as 0; false when it is above the object's member
// count, which no writer produces and which would otherwise make a loop of billions of entries.
bool ReadEntryCount(const Json::Value& list, int& count) {
    count = 0;
    GetJsonInt(list, "Num", count);
    if (count > 0 && static_cast<Json::ArrayIndex>(count) > list.size()) {
        return false;
    }
    count = std::max(count, 0);
    return true;
}

bool ReadTimesList(const Json::Value& report, const char* key, const char* nameSuffix,
                   std::vector<UsageTimesEntry>& list) {
    const Json::Value& object = ListObject(report, key);
    int count = 0;
    if (!ReadEntryCount(object, count)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        UsageTimesEntry entry;
        GetJsonString(object, EntryKey(i, nameSuffix).c_str(), entry.name);
        GetJsonIntArray(object, EntryKey(i, "Times").c_str(), entry.times, true);
        list.push_back(std::move(entry));
    }
    return true;
}

bool ReadCustomList(const Json::Value& report, std::vector<UsageCustomEntry>& list) {
    const Json::Value& object = ListObject(report, "Custom");
    int count = 0;
    if (!ReadEntryCount(object, count)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        UsageCustomEntry entry;
        GetJsonString(object, EntryKey(i, "Name").c_str(), entry.name);
        GetJsonBool(object, EntryKey(i, "Dupes").c_str(), entry.allowDuplicates);
        GetJsonStringArray(object, EntryKey(i, "Vals").c_str(), entry.values, true);
        list.push_back(std::move(entry));
    }
    return true;
}

bool ReadCounterList(const Json::Value& report, std::vector<UsageCounterEntry>& list) {
    const Json::Value& object = ListObject(report, "Counters");
    int count = 0;
    if (!ReadEntryCount(object, count)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        UsageCounterEntry entry;
        GetJsonString(object, EntryKey(i, "Name").c_str(), entry.name);
        GetJsonInt(object, EntryKey(i, "Ct").c_str(), entry.count);
        list.push_back(std::move(entry));
    }
    return true;
}

Json::Value TimesListJson(const std::vector<UsageTimesEntry>& list, const char* nameSuffix) {
    Json::Value object(Json::objectValue);
    SetJsonInt(object, "Num", static_cast<int>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int index = static_cast<int>(i);
        SetJsonString(object, EntryKey(index, nameSuffix).c_str(), list[i].name);
        SetJsonIntArray(object, EntryKey(index, "Times").c_str(), list[i].times);
    }
    return object;
}

}  // namespace

bool UsageNamesEqual(const std::string& a, const std::string& b) {
    return paths::EqualsIgnoringAsciiCase(a, b);
}

bool CHvUsageReport::WriteJson(Json::Value& object) const {
    SetJsonInt(object, "VER", kReportFormatVersion);
    SetJsonUInt(object, "LastSend", static_cast<unsigned int>(m_lastSend));
    SetJsonString(object, "Guid", m_workstationId);
    object["Logins"] = TimesListJson(m_logins, "Platform");
    object["ToolUses"] = TimesListJson(m_toolUses, "Tool");

    Json::Value custom(Json::objectValue);
    SetJsonInt(custom, "Num", static_cast<int>(m_custom.size()));
    for (std::size_t i = 0; i < m_custom.size(); ++i) {
        const int index = static_cast<int>(i);
        SetJsonString(custom, EntryKey(index, "Name").c_str(), m_custom[i].name);
        SetJsonBool(custom, EntryKey(index, "Dupes").c_str(), m_custom[i].allowDuplicates);
        SetJsonStringArray(custom, EntryKey(index, "Vals").c_str(), m_custom[i].values);
    }
    object["Custom"] = custom;

    Json::Value counters(Json::objectValue);
    SetJsonInt(counters, "Num", static_cast<int>(m_counters.size()));
    for (std::size_t i = 0; i < m_counters.size(); ++i) {
        const int index = static_cast<int>(i);
        SetJsonString(counters, EntryKey(index, "Name").c_str(), m_counters[i].name);
        SetJsonInt(counters, EntryKey(index, "Ct").c_str(), m_counters[i].count);
    }
    object["Counters"] = counters;
    return true;
}

bool CHvUsageReport::ReadJson(const Json::Value& object) {
    if (!object.isObject()) {
        return false;
    }
    int version = 0;
    GetJsonInt(object, "VER", version);
    if (version > kReportFormatVersion) {
        return false;
    }
    // Everything is read aside first, so a report that turns out unreadable is left as it was.
    int lastSend = m_lastSend;
    std::string workstationId = m_workstationId;
    GetJsonInt(object, "LastSend", lastSend);
    GetJsonString(object, "Guid", workstationId);
    std::vector<UsageTimesEntry> logins;
    std::vector<UsageTimesEntry> toolUses;
    std::vector<UsageCustomEntry> custom;
    std::vector<UsageCounterEntry> counters;
    if (!ReadTimesList(object, "Logins", "Platform", logins) ||
        !ReadTimesList(object, "ToolUses", "Tool", toolUses) || !ReadCustomList(object, custom) ||
        !ReadCounterList(object, counters)) {
        return false;
    }
    m_lastSend = lastSend;
    m_workstationId = std::move(workstationId);
    m_logins = std::move(logins);
    m_toolUses = std::move(toolUses);
    m_custom = std::move(custom);
    m_counters = std::move(counters);
    return true;
}

bool CHvUsageReport::Merge(const CHvUsageReport& other) {
    if (!m_workstationId.empty() && m_workstationId != other.m_workstationId) {
        return false;
    }
    if (m_workstationId.empty()) {
        m_workstationId = other.m_workstationId;
    }
    m_lastSend = std::max(m_lastSend, other.m_lastSend);
    // `other` may be this report: walk copies of its lists.
    const CHvUsageReport source = other;
    for (const UsageTimesEntry& entry : source.m_logins) {
        for (int time : entry.times) {
            AddLogin(entry.name, time);
        }
    }
    for (const UsageTimesEntry& entry : source.m_toolUses) {
        for (int time : entry.times) {
            AddToolUse(entry.name, time);
        }
    }
    for (const UsageCustomEntry& entry : source.m_custom) {
        for (const std::string& value : entry.values) {
            AddCustomValue(entry.name, value, entry.allowDuplicates);
        }
    }
    for (const UsageCounterEntry& entry : source.m_counters) {
        AddCounter(entry.name, entry.count);
    }
    return true;
}

bool CHvUsageReport::Pack(std::vector<std::uint8_t>& buffer) const {
    std::string text;
    std::vector<std::uint8_t> compressed;
    int failed = 0;
    if (WriteUsageReportText(*this, false, text)) {
        failed = PackJsonText(text, compressed);
    } else {
        Json::Value value(Json::objectValue);
        WriteJson(value);
        failed = PackJson(value, compressed);
    }
    if (failed != 0) {
        buffer.clear();
        return false;
    }
    buffer = FramePackedBytes(compressed);
    return true;
}

bool CHvUsageReport::Unpack(const std::uint8_t* data, std::size_t size) {
    Json::Value value;
    return data != nullptr && UnpackFramedJson(std::span<const std::uint8_t>(data, size), value) == 0 &&
           ReadJson(value);
}

void CHvUsageReport::AddCounter(const std::string& name, int amount) {
    UsageCounterEntry* entry = FindEntry(m_counters, name);
    if (entry == nullptr) {
        m_counters.push_back({name, amount});
        return;
    }
    const std::int64_t sum = static_cast<std::int64_t>(entry->count) + amount;
    entry->count = static_cast<int>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void CHvUsageReport::AddCustomValue(const std::string& name, const std::string& value, bool allowDuplicates) {
    UsageCustomEntry* entry = FindEntry(m_custom, name);
    if (entry == nullptr) {
        m_custom.push_back({name, allowDuplicates, {value}});
        return;
    }
    if (!entry->allowDuplicates &&
        std::any_of(entry->values.begin(), entry->values.end(),
                    [&](const std::string& held) { return UsageNamesEqual(held, value); })) {
        return;
    }
    entry->values.push_back(value);
}

void CHvUsageReport::AddToolUse(const std::string& name, int time) {
    AddTime(m_toolUses, name, time);
}

void CHvUsageReport::AddLogin(const std::string& platform, int time) {
    AddTime(m_logins, platform, time);
}

void CHvUsageReport::ClearEntries() {
    m_logins.clear();
    m_toolUses.clear();
    m_custom.clear();
    m_counters.clear();
}

bool CHvUsageReport::Save(bool compress) const {
    std::string text;
    if (compress && WriteUsageReportText(*this, true, text)) {
        return WritePackedJsonTextFile(m_filePath, text) == 0;
    }
    Json::Value wrapper(Json::objectValue);
    WriteJson(wrapper["UsageReport"]);
    return WriteJsonFile(m_filePath, wrapper, true, compress) == 0;
}

bool CHvUsageReport::Load() {
    Json::Value value;
    if (ReadJsonFile(m_filePath, value, true) != 0) {
        value = Json::Value();
        if (ReadJsonFile(m_filePath, value, false) != 0) {
            return false;
        }
    }
    if (!value.isObject()) {
        return false;
    }
    constexpr std::string_view kWrapper = "UsageReport";
    const Json::Value* inner = value.find(kWrapper.data(), kWrapper.data() + kWrapper.size());
    if (inner == nullptr || inner->isNull()) {
        return false;
    }
    return ReadJson(*inner);
}

}  // namespace Hv
