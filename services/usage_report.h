// A usage report: anonymous statistics of how the program is used on one workstation, for one run
// (the current report) or gathered from run to run in the report file.
//
// Entry names compare without regard to ASCII letter case (other bytes exactly); an Add operation
// never makes a second entry whose name compares equal, though a file read may bring such entries in,
// and they then stay as read. Times are seconds since 1970 (UTC). Counters stop at the limits of a
// 32-bit int instead of wrapping.
//
// JSON form: {"VER": 1, "LastSend": unsigned, "Guid": text, "Logins": list, "ToolUses": list,
// "Custom": list, "Counters": list}; a list object holds "Num" and, for entry i, members named
// "<i>_<suffix>": Logins "%d_Platform" and "%d_Times", ToolUses "%d_Tool" and "%d_Times", Custom
// "%d_Name", "%d_Dupes" and "%d_Vals", Counters "%d_Name" and "%d_Ct".
//
// A report is used by one thread at a time.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Hv {

// One login platform or one tool, with the times it was used, in the order added, duplicates kept.
struct UsageTimesEntry {
    std::string name;
    std::vector<int> times;
    bool operator==(const UsageTimesEntry&) const = default;
};

// One named list of values.
struct UsageCustomEntry {
    std::string name;
    bool allowDuplicates = false;     // otherwise a value equal to one held (any case) is not added
    std::vector<std::string> values;  // in the order added
    bool operator==(const UsageCustomEntry&) const = default;
};

struct UsageCounterEntry {
    std::string name;
    int count = 0;
    bool operator==(const UsageCounterEntry&) const = default;
};

class CHvUsageReport {
public:
    CHvUsageReport() = default;
    virtual ~CHvUsageReport() = default;
    CHvUsageReport(const CHvUsageReport&) = default;
    CHvUsageReport& operator=(const CHvUsageReport&) = default;

    // Writes the JSON form into `object`; always true.
    virtual bool WriteJson(Json::Value& object) const;
    // Reads the JSON form. False, with the report unchanged, for a "VER" above 1 or a list whose
    // "Num" is above its object's member count (no such list was ever written). Members of another
    // type than written read as missing.
    virtual bool ReadJson(const Json::Value& object);
    // Adds `other` into this report. False, with nothing changed, when this report has a workstation
    // id that differs from other's (case-sensitive; an empty other id differs); an empty id here takes
    // other's. LastSend becomes the later of the two; the file path stays.
    virtual bool Merge(const CHvUsageReport& other);
    // The delivery buffer of the report's JSON form: N, then the N compressed bytes. Always true.
    virtual bool Pack(std::vector<std::uint8_t>& buffer) const;
    // Inverse of Pack followed by ReadJson; false for a buffer whose length field disagrees with its
    // size, that does not inflate, or whose report does not read.
    virtual bool Unpack(const std::uint8_t* data, std::size_t size);

    void AddCounter(const std::string& name, int amount);
    // An existing entry keeps its own duplicates flag; `allowDuplicates` only names a new entry's.
    void AddCustomValue(const std::string& name, const std::string& value, bool allowDuplicates);
    void AddToolUse(const std::string& name, int time);
    void AddLogin(const std::string& platform, int time);
    // Empties the four lists; the file path, LastSend and the workstation id stay.
    void ClearEntries();

    // Writes {"UsageReport": report} to the file path, packed or as styled text. True when written.
    bool Save(bool compress) const;
    // Reads the file path, packed first, then as text. True when a report was read.
    bool Load();

    const std::string& GetFilePath() const { return m_filePath; }
    void SetFilePath(const std::string& path) { m_filePath = path; }
    int GetLastSend() const { return m_lastSend; }
    void SetLastSend(int time) { m_lastSend = time; }
    const std::string& GetWorkstationId() const { return m_workstationId; }
    void SetWorkstationId(const std::string& id) { m_workstationId = id; }

    const std::vector<UsageTimesEntry>& Logins() const { return m_logins; }
    const std::vector<UsageTimesEntry>& ToolUses() const { return m_toolUses; }
    const std::vector<UsageCustomEntry>& Custom() const { return m_custom; }
    const std::vector<UsageCounterEntry>& Counters() const { return m_counters; }

private:
    std::string m_filePath;                     // the report file; "" for a report without one
    int m_lastSend = 0;                         // last successful delivery, seconds since 1970; 0 never
    std::string m_workstationId;                // the workstation id text, or ""
    std::vector<UsageTimesEntry> m_logins;      // in order of creation
    std::vector<UsageTimesEntry> m_toolUses;    // in order of creation
    std::vector<UsageCustomEntry> m_custom;     // in order of creation
    std::vector<UsageCounterEntry> m_counters;  // in order of creation
};

// Names equal without regard to ASCII letter case.
bool UsageNamesEqual(const std::string& a, const std::string& b);

}  // namespace Hv
